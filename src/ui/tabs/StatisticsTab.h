#pragma once
#include <QWidget>

#include "ui/project/ProjectView.h"
class CodeComboBox;
class ProjectContext;
class QLabel;
class QPlainTextEdit;
class QPushButton;

/// The main window's Statistics tab: one of the project's five text files (general statistics, aborted
/// URLs, the robots.txt copy, page speed, duplicate content) with its date, made anew on request and
/// opened with the desktop's program.
class StatisticsTab final : public QWidget, public ProjectView
{
    Q_OBJECT
public:
    /// The types of the list `spcStatType`.
    enum class StatType
    {
        General = 1,
        Aborted = 2,
        Robots = 3,
        Speed = 4,
        Duplicates = 5,
    };

    explicit StatisticsTab(ProjectContext& context, QWidget* parent = nullptr);

    /// Shows the file of the type for the project (the same type for another project).
    void showProject(qint32 projectId, bool projectChanged) override;
    [[nodiscard]] bool writePending() override;

    /// Chooses the type and shows its file for the current project (the main window's statistics
    /// commands, before `make`).
    void showType(StatType type);

    /// The texts of the translation table: the types (the first one chosen), no date, no file.
    void showTexts();

    /// `cmdStatMake`: pending edits committed, the file of the chosen type made anew and shown.
    void make();

    /// `cmdStatView`: the file opened with the desktop's program for it; without a file, says that no
    /// report has been made yet.
    void view();

    /// The path of the chosen type's file in the project folder, for that project (`lblStatFilename`).
    QString fileName() const;

    /// The date label's text for a file changed at that time: short date, two blanks, short time.
    static QString dateText(const QDateTime& modified);

private:
    void fillTypes();
    void showFile(qint32 projectId);

    ProjectContext& m_context;
    CodeComboBox* m_type;
    QPlainTextEdit* m_text;
    QLabel* m_date;
    QLabel* m_fileName;
    QPushButton* m_make;
    /// Make runs (a question, a fetch or the report may run the event loop).
    bool m_busy = false;
};
