#pragma once
#include <QString>
#include <QStringList>

#include "generators/PublishSelection.h"

class PublishUploader;

/// What the upload and check of a publishing run need.
struct UploadCheckJob
{
    PublishKind kind = PublishKind::Sitemap;
    qint32 projectId = 0;
    QString mainUrl;
    /// The project's FTP settings (serial text), for the uploader.
    QString ftpSettings;
    /// Their choice of plain files and gzip copies.
    UploadFlags flags;
    /// The style sheet to upload with a sitemap; empty: none.
    QString styleSheet;
    /// The writer's written-file list.
    QStringList written;
    /// The run's target path (names the sitemap index and the style sheet's folder).
    QString targetPath;
    /// The check lines go into the automation logs.
    bool log = false;
};

/// How the upload and check ended.
struct UploadCheckResult
{
    /// Every file went up and every check answered 200.
    bool passed = false;
    /// Every file went up (the checks ran).
    bool uploaded = false;
    /// The files that went up and were checked, in order.
    QStringList checked;
    /// How the upload and its check ended, in the words of the automation log.
    QString summary;
};

/// What an announcement needs.
struct AnnounceJob
{
    PublishKind kind = PublishKind::Sitemap;
    QString mainUrl;
    /// The uploaded and checked files.
    QStringList files;
    QString targetPath;
    bool silent = false;
    bool log = false;
    /// The project uploads gzip copies.
    bool useGzip = false;
};

/// The upload of a publishing run's files, their check over HTTP, and the announcement to the search
/// engine (the sitemap ping, the URL-list notification).
namespace PublishCheck {

/// Uploads the chosen files, then fetches each uploaded file's address (HEAD, following redirects that stay
/// on the site) and logs the answers. A failed log-in or a file that did not go up fails at once, without
/// checks; a check other than 200 with the file's whole length fails and is shown (never in "/AUTO"). The
/// summary ends the automation log's lines of the upload.
[[nodiscard]] UploadCheckResult uploadAndCheck(const UploadCheckJob& job, PublishUploader& uploader);

/// The announcement endpoint of the kind (a setting); empty when none is set.
QString endpoint(PublishKind kind);

/// Sends the announcement and tells how it went (never in "/AUTO"); a failure opens the search engine's
/// page for site owners. An empty endpoint sends nothing and logs why. True on the answer 200.
bool announce(const AnnounceJob& job);

} // namespace PublishCheck
