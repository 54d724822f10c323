#pragma once
#include <QString>

class SafeFile;

namespace Gzip {

/// Compresses the whole source file into a gzip stream (one member) written to `target`, which is open
/// and is neither finished nor committed here. False when the source could not be read or a write failed.
[[nodiscard]] bool compressInto(const QString& sourcePath, SafeFile& target);

/// Compresses the whole source file into a gzip file at the target path. The target is replaced only
/// by a complete copy that is on the disk; on any failure the earlier target stays and the result is false.
[[nodiscard]] bool compressFile(const QString& sourcePath, const QString& targetPath);

} // namespace Gzip
