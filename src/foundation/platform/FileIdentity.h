#pragma once
#include <QString>

/// Whether two paths lead to one file, told by the system's facts about them (links followed), without
/// opening either.
namespace FileIdentity {

/// True when both paths exist and name the same file (hard links and links to it included).
bool same(const QString& a, const QString& b);

} // namespace FileIdentity
