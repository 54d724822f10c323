#pragma once
#include <QtGlobal>

/// The pages of the main tab control, in their order.
enum class MainTab
{
    Project = 0,
    Settings = 1,
    Filters = 2,
    UrlList = 3,
    Statistics = 4,
};

/// What the main window's tab pages and project commands need of the main window: the current project,
/// the commit of pending edits (the Update button), the project list and the main tabs.
class ProjectContext
{
public:
    virtual ~ProjectContext() = default;

    /// The project of the project list's current row; 0 when no row is current.
    [[nodiscard]] virtual qint32 currentProjectId() const = 0;

    /// Writes every pending edit of the current project (its fields, then the views' rows); false when
    /// something could not be stored (the user was told why).
    [[nodiscard]] virtual bool commit() = 0;

    /// Reads the project list again and makes that project current (0, or an id not in the list: the
    /// first row by name).
    virtual void reloadProjects(qint32 selectProjectId) = 0;

    /// Reads the current project into the tabs again as if it had just been chosen: its fields and FTP
    /// settings, the filter lists, the URL list and the statistics.
    virtual void reshowProject() = 0;

    /// Shows a page of the main tab control.
    virtual void showTab(MainTab tab) = 0;
};
