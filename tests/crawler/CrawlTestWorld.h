#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "crawler/CrawlerPool.h"
#include "foundation/Settings.h"
#include "support/ProcessStateReset.h"
#include "support/TestHome.h"

class TestHttpServer;

/// A project's options as the crawl tests set them.
struct CrawlProject
{
    QString mainUrl;
    bool removeSlash = false;
    bool caseSensitive = false;
    QString extensions = QStringLiteral("htm,html");
    QString checkExtensions;
    QStringList banned;
    int actionError404 = 0;

    static CrawlProject at(const QString& mainUrl)
    {
        CrawlProject options;
        options.mainUrl = mainUrl;
        return options;
    }
};

/// A fresh program folder brought up as the program starts: process state reset, settings read, the
/// database pair made from the template and opened, the queue module reset. Crawling is off and there is
/// no pool. Everything is undone when it goes.
class CrawlTestWorld
{
public:
    CrawlTestWorld();
    ~CrawlTestWorld();
    CrawlTestWorld(const CrawlTestWorld&) = delete;
    CrawlTestWorld& operator=(const CrawlTestWorld&) = delete;

    /// Adds a project with the options; its number.
    qint32 addProject(const CrawlProject& options);

    /// The first column of the first row on the main or the queue database.
    static QVariant mainValue(const QString& sql, const QVariantList& values = {});
    static QVariant queueValue(const QString& sql, const QVariantList& values = {});
    /// The first column of every row on the main or the queue database.
    static QStringList mainColumn(const QString& sql, const QVariantList& values = {});
    static QStringList queueColumn(const QString& sql, const QVariantList& values = {});

    /// Creates the pool with `workers` workers and the pause `averageWait`.
    static void startPool(int workers, double averageWait = 0);

    /// Serves `body` at "/" of the server after a pause of `delayMs`, adds a project for that address,
    /// starts its crawl with `workers` workers and returns its number once the server has the request:
    /// the page is then in work. 0 when the request did not come.
    qint32 crawlSlowStartPage(TestHttpServer& server, int delayMs, const QByteArray& body, int workers);

    /// Waits until the crawl of the project has ended (`CrawlDriver::hasEnded`); false after `timeoutMs`.
    static bool waitForCrawlEnd(qint32 projectId, int timeoutMs = 60000);

    /// Removes the pool and lets the removed workers go.
    static void unloadPool();

    QString path() const { return m_home.path(); }

private:
    ProcessStateReset m_state;
    TestHome m_home;
};
