#pragma once
#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "store/ExchangeScanner.h"

class QIODevice;

/// The project exchange file, without any database or file access: typed values, the lines that the
/// export writes, and the reader that takes a whole file apart and checks it before anything is imported.
///
/// Layout: an XML declaration, four comment lines, the root element "QuarrimondelProject" with one
/// "TABLE" element per table (Name="Projects", "URLBan", "ParamDrop", "ParamRemove", "URLS"), one
/// "RECORD" element per row, one element per field whose text is a typed value: "S:" text, "N:" number,
/// "B:" 1 or 0, "D:" date-time "yyyy-MM-ddTHH:mm:ss+00:00". Names and values are escaped for XML, every
/// character below 32 or from 127 on as a character reference (DEL and the C1 controls included, so that
/// every text comes back as it was), so a file is plain ASCII.

/// How a column's values are written.
enum class ExchangeKind
{
    Text,
    Number,
    YesNo,
    Date,
};

namespace ExchangeFile {

/// The kind of a column by its name (the program's Yes/No and date columns) or else by its declared
/// SQLite type: integer and real types are numbers, anything else text.
ExchangeKind columnKind(const QString& column, const QString& declaredType);

/// A number as the file writes it: up to 10 decimals, trailing zeros and point removed, point as decimal
/// separator, sign kept ("0.5", "-1404", "100").
QString numberText(double value);

/// The typed value of a stored value ("S:Shop", "N:0.5", "B:1", "D:2007-12-28T14:05:09+00:00"); empty
/// when the value is Null, its text is empty, or it cannot be written as its kind.
QString typedValue(const QVariant& value, ExchangeKind kind);

/// The value a decoded typed value stands for: a text (S), a double (N, D: the written date and time
/// moved to UTC by the written offset) or a bool (B: only "1" is true); an invalid value for an unknown
/// type, a value of two characters or fewer, or a number or date that cannot be read.
QVariant readTypedValue(const QString& typedValue);

/// The value to store into a column of the kind: numbers for number, Yes/No (-1/0) and date columns,
/// texts for text columns; an invalid value when the column cannot take it.
QVariant columnValue(const QVariant& value, ExchangeKind kind);

/// The escaping undone in one pass: "&#n;" (decimal) and "&lt;", "&gt;", "&quot;", "&apos;", "&amp;";
/// a decoded character never starts another reference.
QString decode(const QString& text);

/// "      <Name>typed value</Name>", name and value escaped.
QString fieldLine(const QString& name, const QString& typedValue);

/// One record element: its field lines between "    <RECORD>" and "    </RECORD>" (an empty line when
/// there are none).
QString record(const QStringList& fieldLines);

} // namespace ExchangeFile

/// What the header lines say about the export.
struct ExchangeStamp
{
    QDateTime when;
    QString computerName;
    QString userName;
};

namespace ExchangeFile {

/// The declaration, the four comment lines and the opening root tag, each line ended by CR LF; scope 1
/// complete project, 2 settings and filters, 3 filters only. The names stand in the comments as
/// `WebEscape::xmlCommentText` gives them, so that any name leaves the file well-formed.
QString header(const QString& projectName, const QString& versionText, const ExchangeStamp& stamp, int scope);

/// The closing root tag and the end comment, each line ended by CR LF.
QString footer();

} // namespace ExchangeFile

class ExchangeContent;

namespace ExchangeFile {

/// The largest exchange file that is read (2 GiB); a larger one is refused before it is read.
inline constexpr qint64 kMaxFileBytes = qint64(2048) * 1024 * 1024;

/// Checks the file at `path` in one streamed pass (see `ExchangeScanner`): the sections "Projects",
/// "URLBan", "ParamDrop", "ParamRemove" and "URLs" (the first of each name), texts in UTF-8, or Windows-1252
/// when the file is no valid UTF-8. Memory stays bounded whatever the file's size; records are read from
/// the file again when they are visited.
ExchangeContent read(const QString& path);

/// The same for bytes held in memory.
ExchangeContent parse(const QByteArray& bytes);

} // namespace ExchangeFile

/// One record as read: its fields in file order, names and typed values decoded.
struct ExchangeRecord
{
    QList<QPair<QString, QString>> fields;
};

/// A file as checked. Nothing of it is held but where its sections lie; a record is read and decoded only
/// when it is visited.
class ExchangeContent
{
public:
    /// Set, with a reason for the log, when the file is not a complete exchange file: it cannot be read or
    /// is too large, no root element or no end of it, a table or a record that never ends.
    bool isBroken() const { return !m_problem.isEmpty(); }

    QString problem() const { return m_problem; }

    /// True when the file was refused for its size (over `ExchangeFile::kMaxFileBytes`).
    bool isTooLarge() const { return m_tooLarge; }

    /// True when the file was refused unread because it is a file of the open database
    /// (`Connections::holds`).
    bool belongsToOpenDatabase() const { return m_openDatabase; }

    /// True when the file holds none of the table sections.
    bool isEmpty() const { return m_sections.isEmpty(); }

    bool hasSection(const QString& name) const { return m_sections.contains(name.toLower()); }

    qsizetype recordCount(const QString& name) const
    {
        return qsizetype(m_sections.value(name.toLower()).records);
    }

    /// Calls `visit` with each record of the section in file order (none for a missing section).
    void forEachRecord(const QString& name, const std::function<void(const ExchangeRecord&)>& visit) const;

    /// The fields left out of the visited records for their size (over 1 MiB, or past 4 MiB in a record).
    qint64 droppedFields() const { return m_droppedFields; }

private:
    friend ExchangeContent ExchangeFile::read(const QString& path);
    friend ExchangeContent ExchangeFile::parse(const QByteArray& bytes);

    /// Checks the stream and notes where its sections lie.
    void check(QIODevice& device);

    QString m_path;
    QByteArray m_bytes;
    bool m_utf8 = true;
    bool m_tooLarge = false;
    bool m_openDatabase = false;
    QString m_problem;
    /// Under the section name in lower case ("urls", "urlban", ...).
    QMap<QString, ExchangeScanner::SectionPlace> m_sections;
    mutable qint64 m_droppedFields = 0;
};
