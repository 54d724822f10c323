#pragma once
#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "foundation/TextList.h"
#include "sources/ImportHost.h"

class QIODevice;

/// The project's rules that a URL from a server log must pass.
struct LogImportRules
{
    /// The site root: paths are resolved against it and every URL must lie inside it.
    QString mainUrl;
    /// The crawl extension list only (comma-separated).
    QString extensionList;
    bool caseSensitive = false;
    TextList banList;
    TextList dropList;
    TextList removeList;
    int patternMatchMode = 0;
};

/// Counts of one log run.
struct LogReadResult
{
    qint64 lines = 0;
    qint64 bytes = 0;
    /// URLs handed to the store or the queue (the same URL on many lines counts each time).
    qint64 urls = 0;
    /// Lines longer than `kMaxLineBytes`, skipped whole.
    qint64 longLines = 0;
    /// Accepted URLs refused because they hold control characters (NUL included).
    qint64 refused = 0;
    /// Why the file could not be read; empty when it was read to its end.
    QString error;
    bool failedToStore = false;
};

/// The server-log import: picks out every request path and absolute address in the lines of any access
/// log and turns those that pass the project's rules into URLs ("[LOG FILE]"), stored or queued. Crawling
/// is paused while it runs.
namespace ServerLogImport {

/// Lines longer than this are skipped and counted.
inline constexpr qint64 kMaxLineBytes = 1024 * 1024;

/// The tokens of one line that are taken as candidates, in line order. A candidate begins at "/" or at
/// "http://" (any case) and runs to the next blank, quote, apostrophe, tab, CR or LF; it is taken when it
/// stands at the start of what is left of the line or after such a separator. Each taken or refused
/// candidate is cut out with the separator after it, so what follows is judged by what stood before
/// the cut. "/1.0" and empty tokens are never taken.
QStringList lineTokens(const QString& line);

/// The URL a token becomes under the rules, or empty when a rule drops it: resolved against the main
/// URL, fragment cut, extension checked, entities decoded, ban list, drop and removal lists, trailing "/"
/// removed (not from the main URL itself), inside the main URL.
QString acceptedUrl(const QString& token, const LogImportRules& rules);

/// Reads the log line by line (lines end at CR, LF or CR LF; memory does not grow with the file) and
/// hands each accepted URL to `onUrl` (a URL holding control characters is refused, logged and counted
/// instead); `onLines` after every `kProgressLines` lines and at the end.
LogReadResult read(QIODevice& input,
                   const LogImportRules& rules,
                   const std::function<void(const QString& url)>& onUrl,
                   const std::function<void(const LogReadResult& soFar)>& onLines);

/// Lines between two progress calls.
inline constexpr qint64 kProgressLines = 2000;

/// Imports the log file into the project with crawling paused (and switched on again afterwards when it
/// was on, on every path); shows the failure to open, or the notice of the end (texts 127 to 132).
[[nodiscard]] ImportOutcome
importFile(qint32 projectId, const QString& path, ImportMode mode, ImportHost& host);

/// The command: picks the file, refuses a file of the open database before anything is asked about it,
/// asks for the mode, then `importFile`.
[[nodiscard]] ImportOutcome run(qint32 projectId, ImportHost& host);

} // namespace ServerLogImport
