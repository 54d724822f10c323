#include "foundation/Gzip.h"

#include <zlib.h>

#include <QFile>

#include "foundation/Log.h"
#include "foundation/SafeFile.h"

namespace {

constexpr qint64 kChunk = 64 * 1024;
// 15 window bits plus 16: a gzip wrapper instead of a zlib one.
constexpr int kGzipWindowBits = 15 + 16;

/// Feeds one input chunk (or the end) through the compressor into the output, by way of `buffer`;
/// false on a failure.
bool deflateInto(z_stream& stream, QByteArrayView input, int flush, QByteArray& buffer, SafeFile& output)
{
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = uInt(input.size());
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        const qsizetype produced = buffer.size() - qsizetype(stream.avail_out);
        if (produced > 0 && !output.write(QByteArrayView(buffer).first(produced)))
            return false;
    } while (stream.avail_out == 0);
    return stream.avail_in == 0;
}

bool compress(QFile& source, SafeFile& target)
{
    z_stream stream{};
    // The settings of "gzip -6": level 6, 32 KB window, memory level 8. Nearly the size of the best level
    // at about half the time, which counts when a million-URL sitemap is compressed part by part.
    if (deflateInit2(&stream, 6, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Both buffers serve the whole file.
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(kChunk, Qt::Uninitialized);
    bool ok = true;
    while (ok) {
        const qint64 read = source.read(input.data(), kChunk);
        if (read < 0) {
            ok = false;
            break;
        }
        const bool last = read == 0 || source.atEnd();
        ok = deflateInto(
            stream, QByteArrayView(input).first(read), last ? Z_FINISH : Z_NO_FLUSH, output, target);
        if (last)
            break;
    }
    deflateEnd(&stream);
    return ok;
}

} // namespace

bool Gzip::compressInto(const QString& sourcePath, SafeFile& target)
{
    QFile source(sourcePath);
    return source.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && compress(source, target);
}

bool Gzip::compressFile(const QString& sourcePath, const QString& targetPath)
{
    SafeFile target(targetPath);
    const bool ok = target.open() && Gzip::compressInto(sourcePath, target) && target.commit();
    if (!ok)
        Log::write(QStringLiteral("Gzip_CompressFile"),
                   QStringLiteral("Failed: ") + sourcePath
                       + (target.errorString().isEmpty()
                              ? QString()
                              : QStringLiteral(" (") + target.errorString() + QLatin1Char(')')),
                   2);
    return ok;
}
