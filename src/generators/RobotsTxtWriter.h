#pragma once
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "generators/WriteResult.h"

/// Writes a robots.txt for a project's site from its ban list: one "Disallow" rule for all robots per
/// ban entry under the main URL.
namespace RobotsTxtWriter {

/// What the head of the file names.
struct RobotsHead
{
    QString mainUrl;
    QString version;
    QDateTime now;
};

/// The rule path of a ban entry: its path and query from the host root when the entry begins with the
/// main URL (letter case ignored), kept as written; nothing for other entries and for entries holding
/// control characters.
std::optional<QString> rulePath(const QString& mainUrl, const QString& entry);

/// The whole text, each line ended by CR LF (the file writer adds one more line break).
QString text(const RobotsHead& head, const QStringList& banEntries);

/// Asks for the file (proposing "robots_new.txt" in the project folder), writes it and opens it for
/// review. Cancelling writes nothing (`NothingToWrite`); a file that was not written is not opened.
[[nodiscard]] WriteResult run(qint32 projectId);

} // namespace RobotsTxtWriter
