#pragma once
#include <QtGlobal>

/// Windows that the project commands open and the main window owns: the crawler watch window after a
/// wizard asked to crawl at once, and the URL-index check window of a project (modal).
class ProjectWindows
{
public:
    virtual ~ProjectWindows() = default;

    virtual void showCrawlWatch() = 0;
    virtual void showUrlIndexCheck(qint32 projectId) = 0;
};
