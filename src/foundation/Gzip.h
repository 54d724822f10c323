#pragma once
#include <QString>

namespace Gzip {

/// Compresses the whole source file into a gzip file (one member) at the target path, replacing it.
/// The target appears only complete: on any failure it is removed and the result is false.
bool compressFile(const QString& sourcePath, const QString& targetPath);

} // namespace Gzip
