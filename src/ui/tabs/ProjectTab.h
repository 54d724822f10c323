#pragma once
#include <QWidget>

struct ProjectFieldControls;
class ProjectContext;
class QLabel;
class QLineEdit;
class QPushButton;

/// The main window's Project tab: the project's name and main URL, "Add to list" and the hidden URL-index
/// check button. The project binder fills and reads the boxes; the project commands run the buttons.
class ProjectTab final : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectTab(ProjectContext& context, QWidget* parent = nullptr);

    QLineEdit* nameBox() const { return m_name; }

    QLineEdit* mainUrlBox() const { return m_mainUrl; }

    /// "Add to list" and the URL-index check button, which the project commands run.
    QPushButton* addToListButton() const { return m_addToList; }

    QPushButton* urlCheckButton() const { return m_urlCheck; }

    /// The name and main URL boxes into the project's field controls.
    void addFieldControls(ProjectFieldControls& controls) const;

    /// The texts of the translation table: the explanation below the boxes.
    void showTexts();

private:
    ProjectContext& m_context;
    QLineEdit* m_name;
    QLineEdit* m_mainUrl;
    QPushButton* m_addToList;
    QPushButton* m_urlCheck;
    QLabel* m_info;
};
