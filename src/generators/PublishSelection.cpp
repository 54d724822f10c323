/*
 * Decides, without touching the network, which written files go up, the address each one is
 * fetched from, and the one file that stands for the published sitemap or is announced.
 * publishedSitemap calls chooseUploads again, so both agree on what went up.
 */
#include "generators/PublishSelection.h"

#include <QFileInfo>
#include <QUrl>

#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"
#include "generators/SitemapWriter.h"

namespace {

bool endsWith(const QString& path, QLatin1String suffix)
{
    return path.endsWith(suffix, Qt::CaseInsensitive);
}

bool isGzip(const QString& path)
{
    return endsWith(path, QLatin1String(".gz"));
}

} // namespace

UploadChoice PublishSelection::chooseUploads(PublishKind kind,
                                             const QStringList& written,
                                             const QString& targetPath,
                                             UploadFlags flags,
                                             const QString& styleSheet)
{
    // The plain match is a case-insensitive suffix without the dot: "xml" for sitemaps, "txt" for
    // URL lists.
    const QLatin1String plainEnd = kind == PublishKind::Sitemap ? QLatin1String("xml") : QLatin1String("txt");
    const QString index = kind == PublishKind::Sitemap ? SitemapWriter::indexFileName(targetPath) : QString();
    // The index counts only when the writer wrote it; a URL list never has one.
    const bool hasIndex = !index.isEmpty() && written.contains(index);

    UploadChoice choice;
    for (const QString& path : written) {
        if (path.isEmpty())
            continue;
        bool chosen = false;
        if (flags.plain && flags.gzip)
            chosen = true;
        else if (flags.plain)
            chosen = endsWith(path, plainEnd);
        else
            chosen = isGzip(path);
        // The index lists the parts by their gzip copies: without them it would name missing files.
        if (!chosen && hasIndex && isGzip(path) && path != index + QLatin1String(".gz")) {
            // Example: with plain files only and an index written, a part's ".gz" copy is added
            // and listed in addedForIndex, while the index's own gzip copy is not forced up.
            chosen = true;
            choice.addedForIndex << path;
        }
        if (chosen) {
            choice.upload << path;
            choice.check << path;
        }
    }
    // The style sheet goes only into upload, so it is never fetched in the check.
    if (kind == PublishKind::Sitemap && !styleSheet.isEmpty())
        choice.upload << styleSheet;
    return choice;
}

QString PublishSelection::publishedAddress(const QString& path, const QString& mainUrl)
{
    const QString base = mainUrl.trimmed();
    if (!base.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return {};
    // Only the file name is kept, so the local folder never shows in the address: "my map.xml"
    // becomes "my%20map.xml".
    const QString fileName = QFileInfo(path).fileName();
    return UrlRules::resolve(base, QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}

QString
PublishSelection::publishedSitemap(const QStringList& written, const QString& targetPath, UploadFlags flags)
{
    const QStringList uploaded = chooseUploads(PublishKind::Sitemap, written, targetPath, flags, {}).check;
    const QString index = SitemapWriter::indexFileName(targetPath);
    const QString sitemap = written.contains(index) ? index : targetPath;
    // The plain file is tried before its gzip copy, so when both went up the plain one wins.
    for (const QString& candidate : {sitemap, sitemap + QLatin1String(".gz")}) {
        if (uploaded.contains(candidate))
            return candidate;
    }
    return {};
}

QString PublishSelection::announcedFile(PublishKind kind,
                                        const QStringList& files,
                                        const QString& targetPath,
                                        bool useGzip)
{
    if (kind == PublishKind::Sitemap) {
        const QString index = SitemapWriter::indexFileName(targetPath);
        // The index's gzip copy comes first even without useGzip; it is in the list only if it
        // went up.
        for (const QString& candidate : {index + QLatin1String(".gz"), index}) {
            if (files.contains(candidate))
                return candidate;
        }
    }
    if (useGzip) {
        for (const QString& path : files) {
            if (isGzip(path))
                return path;
        }
    }
    return files.isEmpty() ? QString() : files.first();
}

QString PublishSelection::announceRequest(const QString& endpoint, const QString& address)
{
    // Nothing is put between the two, so the endpoint setting must already end where the encoded
    // address belongs.
    return endpoint + WebEscape::urlEncode(address);
}
