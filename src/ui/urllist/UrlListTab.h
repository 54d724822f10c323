#pragma once
#include <array>

#include <QList>
#include <QString>
#include <QWidget>

#include "ui/project/ProjectView.h"
class CodeComboBox;
class ProjectContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTableView;
class QToolButton;
class UrlListModel;
class UrlCellDelegate;

/// The main window's URL list tab: the project's URLs, their details, search and checks.
///
/// Commands that let events run (the checks, a modal question) refuse other URL commands meanwhile, open
/// no statement or transaction across the wait and stop when the tab goes.
class UrlListTab final : public QWidget, public ProjectView
{
    Q_OBJECT
public:
    explicit UrlListTab(ProjectContext& context, QWidget* parent = nullptr);
    ~UrlListTab() override;

    void showProject(qint32 projectId, bool projectChanged) override;
    [[nodiscard]] bool writePending() override;

    /// "Refresh Table": pending edits committed, the project shown anew on every tab, the list read again,
    /// the current URL row kept. The end
    /// of a crawl calls it too.
    void refresh();

    /// Shows the heading of the grid's column in bold type, every other heading in normal type.
    void markSortColumn(int column);

    /// Builds the page-tools menu (again: the old one goes).
    void buildPageTools();

    /// The texts of the translation table: the search fields (the first one chosen) and the search
    /// text's prompt.
    void showTexts();

    /// The `UrlId` of the grid's current row; 0 when none.
    [[nodiscard]] qint64 currentUrlId() const;

private:
    enum class SearchMove
    {
        First,
        Next,
        Previous,
        Select,
    };

    class CommandGuard;

    void buildControls();
    QWidget* buildDetailPanel();
    QMenuBar* buildBulkMenu();

    void reload();
    void makeCurrent(qint64 urlId);
    void showDetails(int row);
    [[nodiscard]] QList<int> selectedRows() const;
    [[nodiscard]] int currentRow() const;

    void search(SearchMove move);
    void addUrl();
    void deleteUrls();
    void deleteNonManual();
    void bulkEdit(const QString& key);
    void sortByColumn(int column);
    void confirmExistence();
    void requery();
    void recrawl();
    void openDetailLink(int index);
    void openPageTool(const QString& key);
    void showDuplicateMessage();

    bool eventFilter(QObject* watched, QEvent* event) override;

    ProjectContext& m_context;
    UrlListModel* m_model = nullptr;
    UrlCellDelegate* m_delegate = nullptr;
    QTableView* m_grid = nullptr;
    std::array<QLabel*, 7> m_lblData{};
    CodeComboBox* m_spcSearchFor = nullptr;
    QLineEdit* m_txtSearchUrl = nullptr;
    QCheckBox* m_chkShowAll = nullptr;
    QToolButton* m_suiTools = nullptr;
    qint32 m_projectId = 0;
    /// A command is running; others are refused until it ends.
    bool m_busy = false;
    /// An edited URL was refused while `writePending` wrote the open editor.
    bool m_editRefused = false;
};
