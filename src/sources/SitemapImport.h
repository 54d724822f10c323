#pragma once
#include <functional>

#include <QString>

#include "foundation/DateSerial.h"
#include "foundation/Result.h"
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

/// What reading a sitemap file gave. Reading stops at the first fault in the file; the entries before
/// it have been handed on.
struct SitemapReadResult
{
    /// url entries handed on.
    qint64 entries = 0;
    /// url entries without a loc, or with a loc that is not an http or https address.
    qint64 skipped = 0;
    /// url entries whose loc holds a control character (NUL, line breaks...).
    qint64 refused = 0;
    /// Where and why reading stopped early ("line N, column M: ..."); empty when the file was read to
    /// its end.
    QString fault;
    /// Why the file could not be read at all (cannot be opened, too large); then nothing was handed on.
    QString error;
};

/// The sitemap-file import: reads a Sitemaps 0.9 urlset file and stores each url entry as a URL of the
/// project ("[SITEMAP]"), without the project's filter rules. The file is read once to count its entries
/// before anything changes, then again to store them; deleting the project's URLs first and storing the
/// entries is one transaction. Memory stays bounded whatever the file holds: the reader takes the file in
/// blocks and refuses any single piece of markup or text above `kMaxPieceBytes` and nesting deeper than
/// `kMaxDepth`, so the reader holds about `kMaxPieceBytes` of input at most (a few MB in all).
namespace SitemapImport {

/// Files above this size are refused (the protocol allows 50 MB).
inline constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
/// Entries above this number are refused (the protocol allows 50,000 per file).
inline constexpr qint64 kMaxEntries = 1000000;

/// Elements nested deeper than this end the reading (a sitemap needs three levels, extensions a few more).
inline constexpr int kMaxDepth = 32;
/// A tag, text, comment or other piece of markup longer than this ends the reading.
inline constexpr qint64 kMaxPieceBytes = 1024 * 1024;

using EntrySink = std::function<void(const SitemapEntry& entry)>;

/// Reads the url entries of sitemap XML and hands each to `onEntry` in file order. Element names are
/// compared without regard to letter case or namespace; values are entity-decoded with blanks collapsed.
/// A lastmod that is missing or empty takes `defaultDateUtc`. A document type declaration is a fault, so
/// no entity is ever loaded from outside. At a fault (markup that is not well-formed, a file that ends
/// inside an element, too deep, too long) reading stops; what was handed on before stays handed on.
SitemapReadResult parse(QIODevice& input, DateSerial defaultDateUtc, const EntrySink& onEntry);

/// `parse` on a file.
SitemapReadResult readFile(const QString& path, DateSerial defaultDateUtc, const EntrySink& onEntry);

/// Days of a changefreq word (trimmed, any case): never 999, always and hourly 0, daily 1, weekly 7,
/// monthly 30, yearly 300; any other word and none 7.
qint16 frequencyDays(const QString& word);

/// A priority text read with "." or "," as decimal point and kept within 0 to 1; 0.5 when empty, 0 when
/// it is no number.
double parsePriority(const QString& text);

/// Reads the file again and stores its entries (after deleting the project's URL rows when
/// `deleteFirst`) in one transaction; what was read, or an error when the database refused it. Nothing
/// changes when the database refused, or the file now cannot be read or holds no entry.
[[nodiscard]] Result<SitemapReadResult>
store(qint32 projectId, const QString& path, DateSerial defaultDateUtc, bool deleteFirst);

/// The command: picks the file, asks (texts 175 to 178), reads it, stores it and reports (text 179 and
/// what was left out).
[[nodiscard]] ImportOutcome run(qint32 projectId, ImportHost& host);

} // namespace SitemapImport
