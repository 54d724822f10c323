#pragma once
#include <QtGlobal>

/// What the store needs to know of the crawl and to tell it: whether crawling is on, whether a worker
/// is busy, whether a project is being crawled, and that a project's held results are to be dropped.
/// The crawler installs its implementation when its pool is created; the default knows of no crawl.
class CrawlControl
{
public:
    virtual ~CrawlControl() = default;

    /// Crawling is switched on: workers take queue entries.
    [[nodiscard]] virtual bool isCrawling();

    /// A worker has a URL in work.
    [[nodiscard]] virtual bool isWorkerBusy();

    /// The crawl works on the project: its entries are being fetched or wait to be while crawling is on.
    [[nodiscard]] virtual bool isProjectCrawled(qint32 projectId);

    /// Every worker holding the project drops the result of its page in work and reloads the project.
    virtual void forgetProject(qint32 projectId);

    /// The database closes: every worker reloads its project from the database opened next, since project
    /// numbers there name other projects.
    virtual void forgetDatabase();

    /// The installed crawl control, or the do-nothing default.
    static CrawlControl& current();

    /// Installs a crawl control (not owned); nullptr restores the default.
    static void install(CrawlControl* control);
};
