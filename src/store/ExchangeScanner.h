#pragma once
#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class QIODevice;

/// Reads the structure of a project exchange file from a stream in one pass, in time linear in its size and
/// memory bounded by the caps below: the root element, the table sections, their records and the fields of
/// a record. Table and field tags match in any letter case, record tags only as "<RECORD>" and
/// "</RECORD>"; a field whose closing tag is missing ends its record. Nothing is decoded here: names and
/// values are the raw bytes between the tags.
class ExchangeScanner
{
public:
    /// The longest tag read as one; a longer run after "<" is text.
    static constexpr qsizetype kMaxTagBytes = 1024;
    /// The longest field value kept; a longer field is dropped (and counted).
    static constexpr qsizetype kMaxFieldBytes = 1024 * 1024;
    /// The most bytes of field values a record keeps; fields beyond are dropped (and counted).
    static constexpr qsizetype kMaxRecordBytes = 4 * 1024 * 1024;

    /// One field as it stands in the file.
    struct RawField
    {
        QByteArray name;
        QByteArray value;
    };

    /// Where a table section lies: from the end of its opening tag to the start of its closing tag.
    struct SectionPlace
    {
        qint64 begin = -1;
        qint64 end = -1;
        qint64 records = 0;
    };

    /// Called with each known section's name (as listed in `sectionNames`) when its closing tag is read.
    using SectionFound = std::function<void(int section, const SectionPlace& place)>;
    /// Called with the fields of each record of the section being read.
    using RecordRead = std::function<void(const QList<RawField>& fields)>;

    /// Checks a whole stream: the root element, each known section (the first of each name) and that every
    /// record ends inside its section. `problem` is empty for a complete file.
    struct Check
    {
        QByteArray problem;
        bool validUtf8 = true;
    };

    static Check check(QIODevice& device, const QList<QByteArray>& sectionNames, const SectionFound& found);

    /// Reads the records between two offsets of the stream (a section's `begin` and `end`); the fields
    /// dropped for their size are added to `droppedFields`.
    static void
    readRecords(QIODevice& device, const SectionPlace& place, const RecordRead& visit, qint64* droppedFields);
};
