/*
 * Tests the crawl watch window against a test world filled with queue entries. They cover texts
 * from the language file, how many queue rows are listed, crawl state buttons and signals, and
 * clearing the worker rows at the end of a crawl. They also cover the duration notice, the clear
 * confirmation, retrying aborted rows by right click, hiding on close, the minimised caption and
 * unattended mode. Controls are found by object name through control<T>, which reports a missing
 * name as a test failure. A global environment registers the window's text table before any test
 * builds a window.
 */
#include "crawler/ui/CrawlWatchWindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "WatchTestQueue.h"
#include "crawler/CrawlDriver.h"
#include "crawler/CrawlTestWorld.h"
#include "crawler/CrawlerPool.h"
#include "crawler/ui/CrawlWatchWindowTexts.h"
#include "crawler/ui/WatchStatistics.h"
#include "foundation/AppInfo.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/NoticeWindow.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "support/RecordingPrompter.h"
#include "support/TestHttpServer.h"

namespace {

// EXPECT rather than ASSERT: a missing control is reported by its name, and null is still returned
// to the caller.
template <typename T> T* control(const CrawlWatchWindow& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The number is zero-padded to two digits, so url(7) ends in p07.html and the strings sort in
// number order.
QString url(int n)
{
    return QStringLiteral("http://example.com/p%1.html").arg(n, 2, 10, QLatin1Char('0'));
}

/// The first column of every row of a grid.
QStringList firstColumn(const QTableWidget* grid)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->item(row, 0)->text();
    return texts;
}

/// A right click as the desktop reports it to the grid.
void rightClick(QTableWidget* grid, const QPoint& position)
{
    // The event carries the local point and that point mapped to global coordinates, and it goes
    // to the viewport, where the grid receives context menus.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, grid->viewport()->mapToGlobal(position));
    QApplication::sendEvent(grid->viewport(), &event);
}

// Returns the State column as text, so callers compare it with strings such as "3" and "0".
QString state(qint32 crawlerQueueId)
{
    return CrawlTestWorld::queueValue(
               QStringLiteral("SELECT State FROM CrawlerQueue WHERE CrawlerQueueId = ?"), {crawlerQueueId})
        .toString();
}

/// The program registers the window's text table at start; so do these tests.
class WatchWindowTexts : public ::testing::Environment
{
public:
    // Registration runs once, before any test, so every window built in this file finds its texts.
    void SetUp() override { FormTranslation::addProcedures(CrawlWatchWindowTexts::procedures()); }
};

// Adding the environment at namespace scope makes it part of the run before the tests start, and
// gtest takes ownership of it.
const auto* const kWatchWindowTexts = ::testing::AddGlobalTestEnvironment(new WatchWindowTexts);

} // namespace

TEST(CrawlWatchWindow, TextsComeFromTheLanguageFile)
{
    CrawlTestWorld world;
    CrawlWatchWindow window;

    struct Case
    {
        const char* name;
        int textNr;
    };

    // Each object's text property must equal the text with that number and must not be empty, so a
    // missing language entry fails too.
    const Case kTexts[] = {{"Label1(0)", 203},
                           {"Label1(1)", 218},
                           {"Label1(2)", 217},
                           {"Label1(3)", 242},
                           {"cmdPause", 204},
                           {"cmdRestart", 205},
                           {"cmdClearQueue", 207},
                           {"cmdHide", 208},
                           {"cmdAbortReport", 241},
                           {"mnuCtxAbort(1)", 243},
                           {"mnuCtxAbort(2)", 244}};
    for (const auto& c : kTexts) {
        SCOPED_TRACE(c.name);
        const QObject* object = window.findChild<QObject*>(QLatin1String(c.name));
        ASSERT_NE(object, nullptr);
        // Reading the property by name covers labels, buttons and menu actions with one lookup.
        const QVariant text = object->property("text");
        EXPECT_EQ(text.toString(), Translator::text(c.textNr));
        EXPECT_FALSE(text.toString().isEmpty());
    }

    const struct
    {
        const char* grid;
        QList<int> textNrs;
    } kColumns[] = {
        {"tdgCrawlers", {209, 210}}, {"tgbQueue", {211, 212, 213}}, {"tgbAbort", {214, 215, 216}}};

    for (const auto& c : kColumns) {
        SCOPED_TRACE(c.grid);
        const auto* grid = control<QTableWidget>(window, c.grid);
        // The column count is asserted first, so the header loop never indexes past textNrs.
        ASSERT_EQ(grid->columnCount(), c.textNrs.size());
        for (int column = 0; column < grid->columnCount(); ++column)
            EXPECT_EQ(grid->horizontalHeaderItem(column)->text(), Translator::text(c.textNrs[column]));
    }
    EXPECT_EQ(window.windowTitle(), Translator::text(202));
    EXPECT_TRUE(control<QLabel>(window, "lblQueueInfo")->text().startsWith(Translator::text(230)));
}

TEST(CrawlWatchWindow, QueueListShowsTheWaitingEntriesThatFit)
{
    CrawlTestWorld world;
    WatchTestEntry{1, QStringLiteral("http://example.com/done"), QueueState::Crawled, 9000}.add();
    // The fourth value falls as n rises, and the list is expected in n order.
    for (int n = 0; n < 50; ++n)
        WatchTestEntry{1, url(n), QueueState::Waiting, 100 - n, 0, 45000.5}.add();
    // Two entries in the buffer or a worker: still to do, listed after the waiting ones.
    for (int n = 50; n < 52; ++n)
        WatchTestEntry{1, url(n), QueueState::Taken, 200}.add();
    CrawlWatchWindow window;
    window.resize(800, 600);
    window.show();
    window.refresh();

    const auto* queue = control<QTableWidget>(window, "tgbQueue");
    const int rowHeight = queue->verticalHeader()->defaultSectionSize();
    const int viewport = queue->viewport()->height();
    // The list must hold exactly the rows that fit. For example, with rows 30 px high and a 500 px
    // viewport, 16 rows give 480 ≤ 500 while 17 would need 510.
    ASSERT_GT(queue->rowCount(), 3);
    EXPECT_LE(queue->rowCount() * rowHeight, viewport);
    EXPECT_GT((queue->rowCount() + 1) * rowHeight, viewport);
    QStringList expected;
    for (int n = 0; n < queue->rowCount(); ++n)
        expected << url(n);
    EXPECT_EQ(firstColumn(queue), expected);

    // 52 of 53 still to do: the bar shows the one done.
    const auto* bar = control<QProgressBar>(window, "pbStatus");
    // There are 53 entries: 1 crawled, 50 waiting and 2 taken. The maximum is 53, the value is the
    // one done, and the label counts the 52 still to do.
    EXPECT_EQ(bar->maximum(), 53);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_TRUE(control<QLabel>(window, "lblQueueInfo")
                    ->text()
                    .startsWith(Translator::text(230) + QStringLiteral(" 52, ")));
}

TEST(CrawlWatchWindow, ShowsTheCrawlState)
{
    CrawlTestWorld world;
    CrawlWatchWindow window;
    // The spies exist before the first refresh, so they record the first emissions in order.
    QSignalSpy toolbar(&window, &CrawlWatchWindow::toolbarItemVisibilityChanged);
    QSignalSpy panels(&window, &CrawlWatchWindow::statusPanelChanged);

    window.refresh();
    EXPECT_TRUE(control<QPushButton>(window, "cmdRestart")->isVisibleTo(&window));
    EXPECT_FALSE(control<QPushButton>(window, "cmdPause")->isVisibleTo(&window));
    // Before run(), the first refresh shows the start item (1) and then hides the pause item (0),
    // in that order.
    EXPECT_EQ(toolbar.takeFirst(), (QVariantList{QStringLiteral("CRAWL_START"), 1}));
    EXPECT_EQ(toolbar.takeFirst(), (QVariantList{QStringLiteral("CRAWL_PAUSE"), 0}));
    EXPECT_TRUE(panels.contains(QVariantList{1, Translator::text(239)}));

    // After run(), the next refresh swaps the buttons: pause is visible and the last toolbar
    // signal shows it.
    CrawlDriver::run();
    window.refresh();
    EXPECT_TRUE(control<QPushButton>(window, "cmdPause")->isVisibleTo(&window));
    EXPECT_EQ(toolbar.last(), (QVariantList{QStringLiteral("CRAWL_PAUSE"), 1}));
    EXPECT_TRUE(panels.contains(QVariantList{1, Translator::text(238)}));
}

TEST(CrawlWatchWindow, PauseAndResumeShowInTheStatusBarAtOnce)
{
    CrawlTestWorld world;
    CrawlWatchWindow window;
    window.refresh();
    QSignalSpy panels(&window, &CrawlWatchWindow::statusPanelChanged);
    // Scans every recorded change and keeps the text of the last one for panel 1, which is the
    // crawl state panel in these tests.
    const auto crawlState = [&panels] {
        QString last;
        for (const QVariantList& change : panels) {
            if (change.at(0).toInt() == 1)
                last = change.at(1).toString();
        }
        return last;
    };

    // Neither click is followed by refresh(), so the state text must change from the clicks alone.
    control<QPushButton>(window, "cmdRestart")->click();
    EXPECT_EQ(crawlState(), Translator::text(238));
    control<QPushButton>(window, "cmdPause")->click();
    EXPECT_EQ(crawlState(), Translator::text(239));
}

TEST(CrawlWatchWindow, TheEndOfACrawlEmptiesTheWorkerRowsAndTheBusyState)
{
    CrawlTestWorld world;
    Settings::current().CrawlerWatchRefresh = 1;
    CrawlWatchWindow window;
    TestHttpServer server;
    const qint32 id = world.crawlSlowStartPage(server, 1500, "<html><body>end</body></html>", 3);
    ASSERT_GT(id, 0);
    QSignalSpy panels(&window, &CrawlWatchWindow::statusPanelChanged);
    QSignalSpy ended(&CrawlerPool::endDetector(), &CrawlEndDetector::crawlEnded);
    auto* workers = control<QTableWidget>(window, "tdgCrawlers");
    const auto statuses = [workers] {
        QStringList texts;
        for (int row = 0; row < workers->rowCount(); ++row)
            texts << workers->item(row, 1)->text();
        return texts;
    };

    // A refresh while the page is in work shows it; from then on only the end itself updates the window.
    window.refresh();
    // With the timer stopped, only the handling of the crawl end can change the window after this
    // point.
    control<QTimer>(window, "tiRefresh")->stop();
    ASSERT_EQ(statuses().size(), 3);
    ASSERT_FALSE(statuses().join(QString()).isEmpty());
    EXPECT_EQ(panels.last(), (QVariantList{1, Translator::text(236)}));

    // Waits up to 60 s for the end detector. The worker column must then be empty in all three
    // rows, and the waiting count must be zero.
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(statuses(), (QStringList{QString(), QString(), QString()}));
    EXPECT_TRUE(control<QLabel>(window, "lblQueueInfo")
                    ->text()
                    .startsWith(Translator::text(230) + QStringLiteral(" 0,")));
    EXPECT_EQ(panels.last(), (QVariantList{1, Translator::text(238)}));
    // Unloads the pool started by this test.
    CrawlTestWorld::unloadPool();
}

TEST(CrawlWatchWindow, ShowsTheDurationOfALongRunAtItsEnd)
{
    struct Case
    {
        qint64 seconds;
        bool announce;
    };

    // The same end is tried without an announcement (8 s) and with one (75 s).
    const Case kCases[] = {{8, false}, {75, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seconds);
        CrawlTestWorld world;
        CrawlWatchWindow window;
        // Emitting the signal directly sets the seconds and the flag without running a crawl.
        emit CrawlerPool::endDetector().crawlEnded(c.seconds, c.announce);

        int notices = 0;
        QStringList texts;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* notice = qobject_cast<NoticeWindow*>(widget)) {
                ++notices;
                for (const QLabel* label : notice->findChildren<QLabel*>())
                    texts << label->text();
                // Deleting the notices and running the deferred deletes now means the next case
                // does not count them again.
                notice->deleteLater();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(notices, c.announce ? 1 : 0);
        // The expected label is the text, then " \n ", then the clock text of the same number of
        // seconds.
        const QStringList expected{Translator::text(219) + QStringLiteral(" \n ")
                                   + WatchStatistics::clockText(double(c.seconds))};
        // The filter keeps only labels that contain text 219; with no notice the result must be
        // empty.
        EXPECT_EQ(texts.filter(Translator::text(219)), c.announce ? expected : QStringList());
    }
}

TEST(CrawlWatchWindow, ClearAsksFirst)
{
    struct Case
    {
        Prompt::Answer answer;
        int rowsLeft;
    };

    // Answering No keeps all three entries; Yes removes them all and leaves the aborted grid
    // empty, while otherwise it shows its one aborted entry.
    const Case kCases[] = {{Prompt::Answer::No, 3}, {Prompt::Answer::Yes, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.answer));
        CrawlTestWorld world;
        WatchTestEntry{1, url(1)}.add();
        WatchTestEntry{2, url(2)}.add();
        WatchTestEntry{2, url(3), QueueState::Aborted}.add();
        CrawlWatchWindow window;
        RecordingPrompter prompter;
        prompter.script({c.answer});

        control<QPushButton>(window, "cmdClearQueue")->click();

        // Exactly one question is asked, with the text numbered 2 and the question icon.
        EXPECT_EQ(prompter.texts(), QStringList{Translator::text(2)});
        EXPECT_EQ(prompter.requests.at(0).icon, Prompt::Icon::Question);
        EXPECT_EQ(CrawlTestWorld::queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toInt(),
                  c.rowsLeft);
        EXPECT_EQ(control<QTableWidget>(window, "tgbAbort")->rowCount(), c.rowsLeft == 0 ? 0 : 1);
    }
}

TEST(CrawlWatchWindow, RightClickRetriesTheAbortedRowUnderThePointer)
{
    CrawlTestWorld world;
    const qint32 a = WatchTestEntry{1, url(1), QueueState::Aborted}.add();
    const qint32 b = WatchTestEntry{1, url(2), QueueState::Aborted}.add();
    CrawlWatchWindow window;
    window.resize(800, 600);
    window.show();
    auto* grid = control<QTableWidget>(window, "tgbAbort");
    auto* menu = control<QMenu>(window, "mnuContextAbort");
    ASSERT_EQ(grid->rowCount(), 2);

    // Below the last row: no menu.
    const int below = grid->rowViewportPosition(1) + grid->rowHeight(1) + 3;
    ASSERT_LT(below, grid->viewport()->height());
    rightClick(grid, QPoint(20, below));
    EXPECT_FALSE(menu->isVisible());

    // The middle of row 1, which at this point is entry b, opens the menu and makes that row
    // current.
    rightClick(grid, QPoint(20, grid->rowViewportPosition(1) + grid->rowHeight(1) / 2));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(menu->defaultAction(), control<QAction>(window, "mnuCtxAbort(1)"));
    // A refresh while the menu is open does not change which entry is retried.
    Connections::executeQueue(QStringLiteral("UPDATE CrawlerQueue SET URL = 'zzz' WHERE CrawlerQueueId = ?"),
                              {a});
    window.refresh();
    ASSERT_EQ(firstColumn(grid), (QStringList{url(2), QStringLiteral("zzz")}));
    control<QAction>(window, "mnuCtxAbort(1)")->trigger();
    menu->hide();

    // a keeps the state it was added with, and only b changes.
    EXPECT_EQ(state(a), QStringLiteral("3"));
    EXPECT_EQ(state(b), QStringLiteral("0"));
}

TEST(CrawlWatchWindow, ClosingOnlyHides)
{
    CrawlTestWorld world;
    auto* window = new CrawlWatchWindow;
    // The QPointer becomes null when the window is deleted, which shows whether close destroyed
    // it.
    const QPointer<CrawlWatchWindow> alive(window);
    window->show();
    window->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(window->isVisible());
    // Esc does what the close box does.
    window->showRestored();
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(window->isVisible());
    window->showRestored();
    EXPECT_TRUE(window->isVisible());
    // Only after allowUnload, together with WA_DeleteOnClose, does close destroy the window;
    // running the deferred deletes makes that happen before the check.
    window->allowUnload();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST(CrawlWatchWindow, MinimisedCaptionShowsTheWaitingCount)
{
    CrawlTestWorld world;
    for (int n = 0; n < 7; ++n)
        WatchTestEntry{1, url(n)}.add();
    CrawlWatchWindow window;
    window.show();
    window.showMinimized();
    window.refresh();
    // While minimised, the caption is text 240 with 7 filled in, then " - ", then the normal
    // title. After showNormal it is the plain title again.
    EXPECT_EQ(window.windowTitle(),
              Strings::replaceParams(Translator::text(240), 7) + QStringLiteral(" - ")
                  + Translator::text(202));
    window.showNormal();
    EXPECT_EQ(window.windowTitle(), Translator::text(202));
}

TEST(CrawlWatchWindow, UnattendedRunDisablesTheCommandsAndFeedsTheAutomationPanel)
{
    CrawlTestWorld world;
    WatchTestEntry{1, url(1)}.add();
    WatchTestEntry{1, url(2), QueueState::Crawled}.add();
    // The flag is set before the window is built, and the refresh below must leave all five
    // buttons disabled.
    AppInfo::setAutomated(true);
    CrawlWatchWindow window;
    QSignalSpy status(&window, &CrawlWatchWindow::automationStatusChanged);
    QSignalSpy progress(&window, &CrawlWatchWindow::automationProgressChanged);
    window.refresh();

    for (const char* name : {"cmdPause", "cmdRestart", "cmdClearQueue", "cmdHide", "cmdAbortReport"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(control<QPushButton>(window, name)->isEnabled());
    }
    ASSERT_FALSE(status.isEmpty());
    // The automation status must repeat the label text exactly.
    EXPECT_EQ(status.last().at(0).toString(), control<QLabel>(window, "lblQueueInfo")->text());
    ASSERT_FALSE(progress.isEmpty());
    // Two entries in all, one of them crawled, so the values are 2 and 1.
    EXPECT_EQ(progress.last(), (QVariantList{qint64(2), qint64(1)}));
}
