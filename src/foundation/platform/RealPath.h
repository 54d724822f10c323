#pragma once
#include <optional>

#include <QString>

#include "foundation/platform/FileIdentity.h"

/// Paths as the system follows them when it opens a file.
namespace RealPath {

/// The absolute path (relative ones against the working folder) walked step by step as the system walks
/// it: each existing link is replaced by its destination, and a ".." step leads to the parent of the
/// folder reached so far, that is of a link's destination, not of the link's name. From the first step
/// that does not exist the rest is taken as written. Empty for an empty path or a chain of more than 40
/// links (a loop).
QString resolve(const QString& path);

/// `resolve(folder + "/" + name)` for a folder that `resolve` gave, with one look at the name alone unless
/// it is a link, a "." or ".." step or more than one step, which take the whole walk. For many names in
/// one folder. `identity`, when given, gets the identity of the file the result names (none when nothing
/// is there), from that same look where it can.
QString resolveIn(const QString& resolvedFolder,
                  const QString& name,
                  std::optional<FileIdentity::Id>* identity = nullptr);

} // namespace RealPath
