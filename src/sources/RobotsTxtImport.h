#pragma once
#include <QString>
#include <QStringList>

#include "sources/ImportHost.h"

/// How the robots.txt import was asked for.
struct RobotsTxtOptions
{
    /// Only write the project's copy "Robots.txt"; the ban list stays as it is.
    bool saveOnly = false;
    /// No input box for the address and no failure message (the new-site wizard).
    bool silent = false;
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
/// match literally when the ban list matches by regular expressions (`patternMatchMode` 2).
QString banEntry(const QString& robotsUrl, const QString& value, int patternMatchMode);

/// The import; the count is the number of Disallow values handed to the ban list.
[[nodiscard]] ImportOutcome run(qint32 projectId, const RobotsTxtOptions& options);

} // namespace RobotsTxtImport
