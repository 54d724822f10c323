/*
 * Reads, writes and appends text files, and works on path strings, file names, size texts and
 * folder listings. Reading goes through decodeText, which keeps the UTF-8 reading when the bytes
 * decode without error and otherwise maps every byte through fromWindows1252. Writing encodes as
 * UTF-8. writeText hands the whole content to SafeFile::writeAll, while appendText and appendLine
 * open the file in append mode themselves. The path helpers accept "/" and "\" alike.
 */
#include "foundation/Files.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "foundation/NumberText.h"
#include "foundation/SafeFile.h"

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; unassigned codes map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// lastIndexOf gives -1 for a missing character, so the result is -1 only when neither separator
// occurs; for "a/b\c" the later one wins, giving 3.
qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// Append mode creates a missing file; a short write or a failed flush both give false.
bool appendBytes(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The buffered bytes reach the file only here; a full disk shows up in the flush.
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

QString Files::fromWindows1252(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    // Bytes below 0x80 and from 0xA0 up become the code point of the same value, so 0xE9 gives
    // U+00E9; only 0x80..0x9F index the table, at byte minus 0x80.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte < 0xA0 ? QChar(kCp1252High[byte - 0x80]) : QChar(char16_t(byte)));
    }
    return text;
}

QString Files::decodeText(const QByteArray& bytes)
{
    // With a stateless decoder, hasError covers the whole buffer, so a single invalid sequence
    // discards the UTF-8 reading and the whole buffer is read as Windows-1252; the two are never
    // mixed.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return Files::fromWindows1252(bytes);
}

QByteArray Files::encodeText(const QString& text)
{
    return text.toUtf8();
}

QString Files::readAll(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Files::decodeText(file.readAll());
}

bool Files::writeText(const QString& path, const QString& text)
{
    // CR LF is added before encoding, and an empty path is refused before SafeFile is reached.
    return !path.isEmpty() && SafeFile::writeAll(path, Files::encodeText(text + QStringLiteral("\r\n")));
}

bool Files::appendText(const QString& path, const QString& text)
{
    return appendBytes(path, Files::encodeText(text));
}

bool Files::appendLine(const QString& path, const QString& text)
{
    return Files::appendText(path, text + QStringLiteral("\r\n"));
}

QString Files::safeName(const QString& text)
{
    static const QString kUnsafe = QStringLiteral("\\:;%*?\"'^!&<>|\u00A6/");
    QString name = text.trimmed();
    for (QChar& c : name) {
        if (kUnsafe.contains(c))
            c = QLatin1Char('_');
    }
    // A single replace pass turns "___" into "__", so it repeats until no pair is left; "a:?b"
    // becomes "a__b" and then "a_b".
    while (name.contains(QStringLiteral("__")))
        name.replace(QStringLiteral("__"), QStringLiteral("_"));
    return name;
}

QString Files::pathPart(const QString& path)
{
    const qsizetype at = lastSeparator(path);
    return at < 0 ? path : path.left(at);
}

QString Files::namePart(const QString& path)
{
    const qsizetype at = lastSeparator(path);
    return at < 0 ? path : path.mid(at + 1);
}

QString Files::extension(const QString& path)
{
    // Takes the last point anywhere in the path: "archive.tar.gz" gives "gz", and "a.b/c" gives
    // "b/c".
    const qsizetype at = path.lastIndexOf(QLatin1Char('.'));
    return at < 0 ? QString() : path.mid(at + 1);
}

bool Files::exists(const QString& path)
{
    if (path.isEmpty())
        return false;
    // QFileInfo::exists follows symbolic links; a dangling link still names an existing entry.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString Files::resolveRelative(const QString& path, const QString& baseFolder)
{
    QString rest = path.trimmed();
    QString base = baseFolder.trimmed();
    if (!base.isEmpty() && isSeparator(base.back()))
        base.chop(1);

    // Only the second character is checked, so "C:" and "x:y" alike count as drive paths; absolute
    // paths return trimmed, with their backslashes kept.
    const bool driveOrNetwork =
        (rest.size() > 1 && rest.at(1) == QLatin1Char(':')) || rest.startsWith(QStringLiteral("\\\\"));
    if (driveOrNetwork || rest.startsWith(QLatin1Char('/')))
        return rest;

    // Each leading "../" or "..\" drops the last part of the base: base "/a/b/c" and "../../x"
    // give "/a/x"; once the base has no separator left, it stays as it is.
    while (rest.size() >= 3 && rest.startsWith(QStringLiteral("..")) && isSeparator(rest.at(2))) {
        rest.remove(0, 3);
        const qsizetype at = lastSeparator(base);
        if (at >= 0)
            base.truncate(at);
    }
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return base + QLatin1Char('/') + rest;
}

QString Files::formatSize(double bytes)
{
    const auto withOneDecimal = [](double value, const char* unit) {
        QString text = QString::number(value, 'f', 1);
        text.replace(QLatin1Char('.'), NumberText::decimalSeparator());
        return text + QLatin1String(unit);
    };
    // 1000 exactly stays in bytes; 1001 gives 1001/1024 = 0.98, shown as "1.0 kB"; 2,000,000 gives
    // 1953.1 kB, which is above 1000, so it becomes 1.907 and "1.9 MB".
    if (bytes > 1000) {
        const double kilo = bytes / 1024;
        if (kilo > 1000)
            return withOneDecimal(kilo / 1024, " MB");
        return withOneDecimal(kilo, " kB");
    }
    // Rounding first means 999.6 is shown as "1000 Byte".
    return QString::number(std::round(bytes), 'f', 0) + QStringLiteral(" Byte");
}

KeyedList Files::listFolder(const QString& folder, const QString& pattern, const QString& exclusionList)
{
    KeyedList files;
    if (folder.isEmpty())
        return files;
    // On Windows "*.*" also matched names without a point.
    const QString filter = pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern;
    // Without QDir::Hidden and QDir::System: no dot files, no sockets or devices. Name filters ignore case.
    QStringList names = QDir(folder).entryList({filter}, QDir::Files);
    names.sort(Qt::CaseInsensitive);
    // Commas around both the list and the name match whole entries only: with "a.txt,b.txt",
    // "a.tx" is kept, and with "a.txt, b.txt" the space makes " b.txt" the entry, so "b.txt" is
    // kept too.
    const QString excluded = QLatin1Char(',') + exclusionList + QLatin1Char(',');
    for (const QString& name : names) {
        if (!excluded.contains(QLatin1Char(',') + name + QLatin1Char(','), Qt::CaseSensitive))
            files.add(name, name);
    }
    return files;
}
