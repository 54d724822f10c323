#pragma once
#include <optional>

#include <QString>
#include <QtGlobal>

/// Whether two paths lead to one file, told by the system's facts about them (links followed), without
/// opening either.
namespace FileIdentity {

/// What tells one file from every other while it exists: its device and its number there.
struct Id
{
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const Id&) const = default;
};

/// The identity of the file the path leads to; none when the path is empty or leads to nothing.
std::optional<Id> of(const QString& path);

/// What stands at a path itself, a link not followed.
struct Entry
{
    /// The link's own identity when `link`.
    Id id;
    bool link = false;
};

/// What stands at the path; none when the path is empty or nothing is there.
std::optional<Entry> entry(const QString& path);

/// True when both paths exist and name the same file (hard links and links to it included).
bool same(const QString& a, const QString& b);

} // namespace FileIdentity
