/*
 * Helpers shared by the generator tests: a row source fed from a list that can fail part way,
 * builders for URL rows, and small utilities that read, write, unzip and list files.
 */
#include "GeneratorsTestSupport.h"

#include <zlib.h>

#include <QDir>
#include <QFile>

ListRowSource::ListRowSource(QList<UrlRow> rows, qsizetype failAfter)
    : m_rows(std::move(rows))
    , m_failAfter(failAfter)
{
}

bool ListRowSource::next(UrlRow& row)
{
    // The failure check comes before the end check, so a failAfter equal to the row count still
    // fails instead of ending. The position does not advance, so later calls keep failing.
    if (m_failAfter >= 0 && m_position == m_failAfter) {
        m_error = QStringLiteral("disk I/O error");
        return false;
    }
    if (m_position == m_rows.size())
        return false;
    row = m_rows.at(m_position++);
    return true;
}

UrlRow makeRow(const QString& url, const QVariant& date, const QVariant& frequency, const QVariant& priority)
{
    // Ids keep counting across every row built in the test process, starting at 1.
    static qint64 nextId = 1;
    UrlRow row;
    row.UrlId = nextId++;
    // A null url gives a Null FullURL, while an empty but non-null one stays an empty string.
    row.FullURL = url.isNull() ? QVariant() : QVariant(url);
    row.DateLastChange = date;
    row.Frequency = frequency;
    row.Priority = priority;
    return row;
}

QList<UrlRow> numberedRows(int count)
{
    QList<UrlRow> rows;
    for (int n = 1; n <= count; ++n)
        rows.append(makeRow(QStringLiteral("http://www.example.com/page%1.html").arg(n)));
    return rows;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray gunzipFile(const QString& path)
{
    const QByteArray packed = readFile(path);
    z_stream stream{};
    // Passing 16 + MAX_WBITS makes zlib expect a gzip wrapper.
    if (packed.isEmpty() || inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    QByteArray out;
    char chunk[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof(chunk) - stream.avail_out));
    }
    // Truncated data ends the loop with an error, and trailing bytes after the stream leave input
    // unread. Either way the result is empty.
    const bool complete = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return complete ? out : QByteArray();
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

int countOf(const QByteArray& haystack, const QByteArray& needle)
{
    return int(haystack.count(needle));
}
