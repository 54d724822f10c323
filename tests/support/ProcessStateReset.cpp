#include "support/ProcessStateReset.h"

#include <QCoreApplication>
#include <QEvent>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlerPool.h"
#include "foundation/AppInfo.h"
#include "foundation/AutoLog.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "store/CrawlControl.h"
#include "store/CrawlerQueue.h"
#include "store/StoreHost.h"

ProcessStateReset::ProcessStateReset()
    : m_settings(Settings::current())
    , m_version(AppInfo::version())
{
    resetAll();
}

ProcessStateReset::~ProcessStateReset()
{
    resetAll();
    Settings::current() = m_settings;
    AppInfo::setVersion(m_version);
}

void ProcessStateReset::resetAll()
{
    CrawlDriver::pause();
    CrawlerPool::unload();
    // The removed workers go now, not in a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CrawlDriver::setCrawlerBusy(false);
    CrawlerPool::endDetector().stop();
    // An end-of-crawl step that a test set off but never let run does not run in the next one.
    QCoreApplication::removePostedEvents(&CrawlerPool::endDetector(), QEvent::MetaCall);
    Clock::set({});
    CrawlerPool::endDetector().reset(Clock::now());
    CrawlerQueue::publishAfterCrawl().clear();
    CrawlerQueue::releaseBuffer();
    CrawlerQueue::clearSeen();
    CrawlControl::install(nullptr);
    StoreHost::install(nullptr);
    Prompt::install(nullptr);
    AutoLog::install({});
    AppInfo::setAutomated(false);
}
