/*
 * Answers every crawl question with false and ignores both notices; `current()` hands out the
 * installed control, or this static do-nothing default while none is installed.
 */
#include "store/CrawlControl.h"

namespace {

// Not owned; set by `install`, and nullptr means the default is in use.
CrawlControl* installedControl = nullptr;

} // namespace

bool CrawlControl::isCrawling()
{
    return false;
}

bool CrawlControl::isWorkerBusy()
{
    return false;
}

bool CrawlControl::isProjectCrawled(qint32)
{
    return false;
}

void CrawlControl::forgetProject(qint32) {}

void CrawlControl::forgetDatabase() {}

CrawlControl& CrawlControl::current()
{
    static CrawlControl defaultControl;
    return installedControl ? *installedControl : defaultControl;
}

void CrawlControl::install(CrawlControl* control)
{
    installedControl = control;
}
