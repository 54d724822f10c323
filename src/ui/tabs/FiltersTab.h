#pragma once
#include <array>

#include <QWidget>

#include "ui/project/ProjectView.h"
class FilterGrid;
class FilterListModel;
class ProjectContext;
class QTabWidget;

/// The main window's Filters tab: the ban list and the two parameter lists of the project, edited in
/// their grids, the robots.txt import into the ban list and the re-filter of queue and URL list.
class FiltersTab final : public QWidget, public ProjectView
{
    Q_OBJECT
public:
    /// The lists in the order of their sub-tabs.
    enum class List
    {
        BanUrls = 0,
        ParamDrop = 1,
        ParamRemove = 2,
    };

    explicit FiltersTab(ProjectContext& context, QWidget* parent = nullptr);

    void showProject(qint32 projectId, bool projectChanged) override;
    [[nodiscard]] bool writePending() override;

    /// The Add button of a list: an empty row on top, current, with the keyboard focus in the grid.
    void addRow(List list);

    /// The Delete button of a list: after a Yes, the grid's current row is deleted.
    void deleteRow(List list);

    /// `cmdBanImport`: pending edits committed, the site's robots.txt imported into the ban list, the
    /// list read again. The toolbar's robots.txt import runs the same.
    void importRobots();

    /// `cmdRefilter`: the entries still being typed written, then the filter lists applied to the
    /// project's crawler queue and URL list, and the project shown anew.
    void refilter();

    /// Reads a list again from the database.
    void reload(List list);

    /// Brings the list's sub-tab to the front.
    void showList(List list);

private:
    struct FilterList
    {
        FilterListModel* model = nullptr;
        FilterGrid* grid = nullptr;
    };

    struct ListDesign;

    QWidget* makePage(List list, const ListDesign& design);
    void finishEditing();
    void showFailure(const QString& detail);

    ProjectContext& m_context;
    QTabWidget* m_tabs;
    std::array<FilterList, 3> m_lists;
    /// A command that runs the event loop (question, fetch, re-filter) is under way.
    bool m_busy = false;
};
