/*
 * Checks, for each command key, which calls the dispatcher makes on the project context and on the
 * work it runs. Recorder logs context calls as commit, select, tab and reshow. Its
 * RecordingCommands writes into the same list, so the joined string shows how commits interleave
 * with the work. The first test runs each key on a fresh dispatcher for project 7 or 0. The second
 * starts a command whose work dispatches further keys while it is still running.
 */
#include "ui/window/CommandDispatcher.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "ui/project/ProjectContext.h"
#include "ui/window/RecordingCommands.h"

namespace {

/// The context's calls and the work's calls in one list, in order.
class Recorder final : public ProjectContext
{
public:
    qint32 currentProjectId() const override { return projectId; }

    bool commit() override
    {
        calls << QStringLiteral("commit");
        return true;
    }

    void reloadProjects(qint32 id) override { calls << QStringLiteral("select %1").arg(id); }

    void showTab(MainTab tab) override { calls << QStringLiteral("tab %1").arg(int(tab)); }

    void reshowProject() override { calls << QStringLiteral("reshow"); }

    // Project 7 is current unless a case sets otherwise.
    qint32 projectId = 7;
    QStringList calls;
    // Declared after calls, so the list already exists when work is given a reference to it; both
    // sides append in call order.
    RecordingCommands work{calls};
};

struct Case
{
    const char* key;
    qint32 projectId;
    // An empty string means the key makes no call at all.
    const char* calls; ///< joined by "|"
};

} // namespace

TEST(CommandDispatcherTest, EachKeyRunsItsWorkWithItsCommits)
{
    // For example, CRAWL_MAIN on project 7 gives busy, commit, "crawl project 7", normal. With
    // project 0, IMPORT_DIR still commits twice while no import is recorded.
    const Case kCases[] = {
        // The main parts of the drop-down buttons.
        {"IMPORT_MAIN", 7, "commit|import log 7"},
        {"CRAWL_MAIN", 7, "busy|commit|crawl project 7|normal"},
        {"STAT_MAIN", 7, "commit|tab 4|statistics 1 make"},
        {"GENERATE_MAIN", 7, "commit|generate dialog"},
        {"IMPORT_DIR", 7, "commit|import folder 7|commit"},
        {"IMPORT_ROBOTS", 7, "commit|import robots 7|ban list"},
        {"GEN_SITEMAP", 7, "commit|sitemap 7 000000"},
        {"GEN_YAHOO", 7, "commit|url list 7 000000"},
        {"STAT_ABORTED", 7, "commit|tab 4|statistics 2"},
        {"STAT_ROBOTS", 7, "commit|tab 4|statistics 3"},
        {"STAT_DUP", 7, "commit|tab 4|statistics 5 make"},
        {"CRAWL_START", 7, "crawl run"},
        {"PROJECT_ADD", 7, "wizard"},
        {"PROJ_EXPORT_SET", 7, "commit|export 7 scope 2"},
        {"PROJ_COPY", 7, "commit|copy 7|select 12"},
        {"PROJ_IMPORT_ALL", 7, "commit|import project 7 mode 1|select 13"},
        {"PROJ_IMPORT_EDIT", 7, "commit|import project 7 mode 2|select 7"},
        {"OPEN_SMWEB", 7, "commit|open 7 3"},
        {"FILE_COMPRESS", 7, "compact"},
        {"FILE_EXIT", 7, "exit"},
        // Recent databases: DB_01 is the open one; the range is DB_02 to DB_09.
        {"DB_PICK", 7, "commit|open database -1"},
        {"DB_02", 7, "commit|open database 2"},
        {"DB_05", 7, "commit|open database 5"},
        {"DB_09", 7, "commit|open database 9"},
        {"DB_01", 7, ""},
        {"DB_10", 7, ""},
        // Menus, labels and keys in another letter case do nothing.
        {"FILE", 7, ""},
        {"HELP", 7, ""},
        {"DB_SUBMENU", 7, ""},
        {"CRAWL", 7, ""},
        {"PROJECT_C", 7, ""},
        {"crawl_start", 7, ""},
        // Without a current row, only the commits and the reloads run.
        {"GEN_SITEMAP", 0, "commit"},
        {"IMPORT_DIR", 0, "commit|commit"},
        {"CRAWL_PROJECT", 0, "busy|commit|normal"},
        {"PROJ_COPY", 0, "commit|select 0"},
        {"STAT_SPEED", 0, "commit|tab 4|statistics 4 make"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(
            QStringLiteral("%1 project %2").arg(QLatin1String(c.key)).arg(c.projectId).toStdString());
        // A fresh recorder and dispatcher for each case keep one key's calls out of the next case.
        Recorder recorder;
        recorder.projectId = c.projectId;
        CommandDispatcher dispatcher(recorder, recorder.work);
        dispatcher.dispatch(QString::fromLatin1(c.key));
        EXPECT_EQ(recorder.calls.join(QLatin1Char('|')), QString::fromLatin1(c.calls));
    }
}

TEST(CommandDispatcherTest, WhileACommandWaitsOnlyTheCrawlerCommandsRun)
{
    Recorder recorder;
    CommandDispatcher dispatcher(recorder, recorder.work);
    // The hook runs inside the IMPORT_LOG work. Of the three keys sent then, only CRAWL_PAUSE and
    // CRAWL_SHOW are recorded (as "crawl pause" and "watch"); GEN_SITEMAP leaves nothing.
    recorder.work.duringWork = [&dispatcher] {
        dispatcher.dispatch(QStringLiteral("GEN_SITEMAP"));
        dispatcher.dispatch(QStringLiteral("CRAWL_PAUSE"));
        dispatcher.dispatch(QStringLiteral("CRAWL_SHOW"));
    };

    dispatcher.dispatch(QStringLiteral("IMPORT_LOG"));
    // With the hook cleared, GEN_ROBOTS runs in full (commit, then "robots 7"), so keys are held
    // back only while a command is running.
    recorder.work.duringWork = nullptr;
    dispatcher.dispatch(QStringLiteral("GEN_ROBOTS"));

    EXPECT_EQ(recorder.calls.join(QLatin1Char('|')),
              QStringLiteral("commit|import log 7|crawl pause|watch|commit|robots 7"));
}
