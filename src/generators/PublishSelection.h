#pragma once
#include <QString>
#include <QStringList>

/// Which file a publishing run publishes: the sitemap files or the URL list.
enum class PublishKind
{
    Sitemap,
    UrlList,
};

/// The FTP settings' choice of the plain files and of the gzip copies.
struct UploadFlags
{
    bool plain = false; ///< FtpXML
    bool gzip = false;  ///< FtpGZ
};

/// The files of one upload and the ones checked over HTTP afterwards.
struct UploadChoice
{
    /// In the written order; the style sheet last.
    QStringList upload;
    /// The uploaded written files (never the style sheet).
    QStringList check;
    /// The gzip copies of the parts that went up only because the index names them.
    QStringList addedForIndex;
};

/// The pure decisions of a publishing run's upload and announcement: which written files go up, the
/// address each one is fetched from, the file announced to the search engine and the announcement's
/// request.
namespace PublishSelection {

/// Chooses the uploads from the written-file list: with plain and gzip every file, with plain alone the
/// ".xml" (".txt" for the URL list) files, else the ".gz" files. A sitemap index names the gzip copies of
/// the parts, so with an index those go up too. `styleSheet` (empty: none) is uploaded last, unchecked.
UploadChoice chooseUploads(PublishKind kind,
                           const QStringList& written,
                           const QString& targetPath,
                           UploadFlags flags,
                           const QString& styleSheet);

/// The address a published file is fetched from: its name percent-encoded and resolved against the main
/// URL, as the sitemap index names it. Empty when the main URL is no http or https address.
QString publishedAddress(const QString& path, const QString& mainUrl);

/// The sitemap file that stands for the published sitemap, of those that the upload takes from `written`:
/// the index when there is one, else the sitemap itself; its plain file when plain files go up, else its
/// gzip copy. Empty when the upload takes neither.
QString publishedSitemap(const QStringList& written, const QString& targetPath, UploadFlags flags);

/// The file to announce, from the uploaded and checked ones: for a sitemap the index's gzip copy, else
/// the index; then (with `useGzip`) the first gzip copy; else the first file. Empty for an empty list.
QString announcedFile(PublishKind kind, const QStringList& files, const QString& targetPath, bool useGzip);

/// The announcement's request: the endpoint with the URL-encoded address appended.
QString announceRequest(const QString& endpoint, const QString& address);

} // namespace PublishSelection
