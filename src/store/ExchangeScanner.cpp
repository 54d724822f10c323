/*
 * Checks the structure of an exchange file streamed in 64 KiB chunks. A byte tokenizer splits each
 * chunk into tags and text, and its callbacks drive two readers. `check` reads the whole stream
 * once. It notes the root element and where each known section begins and ends, counts the
 * section's records, and reports each place through `found`; a decoder runs beside it to test for
 * UTF-8. `readRecords` later runs a fresh tokenizer over one section's byte range only and hands
 * each record's fields to `visit`. A tag split across two chunks is carried over, so chunk size
 * does not change the result.
 */
#include "store/ExchangeScanner.h"

#include <cstring>

#include <QIODevice>
#include <QStringDecoder>

namespace {

// Memory per run stays about one chunk plus a partial tag of at most `kMaxTagBytes`.
constexpr qint64 kChunkBytes = 64 * 1024;

// Only ASCII letters are folded; bytes from 128 on stay as they are, so UTF-8 sequences never
// change.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsAnyCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

/// Splits the bytes between two offsets of a stream into tags (the bytes between "<" and ">") and the text
/// between them. Each byte is looked at once: a "<" inside a tag makes the bytes before it text, and so
/// does a tag longer than `kMaxTagBytes`.
class Tokens
{
public:
    // Must be set: `scan` calls it without a check. One run of text may arrive in several calls,
    // split at chunk ends or at a rejected "<".
    std::function<void(QByteArrayView text)> onText;
    /// `start` is the offset of "<", `end` the offset after ">"; false stops the reading.
    std::function<bool(QByteArrayView inner, qint64 start, qint64 end)> onTag;
    // Optional; it sees each raw chunk before it is scanned.
    std::function<void(QByteArrayView chunk)> onChunk;

    // A negative `to` reads to the end of the stream. If the seek fails, nothing is reported.
    void run(QIODevice& device, qint64 from, qint64 to)
    {
        if (!device.seek(from))
            return;
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        qint64 position = from;
        while (to < 0 || position < to) {
            // For example, from 0 to 100000 asks for 65536 bytes, then 34464.
            const qint64 wanted = to < 0 ? kChunkBytes : std::min(kChunkBytes, to - position);
            const qint64 got = device.read(chunk.data(), wanted);
            if (got <= 0)
                break;
            if (onChunk)
                onChunk(QByteArrayView(chunk.constData(), got));
            if (!scan(QByteArrayView(chunk.constData(), got), position))
                return;
            position += got;
        }
        // A tag still open at the end of the range never closed, so its bytes are given back as
        // text. A run stopped by `onTag` returns before this point.
        if (m_inTag)
            flushTagAsText();
    }

private:
    // `position` is the stream offset of `bytes[0]`, so tag offsets passed on are absolute. The
    // tag state in members carries an unfinished tag into the next call.
    bool scan(QByteArrayView bytes, qint64 position)
    {
        const char* const data = bytes.data();
        const qsizetype size = bytes.size();
        qsizetype at = 0;
        while (at < size) {
            if (!m_inTag) {
                const void* found = std::memchr(data + at, '<', size_t(size - at));
                if (!found) {
                    onText(bytes.sliced(at));
                    return true;
                }
                const qsizetype open = static_cast<const char*>(found) - data;
                if (open > at)
                    onText(bytes.sliced(at, open - at));
                startTag(position + open);
                at = open + 1;
                continue;
            }
            qsizetype end = at;
            while (end < size && data[end] != '>' && data[end] != '<')
                ++end;
            m_tag.append(bytes.sliced(at, end - at));
            // The cap counts the bytes gathered across chunks. With 1025 bytes after "<" and no
            // ">", they all become text, and the scan goes on from `end`.
            if (m_tag.size() > ExchangeScanner::kMaxTagBytes) {
                flushTagAsText();
                at = end;
                continue;
            }
            // The chunk ended inside the tag; `m_tag` keeps the part read so far.
            if (end == size)
                return true;
            if (data[end] == '<') {
                // The "<" before was no tag.
                flushTagAsText();
                startTag(position + end);
                at = end + 1;
                continue;
            }
            m_inTag = false;
            // For "<RECORD>" at offset 10, `inner` is "RECORD", `start` 10 and `end` 18.
            if (!onTag(m_tag, m_tagStart, position + end + 1))
                return false;
            at = end + 1;
        }
        return true;
    }

    void startTag(qint64 start)
    {
        m_inTag = true;
        m_tagStart = start;
        m_tag.clear();
    }

    void flushTagAsText()
    {
        m_inTag = false;
        onText("<");
        onText(m_tag);
        m_tag.clear();
    }

    bool m_inTag = false;
    qint64 m_tagStart = 0;
    QByteArray m_tag;
};

// Matches only the exact form `table name="X"` in any case, with no other spaces or attributes.
// For "URLs", the tag `TABLE Name="urls"` has 12 + 4 + 1 = 17 bytes and matches.
bool isTableOpen(QByteArrayView inner, QByteArrayView name)
{
    static const QByteArrayView kStart("table name=\"");
    return inner.size() == kStart.size() + name.size() + 1
           && equalsAnyCase(inner.first(kStart.size()), kStart)
           && equalsAnyCase(inner.sliced(kStart.size(), name.size()), name) && inner.back() == '"';
}

} // namespace

ExchangeScanner::Check
ExchangeScanner::check(QIODevice& device, const QList<QByteArray>& sectionNames, const SectionFound& found)
{
    Check result;
    bool rootOpen = false;
    bool rootClosed = false;
    QList<bool> seen(sectionNames.size(), false);
    int section = -1;
    bool inRecord = false;
    SectionPlace place;
    // One stateful decoder spans all chunks, so a multibyte sequence split between two chunks does
    // not count as an error.
    QStringDecoder utf8(QStringDecoder::Utf8);

    Tokens tokens;
    tokens.onText = [](QByteArrayView) {};
    tokens.onChunk = [&utf8](QByteArrayView chunk) {
        // Decoded only to learn whether the whole stream is valid UTF-8.
        const QString decoded = utf8.decode(chunk);
        Q_UNUSED(decoded);
    };
    tokens.onTag = [&](QByteArrayView inner, qint64 start, qint64 end) {
        // The root tags are tested on every tag, inside sections too. A closing tag counts only
        // after an opening one.
        if (equalsAnyCase(inner, "QuarrimondelProject"))
            rootOpen = true;
        else if (rootOpen && equalsAnyCase(inner, "/QuarrimondelProject"))
            rootClosed = true;
        // Inside a section, only record tags and "</table>" matter. A table tag there does not
        // start a new section.
        if (section >= 0) {
            const bool tableEnd = equalsAnyCase(inner, "/table");
            // A "</table>" while a record is open stops the whole run with the problem.
            if (inRecord && tableEnd) {
                result.problem = "a record of table " + sectionNames.at(section) + " does not end";
                return false;
            }
            // Record tags match only in exactly this case. A record is counted when it closes.
            if (inRecord && inner == "/RECORD") {
                inRecord = false;
                ++place.records;
            } else if (!inRecord && inner == "RECORD") {
                inRecord = true;
            } else if (tableEnd) {
                // The range runs from the end of the opening tag to the start of "</table>", so it
                // holds just the section's content.
                place.end = start;
                found(section, place);
                section = -1;
            }
            return true;
        }
        // Only the first table of each name opens a section. A later one of the same name is not
        // inside a section, so its tags are passed over and its records not counted.
        for (int i = 0; i < sectionNames.size(); ++i) {
            if (!seen.at(i) && isTableOpen(inner, sectionNames.at(i))) {
                seen[i] = true;
                section = i;
                // `begin` is the offset after the opening tag's ">".
                place = SectionPlace{end, -1, 0};
                inRecord = false;
                break;
            }
        }
        return true;
    };
    tokens.run(device, 0, -1);

    // This is set even when a problem was found.
    result.validUtf8 = !utf8.hasError();
    // A record problem stopped the run early, so the root flags are incomplete and are not judged.
    if (!result.problem.isEmpty())
        return result;
    // The checks run in order, and the first failing one is reported. A file whose root closes
    // while a section is still open gets "table ... does not end".
    if (!rootOpen)
        result.problem = "no project element";
    else if (!rootClosed)
        result.problem = "the project element does not end";
    else if (section >= 0)
        result.problem = "table " + sectionNames.at(section) + " does not end";
    return result;
}

// `droppedFields` must point to a counter; it is incremented without a check.
void ExchangeScanner::readRecords(QIODevice& device,
                                  const SectionPlace& place,
                                  const RecordRead& visit,
                                  qint64* droppedFields)
{
    bool inRecord = false;
    bool fieldOpen = false;
    bool fieldTooLong = false;
    qsizetype recordBytes = 0;
    RawField field;
    QList<RawField> fields;

    const auto appendToField = [&](QByteArrayView bytes) {
        if (fieldTooLong)
            return;
        // Once a value would pass `kMaxFieldBytes`, its bytes are discarded and later text is
        // ignored until the field's closing tag. For example, 1 MiB minus 10 bytes plus a 20-byte
        // piece crosses the cap.
        if (field.value.size() + bytes.size() > kMaxFieldBytes) {
            fieldTooLong = true;
            field.value = QByteArray();
            return;
        }
        field.value.append(bytes);
    };

    Tokens tokens;
    tokens.onText = [&](QByteArrayView text) {
        if (fieldOpen)
            appendToField(text);
    };
    tokens.onTag = [&](QByteArrayView inner, qint64, qint64) {
        // Tags before the first "<RECORD>" or between records are ignored.
        if (!inRecord) {
            if (inner == "RECORD") {
                inRecord = true;
                fieldOpen = false;
                recordBytes = 0;
                fields.clear();
            }
            return true;
        }
        if (inner == "/RECORD") {
            // A field still open has no end: the record ends without it.
            inRecord = false;
            fieldOpen = false;
            visit(fields);
            return true;
        }
        // Any other tag while no field is open starts a field named by its raw inner bytes.
        if (!fieldOpen) {
            fieldOpen = true;
            fieldTooLong = false;
            field.name = inner.toByteArray();
            field.value.clear();
            return true;
        }
        // The closing tag must be "/" plus the same name, in any letter case.
        if (inner.size() == field.name.size() + 1 && inner.front() == '/'
            && equalsAnyCase(inner.sliced(1), field.name)) {
            fieldOpen = false;
            // The record cap is checked per field, so a later smaller field may still be kept. For
            // example, with 3.5 MiB kept, a field of 0.8 MiB is dropped and a following 0.2 MiB
            // field is kept.
            if (fieldTooLong || recordBytes + field.value.size() > kMaxRecordBytes) {
                ++*droppedFields;
                return true;
            }
            recordBytes += field.value.size();
            fields.append(field);
            return true;
        }
        // Tags inside a field that do not close it are put back into the value as text.
        appendToField("<");
        appendToField(inner);
        appendToField(">");
        return true;
    };
    // The range ends before "</table>", so the section's closing tag is never seen here.
    tokens.run(device, place.begin, place.end);
}
