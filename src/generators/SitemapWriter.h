#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "foundation/DateSerial.h"
#include "generators/UrlRowSource.h"
#include "generators/WriteProgress.h"
#include "generators/WriteResult.h"

class ProjectRecord;

/// The sitemap writer: turns a project's included URLs into Sitemaps 0.9 part files, a sitemap index
/// when there are two or more parts, and a gzip copy of every file.
///
/// Files are written under temporary names beside the target and synced; only when all of them are
/// complete does each replace its target in one rename, the parts first and the index last, so that every
/// name holds a complete file at any moment and a failure while writing leaves the earlier sitemap as it
/// was. Part files of an earlier run that the new run does not replace are removed, once the new index is
/// in place, when they carry this program's generated-by comment. An address that two stored URLs
/// publish alike is written once, for the first of them.

/// Which elements a url line carries (the project's sitemap flags).
struct SitemapFields
{
    bool lastmod = true;
    bool changefreq = true;
    bool priority = true;
};

/// Everything the writer needs besides the rows.
struct SitemapJob
{
    /// The first part's path; further parts, the index and the gzip copies are named after it.
    QString targetPath;
    /// The site root against which the index resolves the file names of the parts.
    QString mainUrl;
    SitemapFields fields;
    bool useStyleSheet = true;
    /// URLs per part: a part is closed when it holds more than this number (kept within 100 to 49,999).
    qint32 splitUrlCount = 40000;
    /// Size of a part in units of 1024 bytes; no part grows beyond it (kept within 10 KB to 50 MB).
    qint32 splitKByte = 9000;
    /// The version text written into the generated-by comment.
    QString version;
    /// Maximum of the progress bar (the project's URL count).
    qint64 urlCount = 0;
};

namespace SitemapWriter {

/// Writes the sitemap files of one project from `rows`; see `WriteResult` for what comes back.
WriteResult writeFiles(const SitemapJob& job, UrlRowSource& rows, WriteProgress& progress);

/// Writes the sitemap of a loaded project to `targetPath` (the parts' addresses in the index are resolved
/// against `mainUrl`), with the settings of `Settings::current()`. Failures and "nothing to write" are shown
/// through the prompter; the written-file list is empty then.
WriteResult writeFiles(const ProjectRecord& project,
                       const QString& targetPath,
                       const QString& mainUrl,
                       WriteProgress* progress = nullptr);

/// Path of part `n` (1 is `targetPath` itself): "sitemap.xml" gives "sitemap2.xml", "sitemap3.xml"...
QString partFileName(const QString& targetPath, int n);

/// Path of the sitemap index: "sitemap.xml" gives "sitemap-index.xml".
QString indexFileName(const QString& targetPath);

/// The opening lines of a part file (XML declaration, style-sheet line, urlset, generated-by comment).
QByteArray header(bool useStyleSheet, const QString& version);

/// The closing line of a part file and the empty line after it.
QByteArray footer();

/// One url line of a row with the elements that `fields` asks for; empty when the row's URL cannot be
/// published. A date, frequency or priority that cannot be read loses only its element.
QByteArray urlLine(const UrlRow& row, const SitemapFields& fields);

/// The opening lines of the sitemap index.
QByteArray indexHeader(bool useStyleSheet, const QString& version);

/// The closing line of the sitemap index and the empty line after it.
QByteArray indexFooter();

/// One sitemap line of the index: the file name of `filePath`, percent-encoded and resolved against
/// `mainUrl`, with `utcNow` as lastmod; empty when that gives no publishable address.
QByteArray indexLine(const QString& filePath, const QString& mainUrl, DateSerial utcNow);

/// The changefreq word for a number of days: 0 "always", below 7 "daily", below 30 "weekly", below 300
/// "monthly", below 900 "yearly", else "never".
QString changeFreq(qint32 days);

/// The priority with two decimals and a point, clamped to 0..1; Null and what is no number read as 0.
QString priorityText(const QVariant& value);

/// The lastmod text of a stored date (W3C date-time, "+00:00"); empty for Null, the zero date, what is no
/// date, dates outside the years 100 to 9999 and 1900-01-01 00:00 (what earlier crawls stored for a page
/// without a change date).
QString lastmodText(const QVariant& value);

/// True when the file (or, for a ".gz" file, its content) begins with this program's generated-by
/// comment within its first lines.
bool isOwnOutput(const QString& path);

/// The files of an earlier sitemap run at this target that this program wrote: the index found by the
/// name of `targetPath`, the parts it lists and the gzip copies of both. Empty when there is no such index.
QStringList earlierOutput(const QString& targetPath);

/// The sitemap files at this target as they stand: the earlier run's own files when it made an index,
/// else the target and its gzip copy.
QStringList filesAt(const QString& targetPath);

} // namespace SitemapWriter
