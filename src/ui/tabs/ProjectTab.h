#pragma once
#include <QWidget>

class ProjectContext;
class QLineEdit;

/// The main window's Project tab: the project's name and main URL, "Add to list" and the hidden URL-index
/// check button. The project binder fills and reads the boxes; the project commands run the buttons.
class ProjectTab final : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectTab(ProjectContext& context, QWidget* parent = nullptr);

    QLineEdit* nameBox() const { return m_name; }

    QLineEdit* mainUrlBox() const { return m_mainUrl; }

private:
    ProjectContext& m_context;
    QLineEdit* m_name;
    QLineEdit* m_mainUrl;
};
