/*
 * Runs a whole automated pass over a test crawl world, using a window that records each request
 * and work callbacks that record instead of doing the work. RecordingWindow and recordingWork
 * append to the same list, so one expected list fixes how window requests and work steps
 * interleave. The fixture sets up projects by updating their rows, then waits until finishRun is
 * called. The logs are then read back without their stamps. A separate table checks how crawl
 * activity is judged.
 */
#include "ui/autorun/AutoRun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "crawler/CrawlTestWorld.h"
#include "foundation/AutoLog.h"
#include "foundation/Files.h"
#include "foundation/Translator.h"
#include "store/Connections.h"

namespace {

/// Records what the run asks of the main window, in one list with the work's calls.
class RecordingWindow final : public AutoRunWindow
{
public:
    // Keeps a reference to the fixture's list, which must outlive the window.
    explicit RecordingWindow(QStringList& calls)
        : m_calls(calls)
    {
    }

    void enterAutomation() override { m_calls << QStringLiteral("enter"); }

    void setAutomationStatus(const QString& text) override { m_calls << QStringLiteral("status ") + text; }

    void showCrawlProgress(bool shown) override
    {
        m_calls << (shown ? QStringLiteral("bar on") : QStringLiteral("bar off"));
    }

    void selectProject(qint32 projectId) override { m_calls << QStringLiteral("select %1").arg(projectId); }

    void clearCrawlerQueue() override { m_calls << QStringLiteral("clear queue"); }

    void finishRun() override
    {
        m_calls << QStringLiteral("finish");
        // runToTheEnd polls this flag to learn that the run has ended.
        finished = true;
    }

    QObject* waitGuard() override { return &m_guard; }

    bool finished = false;

private:
    QStringList& m_calls;
    QObject m_guard;
};

/// The log's lines without their time stamps.
QStringList linesOf(const QString& path)
{
    // Splitting on CRLF leaves an empty item after the final break; that item is dropped next so
    // it is not taken for a logged empty line.
    QStringList lines = Files::readAll(path).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        line.remove(0, 20);
    return lines;
}

class AutoRunTest : public testing::Test
{
protected:
    qint32 addProject(const QString& name, bool marked, bool urlList, const QString& command)
    {
        const qint32 id =
            m_world.addProject(CrawlProject::at(QStringLiteral("http://%1.example/").arg(name)));
        // A marked project is stored as -1 and an unmarked one as 0. The URL-list flag is stored
        // as 1 or 0.
        Connections::execute(QStringLiteral("UPDATE Projects SET ProjectName = ?, SimpleAutomation = ?, "
                                            "SimpleAutomationY = ?, AutoEndCommand = ? WHERE ProjectId = ?"),
                             {name, marked ? -1 : 0, urlList ? 1 : 0, command, id});
        return id;
    }

    AutoRunWork recordingWork()
    {
        AutoRunWork work;
        // Writes "Report of id", an empty line and "End" into the statistics file. The project log
        // below shows "Report of id", "End" and an empty line, so the double break collapses to
        // one and the final break adds an empty line, as splitLines does.
        work.makeStatistics = [this](qint32 id) {
            m_calls << QStringLiteral("statistics %1").arg(id);
            ProjectRecord project;
            ASSERT_TRUE(project.load(id));
            ASSERT_TRUE(Files::writeText(project.statFileName(),
                                         QStringLiteral("Report of %1\r\n\r\nEnd\r\n").arg(id)));
        };
        work.generateSitemap = [this](qint32 id) {
            m_calls << QStringLiteral("sitemap %1").arg(id);
            // The trailing CRLF and space come back in the project log as the line "sitemap.xml --
            // 1 KB" followed by a line holding one blank.
            AutoLog::write(QStringLiteral("sitemap.xml -- 1 KB\r\n "));
        };
        work.generateUrlList = [this](qint32 id) { m_calls << QStringLiteral("url list %1").arg(id); };
        work.startCommand = [this](const QString& command) {
            m_calls << QStringLiteral("command ") + command;
            // Reports a started program with code 0, which the log below shows as "Result: OK".
            return CommandStart{true, 0, {}};
        };
        // Crawling, no busy worker and zero open entries is judged Ended in the table at the end
        // of this file, so each crawl wait ends at its first check.
        work.crawlActivity = [](qint32) { return CrawlActivity{true, false, 0}; };
        // No settle time and a 1 ms tick keep the whole run within the wait limit.
        work.settleSeconds = 0;
        work.tickMs = 1;
        return work;
    }

    /// Runs until the window is told to finish; false when that did not come.
    bool runToTheEnd(RecordingWindow& window, AutoRun& run)
    {
        run.start(m_world.path());
        // Processes events while it polls, for up to 30 seconds, because the run only advances
        // through the event loop.
        return QTest::qWaitFor([&] { return window.finished; }, 30000);
    }

    CrawlTestWorld m_world;
    QStringList m_calls;
};

TEST_F(AutoRunTest, MarkedProjectsRunInListOrderAndEachKeepsItsOwnLog)
{
    // B is marked, with no URL list and no command. C is unmarked and is never visited. A is
    // marked, with both a URL list and a command. A runs first although B was added first, so the
    // run follows the project list and not the order of ids.
    const qint32 b = addProject(QStringLiteral("B"), true, false, QString());
    addProject(QStringLiteral("C"), false, true, QStringLiteral("/bin/false"));
    const qint32 a = addProject(QStringLiteral("A"), true, true, QStringLiteral("/usr/bin/touch x"));
    RecordingWindow window(m_calls);
    AutoRun run(window, recordingWork());
    ASSERT_TRUE(runToTheEnd(window, run));

    const auto status = [](int n) { return QStringLiteral("status ") + Translator::text(n); };
    // Steps repeated for each project's crawl: status 646, the queue cleared, the progress bar
    // shown, status 647, then the bar hidden.
    const QStringList project = {status(646),
                                 QStringLiteral("clear queue"),
                                 QStringLiteral("bar on"),
                                 status(647),
                                 QStringLiteral("bar off")};
    QStringList expected = {QStringLiteral("enter"),
                            QStringLiteral("clear queue"),
                            status(645),
                            QStringLiteral("select %1").arg(a)};
    // Because A has the URL-list flag and a command, status 190, the URL list and the command
    // follow its sitemap. B has neither, so after its sitemap comes status 645 and then finish.
    expected << project
             << QStringList{QStringLiteral("statistics %1").arg(a),
                            status(648),
                            QStringLiteral("sitemap %1").arg(a),
                            status(190),
                            QStringLiteral("url list %1").arg(a),
                            QStringLiteral("command /usr/bin/touch x"),
                            status(645),
                            QStringLiteral("select %1").arg(b)};
    expected << project
             << QStringList{QStringLiteral("statistics %1").arg(b),
                            status(648),
                            QStringLiteral("sitemap %1").arg(b),
                            status(645),
                            QStringLiteral("finish")};
    EXPECT_EQ(m_calls, expected);

    // The separator the log writes between sections is 40 dashes.
    const QString separator(40, QLatin1Char('-'));
    const QStringList linesA = {QStringLiteral("A"),
                                QStringLiteral("http://A.example/"),
                                separator,
                                QStringLiteral(" "),
                                Translator::text(646),
                                Translator::text(647),
                                QStringLiteral("Report of %1").arg(a),
                                QStringLiteral("End"),
                                QString(),
                                QStringLiteral(" "),
                                Translator::text(648),
                                QStringLiteral("sitemap.xml -- 1 KB"),
                                QStringLiteral(" "),
                                separator,
                                QStringLiteral(" "),
                                Translator::text(190),
                                separator,
                                QStringLiteral(" "),
                                QStringLiteral("Executing: /usr/bin/touch x"),
                                QStringLiteral("Result: OK"),
                                separator};
    ProjectRecord projectA;
    ASSERT_TRUE(projectA.load(a));
    ProjectRecord projectB;
    ASSERT_TRUE(projectB.load(b));
    // A's autolog begins with its name and main URL and holds only lines from its own run.
    EXPECT_EQ(linesOf(projectA.generalFileName(QStringLiteral("autolog.txt"))), linesA);
    const QStringList linesB = linesOf(projectB.generalFileName(QStringLiteral("autolog.txt")));
    ASSERT_FALSE(linesB.isEmpty());
    EXPECT_EQ(linesB.first(), QStringLiteral("B"));
    EXPECT_FALSE(linesB.contains(QStringLiteral("A")));
    // The session log is A's lines followed by B's, in the order the projects ran.
    EXPECT_EQ(linesOf(run.log().sessionFile()), linesA + linesB);
}

TEST_F(AutoRunTest, WithoutAMarkedProjectTheRunEndsAtItsFirstTickWithoutALog)
{
    addProject(QStringLiteral("C"), false, true, QStringLiteral("/bin/false"));
    RecordingWindow window(m_calls);
    AutoRun run(window, recordingWork());
    ASSERT_TRUE(runToTheEnd(window, run));
    EXPECT_EQ(m_calls.last(), QStringLiteral("finish"));
    // When no project is marked, no session file is made at all.
    EXPECT_FALSE(QFileInfo::exists(run.log().sessionFile()));
}

TEST(AutoRunWaitTest, TheCrawlEndsWhenNothingOfItIsLeftOrItsQueueCannotBeCounted)
{
    using V = AutoRun::CrawlVerdict;

    struct Case
    {
        CrawlActivity activity;
        V verdict;
    };

    // Crawling off ends the wait even with a busy worker and 5 entries. A count of -1 means the
    // queue could not be counted; it gives CountFailed even while a worker is busy, so a failed
    // count never keeps the run waiting.
    const Case cases[] = {
        {{false, true, 5}, V::Ended},       // crawling off (refused, or stopped by the size guard)
        {{true, true, 0}, V::Crawling},     // a worker has a page in work
        {{true, false, 3}, V::Crawling},    // entries waiting or taken
        {{true, false, 0}, V::Ended},       // nothing left
        {{true, true, -1}, V::CountFailed}, // never wait for ever
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoRun::judgeCrawl(c.activity), c.verdict)
            << c.activity.crawling << c.activity.workerBusy << c.activity.openEntries;
}

} // namespace
