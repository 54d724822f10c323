#pragma once
#include <span>

#include <QString>

class MainCommands;
class ProjectContext;

/// What runs after a command's work.
enum class CommandAfterwards
{
    Nothing,
    /// The pending edits are committed once more.
    CommitAgain,
    /// The ban list reads its rows again.
    ReloadBanList,
    /// The project list is read again and the project that the work returned becomes current.
    SelectProject,
};

/// Whether the pending edits are committed before the work.
enum class CommitFirst
{
    No,
    Yes,
};

/// Whether the work needs the current project; without a current row it does not run.
enum class ProjectArgument
{
    None,
    Current,
};

/// Whether the busy pointer shows from before the commit until the work is done.
enum class CommandPointer
{
    Normal,
    Busy,
};

/// The arguments of a command's work.
struct CommandCall
{
    QString key;
    qint32 projectId = 0;
};

/// Where a command's work goes.
struct CommandTargets
{
    ProjectContext& context;
    MainCommands& work;
};

/// One line of the command table.
struct CommandEntry
{
    /// The item's key; a range entry matches from this key up to `lastKey`.
    const char* key;
    /// The key's item runs instead (the main part of a drop-down button runs its first entry).
    const char* redispatchTo;
    CommitFirst commit;
    ProjectArgument project;
    CommandPointer pointer;
    /// The work; its result is the project to select afterwards (`SelectProject`).
    qint32 (*work)(CommandTargets& targets, const CommandCall& call);
    CommandAfterwards afterwards;
    /// The last key of a range ("DB_09"), compared as the key is: by character codes, letter case counting.
    const char* lastKey = nullptr;
};

/// The main window's one handler of toolbar and menu commands: finds the clicked item's key in the
/// command table (exact, case-sensitive, in table order; the first match runs) and runs that line.
/// Keys that match nothing (menus, labels, the open database's own entry) do nothing.
class CommandDispatcher final
{
public:
    CommandDispatcher(ProjectContext& context, MainCommands& work);

    void dispatch(const QString& key);

    /// The table, in the order in which keys are compared.
    static std::span<const CommandEntry> table();

    /// The line that a key runs; nullptr when none.
    static const CommandEntry* find(const QString& key);

private:
    void run(const CommandEntry& entry, const QString& key);

    CommandTargets m_targets;
    bool m_running = false;
};
