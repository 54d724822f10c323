#pragma once
#include <QList>
#include <QString>

#include "foundation/DateSerial.h"
#include "sources/ImportHost.h"

class QIODevice;

/// One url entry of a sitemap file, as it is stored.
struct SitemapEntry
{
    QString loc;
    DateSerial lastModUtc = 0;
    double priority = 0.5;
    qint16 frequencyDays = 7;
};

/// What reading a sitemap file gave: the entries in file order, or an error text (then no entries).
struct SitemapReadResult
{
    QList<SitemapEntry> entries;
    /// url entries without a loc, or with a loc that is not an http or https address.
    qint64 skipped = 0;
    /// Why the file cannot be read (not XML, too large...); empty on success.
    QString error;
};

/// The sitemap-file import: reads a Sitemaps 0.9 urlset file and stores each url entry as a URL of the
/// project ("[SITEMAP]"), without the project's filter rules. The whole file is read before anything
/// changes; deleting the project's URLs first and storing the entries is one transaction.
namespace SitemapImport {

/// Files above this size are refused (the protocol allows 50 MB).
inline constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
/// Entries above this number are refused (the protocol allows 50,000 per file).
inline constexpr qint64 kMaxEntries = 1000000;

/// Reads the url entries of sitemap XML. Element names are compared without regard to letter case or
/// namespace; values are entity-decoded with blanks collapsed. A lastmod that is missing or empty takes
/// `defaultDateUtc`. A document type declaration is refused, so no entity is ever loaded from outside.
SitemapReadResult parse(QIODevice& input, DateSerial defaultDateUtc);

/// `parse` on a file.
SitemapReadResult readFile(const QString& path, DateSerial defaultDateUtc);

/// Days of a changefreq word (trimmed, any case): never 999, always and hourly 0, daily 1, weekly 7,
/// monthly 30, yearly 300; any other word and none 7.
qint16 frequencyDays(const QString& word);

/// A priority text read with "." or "," as decimal point and kept within 0 to 1; 0.5 when empty, 0 when
/// it is no number.
double parsePriority(const QString& text);

/// Stores the entries (after deleting the project's URL rows when `deleteFirst`) in one transaction;
/// false, with nothing changed, when the database refused it.
[[nodiscard]] bool store(qint32 projectId, const QList<SitemapEntry>& entries, bool deleteFirst);

/// The command: picks the file, asks (texts 175 to 178), reads it, stores it and reports (text 179).
[[nodiscard]] ImportOutcome run(qint32 projectId, ImportHost& host);

} // namespace SitemapImport
