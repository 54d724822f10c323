#pragma once
#include <QString>
#include <QStringList>

#include "foundation/Result.h"
#include "sources/ImportHost.h"

/// How the robots.txt import was asked for.
struct RobotsTxtOptions
{
    /// Only write the project's copy "Robots.txt"; the ban list stays as it is.
    bool saveOnly = false;
    /// No input box for the address and no failure message (the new-site wizard).
    bool silent = false;
};

/// What filling the ban list from one robots.txt gave.
struct BanListFill
{
    /// Disallow values handed to the ban list (those it held already included).
    qint64 handed = 0;
    /// Disallow values refused because they hold control characters.
    qint64 refused = 0;
};

/// The robots.txt import: fetches the robots.txt at the root of the project's host, keeps a copy in the
/// project folder and turns the paths it forbids to all robots or to Googlebot into ban-list entries.
namespace RobotsTxtImport {

/// One line's key and value; both empty for a comment, a blank line or a line without directive. Tabs
/// count as blanks; "#" starts a comment; blanks around key and value are dropped.
struct Line
{
    QString key;
    QString value;
};

Line parseLine(const QString& line);

/// The Disallow values (trimmed, empty ones left out) of the groups that apply to us, in file order. A
/// group is a run of User-agent lines and the rules after it; it applies when one of its agents is "*" or
/// "Googlebot" (any case). Lines end at CR, LF or CR LF.
QStringList disallowedPaths(const QString& body);

/// "/robots.txt" at the root of the main URL's host.
QString robotsAddress(const QString& mainUrl);

/// The ban entry of a Disallow value: the value resolved against the robots.txt address; escaped to
/// match literally when the ban list matches by regular expressions (`patternMatchMode` 2). Empty when
/// the address would hold control characters.
QString banEntry(const QString& robotsUrl, const QString& value, int patternMatchMode);

/// Adds to the project's ban list, in one transaction, the entries it does not hold yet (compared as the
/// list compares, letters A to Z in any case; repeats within `entries` count once). The list is read once,
/// so the work grows with the number of entries only. The number added, or the database's error (then
/// nothing was added).
[[nodiscard]] Result<qint64> addBanEntries(qint32 projectId, const QStringList& entries);

/// Turns the Disallow values of a robots.txt body that apply to us into ban entries of the project,
/// resolved against `robotsUrl`; reports progress through `host` for a long file before the one
/// transaction of `addBanEntries`.
[[nodiscard]] Result<BanListFill>
fillBanList(qint32 projectId, const QString& robotsUrl, const QString& body, ImportHost& host);

/// The import, showing the progress of a long file through `host`; the count is the number of Disallow
/// values handed to the ban list. Entries holding control characters are refused, counted in the log and,
/// unless silent, in a message.
[[nodiscard]] ImportOutcome run(qint32 projectId, const RobotsTxtOptions& options, ImportHost& host);

/// `run` without a progress window.
[[nodiscard]] ImportOutcome run(qint32 projectId, const RobotsTxtOptions& options);

} // namespace RobotsTxtImport
