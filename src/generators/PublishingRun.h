#pragma once
#include <deque>
#include <utility>

#include <QStringList>

#include "generators/PublishSelection.h"
#include "store/SitemapGenerateFlags.h"

class ProjectRecord;
class PublishUploader;

/// The publishing runs of the sitemap and of the URL list: settle the target file (a Save dialog when the
/// run is interactive), write the files, report them, upload and check them when the project uploads by
/// FTP, and announce them. Each run ends with everything done.
///
/// One run at a time: a request that arrives while a run turns the event loop (the upload, a question, a
/// crawl that ends) waits and runs after it, in order.
class PublishingRun
{
public:
    explicit PublishingRun(PublishUploader& uploader);
    virtual ~PublishingRun() = default;
    PublishingRun(const PublishingRun&) = delete;
    PublishingRun& operator=(const PublishingRun&) = delete;

    virtual void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags);
    virtual void generateUrllist(qint32 projectId, const SitemapGenerateFlags& flags);

    /// A run is under way (the main window disables its generate commands meanwhile).
    bool isRunning() const { return m_running; }

    /// What each run has written since the last call, in order, as one text per run: the files, the URL
    /// counts and how the upload and its check ended. The list starts empty again.
    QStringList takeReports() { return std::exchange(m_reports, {}); }

    /// The web address of the project's sitemap as it is published. For a project that uploads by FTP, of
    /// the sitemap files at its path the index when there is one, else the sitemap; the plain file when the
    /// project uploads plain files, else the gzip copy. For one that does not, the sitemap's file name
    /// under the main URL. Empty when the main URL is no web address.
    static QString sitemapAddress(const ProjectRecord& project);

private:
    struct Request
    {
        PublishKind kind = PublishKind::Sitemap;
        qint32 projectId = 0;
        SitemapGenerateFlags flags;
    };

    void enqueue(const Request& request);
    void run(const Request& request);

    PublishUploader& m_uploader;
    std::deque<Request> m_pending;
    QStringList m_reports;
    bool m_running = false;
};
