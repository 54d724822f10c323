/*
 * Runs a real crawl of a fixture site, served locally to three workers, and checks what the watch
 * window shows while it runs. A lambda on every worker tick refreshes the window. It keeps the
 * grab and the statistics text from the refresh whose busy worker rows plus queued rows reach the
 * highest sum. The test waits until the crawl's activity has ended or 60 s have passed, saves that
 * grab to the temporary folder, and checks the layout after one more refresh.
 */
#include <iostream>

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlTestWorld.h"
#include "crawler/CrawlerPool.h"
#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/Translator.h"
#include "support/LayoutCheck.h"
#include "support/StaticSiteServer.h"

namespace {

const QString kSite = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/crawler/fixtures/site");

// A row counts as busy only when its second column has an item with non-empty text; a missing item
// counts as idle.
int workersShownBusy(const QTableWidget* workers)
{
    int busy = 0;
    for (int row = 0; row < workers->rowCount(); ++row) {
        if (workers->item(row, 1) && !workers->item(row, 1)->text().isEmpty())
            ++busy;
    }
    return busy;
}

} // namespace

/// The watch window during a real crawl, refreshed after every worker tick. The fullest picture (workers
/// at their pages plus waiting entries) is saved to the temporary folder for a look.
TEST(CrawlerwatchScreenshot, ShowsWorkersQueueAndStatisticsDuringACrawl)
{
    StaticSiteServer server;
    ASSERT_TRUE(server.start(kSite)) << qPrintable(server.error());
    CrawlTestWorld world;
    CrawlProject options = CrawlProject::at(server.url(QStringLiteral("/")));
    options.removeSlash = true;
    options.checkExtensions = QStringLiteral("pdf");
    options.banned = QStringList{QStringLiteral("/private/")};
    const qint32 id = world.addProject(options);

    CrawlWatchWindow window;
    window.resize(900, 620);
    window.show();
    // Three workers, which is the worker row count the test expects after the crawl.
    world.startPool(3);
    // The lambda below uses these lookups without a null check, so the object names must match the
    // window's.
    const auto* workers = window.findChild<QTableWidget*>(QStringLiteral("tdgCrawlers"));
    const auto* queue = window.findChild<QTableWidget*>(QStringLiteral("tgbQueue"));
    const auto* statistics = window.findChild<QLabel*>(QStringLiteral("lblQueueInfo"));

    QPixmap picture;
    QString statisticsShown;
    int busyShown = 0;
    int fullest = 0;
    // If a tickDone arrives while refresh() is still running, the nested call returns at once
    // instead of refreshing inside a refresh.
    bool inRefresh = false;
    QObject::connect(&CrawlerEvents::instance(), &CrawlerEvents::tickDone, &window, [&] {
        if (inRefresh)
            return;
        inRefresh = true;
        window.refresh();
        inRefresh = false;
        const int busy = workersShownBusy(workers);
        // A grab needs at least one busy worker and one queue row, and a sum above the best so
        // far. For example, 2 busy plus 5 queued gives 7 and replaces an earlier 6, but a later 7
        // keeps the earlier picture.
        if (busy > 0 && queue->rowCount() > 0 && busy + queue->rowCount() > fullest) {
            fullest = busy + queue->rowCount();
            busyShown = busy;
            statisticsShown = statistics->text();
            picture = window.grab();
        }
    });

    CrawlDriver::startProject(id, true);
    CrawlDriver::run();
    // The spy is only used to wake the wait loop; ticks sent before it existed still reached the
    // lambda.
    QSignalSpy ticks(&CrawlerEvents::instance(), &CrawlerEvents::tickDone);
    const QDeadlineTimer deadline(60000);
    // Each wait lasts no longer than the time left, and at least 1 ms, so the end state is checked
    // again after every tick and the loop stops at the deadline at the latest.
    while (!CrawlDriver::hasEnded(CrawlDriver::currentActivity(id)) && !deadline.hasExpired())
        ticks.wait(int(qMax<qint64>(1, deadline.remainingTime())));

    // A null picture means no refresh ever showed busy workers and waiting entries together.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(workers->rowCount(), 3);
    // Counted in the same refresh as the queue list: entries wait.
    const QString waiting = Translator::text(230) + QLatin1Char(' ');
    EXPECT_TRUE(statisticsShown.startsWith(waiting)) << qPrintable(statisticsShown);
    // The label and the queue list come from the same refresh that had queue rows, so the count
    // right after the text must not be zero.
    EXPECT_FALSE(statisticsShown.startsWith(waiting + QStringLiteral("0,"))) << qPrintable(statisticsShown);
    const QString file = QDir::temp().filePath(QStringLiteral("Quarrimondel_Crawlerwatch.png"));
    ASSERT_TRUE(picture.save(file));
    std::cout << "Watch window picture (" << busyShown << " workers busy): " << file.toStdString()
              << std::endl;

    // After the crawl the next refresh finds every worker idle; the window shows every caption whole.
    window.refresh();
    EXPECT_FALSE(CrawlDriver::crawlerBusy());
    LayoutCheck::expectFits(window, QStringLiteral("crawler-watch-after-crawl"));
}
