/*
 * Tests CommandDispatcher by passing one Recorder as both its ProjectContext and its MainCommands,
 * so every call the dispatcher makes, whether commits, reloads, tab switches, pointer changes or
 * the work itself, lands in one ordered list. The first test maps each command key, with and
 * without a current project, to its expected sequence of calls; the second dispatches further keys
 * from inside a running command to see which ones are let through.
 */
#include "ui/CommandDispatcher.h"

#include <functional>

#include <QStringList>

#include <gtest/gtest.h>

#include "ui/MainCommands.h"
#include "ui/ProjectContext.h"

namespace {

/// Records every call of the context and of the work in one list, in order.
class Recorder final : public ProjectContext, public MainCommands
{
public:
    // projectId stands for the selected row; the table below uses 0 as the case without a current
    // row.
    qint32 currentProjectId() const override { return projectId; }

    // A commit always succeeds here, so no expected sequence depends on a failed commit.
    bool commit() override
    {
        calls << QStringLiteral("commit");
        return true;
    }

    void reloadProjects(qint32 id) override { calls << QStringLiteral("select %1").arg(id); }

    void showTab(int index) override { calls << QStringLiteral("tab %1").arg(index); }

    void crawlRun() override { calls << QStringLiteral("crawl run"); }

    void crawlPause() override { calls << QStringLiteral("crawl pause"); }

    void showCrawlWatch() override { calls << QStringLiteral("watch"); }

    void crawlProject(qint32 id) override { calls << QStringLiteral("crawl project %1").arg(id); }

    void addProjectViaWizard() override { calls << QStringLiteral("wizard"); }

    void importFolder(qint32 id) override { calls << QStringLiteral("import folder %1").arg(id); }

    // Only this work calls duringWork, which lets the second test dispatch while a command is
    // still running.
    void importServerLog(qint32 id) override
    {
        calls << QStringLiteral("import log %1").arg(id);
        if (duringWork)
            duringWork();
    }

    void importSiteSearch(qint32 id) override { calls << QStringLiteral("import search %1").arg(id); }

    void importSitemap(qint32 id) override { calls << QStringLiteral("import sitemap %1").arg(id); }

    void importRobotsTxt(qint32 id) override { calls << QStringLiteral("import robots %1").arg(id); }

    void reloadBanList() override { calls << QStringLiteral("ban list"); }

    void showGenerateDialog() override { calls << QStringLiteral("generate dialog"); }

    void generateSitemap(qint32 id, const SitemapGenerateFlags& f) override
    {
        calls << QStringLiteral("sitemap %1 ").arg(id) + flags(f);
    }

    void generateUrlList(qint32 id, const SitemapGenerateFlags& f) override
    {
        calls << QStringLiteral("url list %1 ").arg(id) + flags(f);
    }

    void exportTemplate(qint32 id) override { calls << QStringLiteral("template %1").arg(id); }

    void exportRobotsTxt(qint32 id) override { calls << QStringLiteral("robots %1").arg(id); }

    void exportCoop(qint32 id) override { calls << QStringLiteral("coop %1").arg(id); }

    void showStatistics(int type, bool make) override
    {
        calls << QStringLiteral("statistics %1%2").arg(type).arg(make ? QStringLiteral(" make") : QString());
    }

    void showOptions() override { calls << QStringLiteral("options"); }

    void openWebsite() override { calls << QStringLiteral("website"); }

    void checkForUpdates() override { calls << QStringLiteral("updates"); }

    void showAbout() override { calls << QStringLiteral("about"); }

    void exitProgram() override { calls << QStringLiteral("exit"); }

    void exportProject(qint32 id, int scope) override
    {
        calls << QStringLiteral("export %1 scope %2").arg(id).arg(scope);
    }

    // The fixed 12 lets the table see that the copy is selected afterwards: "copy 7|select 12".
    // With projectId 0 the copy is not called, yet "select 0" still follows.
    qint32 copyProject(qint32 id) override
    {
        calls << QStringLiteral("copy %1").arg(id);
        return 12;
    }

    // Mode 1 yields the new id 13 and any other mode returns the id it was given, so
    // PROJ_IMPORT_ALL expects "select 13" and PROJ_IMPORT_EDIT "select 7".
    qint32 importProject(qint32 id, int mode) override
    {
        calls << QStringLiteral("import project %1 mode %2").arg(id).arg(mode);
        return mode == 1 ? 13 : id;
    }

    void openProjectPlace(qint32 id, int what) override
    {
        calls << QStringLiteral("open %1 %2").arg(id).arg(what);
    }

    void newDatabase() override { calls << QStringLiteral("new database"); }

    void openDatabase(int index) override { calls << QStringLiteral("open database %1").arg(index); }

    void compactDatabase() override { calls << QStringLiteral("compact"); }

    // "busy" and "normal" in a sequence show which calls run under the busy pointer, as with
    // CRAWL_MAIN.
    void setBusyPointer(bool busy) override
    {
        calls << (busy ? QStringLiteral("busy") : QStringLiteral("normal"));
    }

    // One digit per flag in the fixed order silent, log, useOptions, openFolder, upload, ping;
    // "000000" in the table means every flag is false.
    static QString flags(const SitemapGenerateFlags& f)
    {
        QString text;
        for (bool flag : {f.silent, f.log, f.useOptions, f.openFolder, f.upload, f.ping})
            text += flag ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    }

    qint32 projectId = 7;
    QStringList calls;
    // Called from inside importServerLog when set; empty otherwise.
    std::function<void()> duringWork;
};

// One row of the table: the key dispatched, the current project id, and the expected calls.
struct Case
{
    const char* key;
    qint32 projectId;
    // An empty string means the key caused no call at all.
    const char* calls; ///< joined by "|"
};

} // namespace

TEST(CommandDispatcherTest, EachKeyRunsItsWorkWithItsCommits)
{
    // For example, IMPORT_DIR expects a commit on both sides of "import folder 7", and with
    // projectId 0 only the two commits.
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
    // Each row gets a fresh Recorder and dispatcher, so no calls carry over between rows;
    // SCOPED_TRACE names the row in a failure.
    for (const Case& c : kCases) {
        SCOPED_TRACE(
            QStringLiteral("%1 project %2").arg(QLatin1String(c.key)).arg(c.projectId).toStdString());
        Recorder recorder;
        recorder.projectId = c.projectId;
        CommandDispatcher dispatcher(recorder, recorder);
        dispatcher.dispatch(QString::fromLatin1(c.key));
        // Comparing the joined string checks order as well as content: "busy|commit|crawl project
        // 7|normal" needs the busy pointer to enclose both the commit and the crawl.
        EXPECT_EQ(recorder.calls.join(QLatin1Char('|')), QString::fromLatin1(c.calls));
    }
}

// While IMPORT_LOG's work runs, three more keys are dispatched: the expected list drops
// GEN_SITEMAP entirely, not even its commit, runs CRAWL_PAUSE and CRAWL_SHOW, and after IMPORT_LOG
// returns, GEN_ROBOTS runs with its commit as usual.
TEST(CommandDispatcherTest, WhileACommandWaitsOnlyTheCrawlerCommandsRun)
{
    Recorder recorder;
    CommandDispatcher dispatcher(recorder, recorder);
    // The lambda captures the dispatcher by reference; the dispatcher outlives every call that
    // uses it within this test.
    recorder.duringWork = [&dispatcher] {
        dispatcher.dispatch(QStringLiteral("GEN_SITEMAP"));
        dispatcher.dispatch(QStringLiteral("CRAWL_PAUSE"));
        dispatcher.dispatch(QStringLiteral("CRAWL_SHOW"));
    };

    dispatcher.dispatch(QStringLiteral("IMPORT_LOG"));
    recorder.duringWork = nullptr;
    // No commit appears between "watch" and this key's own commit, so the crawler commands that
    // ran inside IMPORT_LOG committed nothing.
    dispatcher.dispatch(QStringLiteral("GEN_ROBOTS"));

    EXPECT_EQ(recorder.calls.join(QLatin1Char('|')),
              QStringLiteral("commit|import log 7|crawl pause|watch|commit|robots 7"));
}
