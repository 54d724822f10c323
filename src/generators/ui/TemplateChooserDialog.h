#pragma once
#include <QDialog>
#include <QList>

#include "generators/TemplateExport.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

/// The template chooser: lists the export templates (file name and description), shows the description,
/// author and version of the current one, and hands back the chosen template's full path. Cancel, Esc and
/// the close box choose nothing.
class TemplateChooserDialog final : public QDialog
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmExportFormat";

    /// Lists the given templates; the first row is current.
    explicit TemplateChooserDialog(const QList<TemplateFile>& templates, QWidget* parent = nullptr);

    /// The full path of the chosen template; empty until OK was pressed with a current row.
    QString choice() const { return m_choice; }

    /// Shows the chooser over the shipped and the user's templates; the chosen path, empty when cancelled.
    static QString chooseTemplate(QWidget* parent = nullptr);

private:
    void showInfo();
    void accept() override;

    QList<TemplateFile> m_templates;
    QString m_choice;
    QLabel* m_label1;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    QLabel* m_info;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
