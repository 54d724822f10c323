#include "foundation/Gzip.h"

#include <zlib.h>

#include <QFile>

#include "foundation/Log.h"
#include "foundation/SafeFile.h"

namespace {

constexpr qint64 kChunk = 64 * 1024;
// 15 window bits plus 16: a gzip wrapper instead of a zlib one.
constexpr int kGzipWindowBits = 15 + 16;

/// Feeds one input chunk (or the end) through the compressor into the output; false on a failure.
bool deflateInto(z_stream& stream, const QByteArray& input, int flush, SafeFile& output)
{
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    QByteArray buffer(kChunk, '\0');
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        const qsizetype produced = buffer.size() - qsizetype(stream.avail_out);
        if (!output.write(QByteArrayView(buffer).first(produced)))
            return false;
    } while (stream.avail_out == 0);
    return stream.avail_in == 0;
}

bool compress(QFile& source, SafeFile& target)
{
    z_stream stream{};
    // gzip's own default level: nearly the size of the best level at about half the time, which counts
    // when a million-URL sitemap is compressed part by part.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return false;
    bool ok = true;
    while (ok) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            ok = false;
            break;
        }
        const bool last = source.atEnd() || chunk.isEmpty();
        ok = deflateInto(stream, chunk, last ? Z_FINISH : Z_NO_FLUSH, target);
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
    return source.open(QIODevice::ReadOnly) && compress(source, target);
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
