/*
 * Reads and writes the text exchange file of a project export: a header of comment lines, records
 * with one element per field, and a footer, all with CR LF line ends. Each field value carries a
 * one-letter type prefix (S text, N number, D date, B yes/no), chosen from the column's name or
 * declared type. Reading turns the prefix back into a value for the column. A file or byte array
 * is first checked whole by ExchangeScanner, which records where each known section lies.
 * forEachRecord later reads one section again from that place, decoding names and values as UTF-8
 * or Windows-1252 and then their character references; a problem found by the check leaves no
 * sections to read.
 */
#include "store/ExchangeFile.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include "foundation/DateText.h"
#include "foundation/Files.h"
#include "foundation/WebEscape.h"
#include "store/Connections.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isOneOf(const QString& column, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

/// The text as a number in the file's form (point as separator, optional sign); nothing else counts.
std::optional<double> readNumber(const QString& text)
{
    // The C locale without group separators reads "1.5" and "-2" but not "1,000" or "1,5".
    // Surrounding spaces are trimmed, and a non-finite result counts as no number.
    static const QLocale kFileLocale = [] {
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        return locale;
    }();
    bool ok = false;
    const double value = kFileLocale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// A stored value as a number: numbers as they are, texts when they read as one.
std::optional<double> numberOf(const QVariant& value)
{
    // Integer and floating types convert directly. Any other type, a bool among them, goes through
    // its text, so a bool gives no number here ("true" does not read as one).
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return readNumber(value.toString());
    }
}

/// A numeric reference "&#digits;" at `at`: the characters it stands for and its length, or nothing.
std::optional<std::pair<QString, qsizetype>> numericReference(const QString& text, qsizetype at)
{
    // at is the '&' of "&#"; up to ten digits may follow, and a ';' must end them. "&#65;" gives
    // "A" with length 5, while "&#;", eleven digits or a missing ';' give nothing.
    qsizetype end = at + 2;
    while (end < text.size() && text.at(end).isDigit() && end - at < 12)
        ++end;
    if (end == at + 2 || end >= text.size() || text.at(end) != QLatin1Char(';'))
        return std::nullopt;
    const qulonglong code = text.mid(at + 2, end - at - 2).toULongLong();
    // A reference above the last Unicode code point is left as written.
    if (code > 0x10FFFF)
        return std::nullopt;
    // Codes up to 0xFFFF are UTF-16 units, so a pair written as two references joins up again.
    const char32_t codePoint = char32_t(code);
    const QString decoded =
        code <= 0xFFFF ? QString(QChar(char16_t(code))) : QString::fromUcs4(&codePoint, 1);
    return std::make_pair(decoded, end - at + 1);
}

} // namespace

namespace {

const QList<QByteArray> kSectionNames = {"Projects", "URLBan", "ParamDrop", "ParamRemove", "URLs"};

} // namespace

void ExchangeContent::check(QIODevice& device)
{
    const ExchangeScanner::Check checked = ExchangeScanner::check(
        device, kSectionNames, [this](int section, const ExchangeScanner::SectionPlace& place) {
            // Keys are lower case, so section lookups ignore case.
            m_sections.insert(QString::fromLatin1(kSectionNames.at(section)).toLower(), place);
        });
    m_problem = QString::fromLatin1(checked.problem);
    m_utf8 = checked.validUtf8;
    // Any problem drops every section found, so forEachRecord reads nothing from a faulty file.
    if (!m_problem.isEmpty())
        m_sections.clear();
}

ExchangeContent ExchangeFile::read(const QString& path)
{
    ExchangeContent content;
    content.m_path = path;
    // The path is first put to Connections::readRefusal; when that makes the content broken,
    // m_openDatabase is set and the file is not opened.
    content.m_problem = Connections::readRefusal(path);
    if (content.isBroken()) {
        content.m_openDatabase = true;
        return content;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        content.m_problem = QStringLiteral("the file cannot be read: ") + file.errorString();
        return content;
    }
    // Only the size is checked here and the bytes are not kept; forEachRecord opens the file again
    // from m_path.
    if (file.size() > ExchangeFile::kMaxFileBytes) {
        content.m_tooLarge = true;
        content.m_problem =
            QStringLiteral("the file is larger than %1 bytes").arg(ExchangeFile::kMaxFileBytes);
        return content;
    }
    content.check(file);
    return content;
}

ExchangeContent ExchangeFile::parse(const QByteArray& bytes)
{
    ExchangeContent content;
    // The bytes are kept in the content; with no path set, forEachRecord reads from a copy of
    // them.
    content.m_bytes = bytes;
    QBuffer buffer(&content.m_bytes);
    buffer.open(QIODevice::ReadOnly);
    content.check(buffer);
    return content;
}

ExchangeKind ExchangeFile::columnKind(const QString& column, const QString& declaredType)
{
    // Column names decide first, whatever the declared type. Then come substrings of the type in
    // upper case: "BOOLEAN" is yes/no, "DATETIME" a date, "INTEGER", "FLOAT" or "DECIMAL" a
    // number, and anything else, such as "VARCHAR", text.
    if (isOneOf(column, {"CaseSensitive", "RemoveSlash", "SimpleAutomation", "Manual", "Crawl", "Include"}))
        return ExchangeKind::YesNo;
    if (isOneOf(column,
                {"DateLastChange",
                 "CurrentDate",
                 "DateLastCrawl",
                 "DateAdded",
                 "DateCrawled",
                 "DateAborted",
                 "DateLastStart"}))
        return ExchangeKind::Date;
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("BOOL")))
        return ExchangeKind::YesNo;
    if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")))
        return ExchangeKind::Date;
    for (const char* numeric : {"INT", "REAL", "FLOA", "DOUB", "NUM", "DEC"}) {
        if (type.contains(QLatin1String(numeric)))
            return ExchangeKind::Number;
    }
    return ExchangeKind::Text;
}

QString ExchangeFile::numberText(double value)
{
    // The number is written with ten decimals, then trailing zeros and a bare point are cut: 2.5
    // gives "2.5000000000" and then "2.5", and 3 gives "3". A tiny negative such as -1e-11 rounds
    // to "-0.0000000000", ends as "-0" and is written as "0". Digits past the tenth decimal are
    // lost.
    QString text = QString::number(value, 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QString ExchangeFile::typedValue(const QVariant& value, ExchangeKind kind)
{
    // Null and invalid values are written as an empty field, with no prefix.
    if (value.isNull() || !value.isValid())
        return {};
    switch (kind) {
    case ExchangeKind::Text: {
        const QString text = value.toString();
        // An empty text is also written empty, so it reads back as null, like a null value.
        return text.isEmpty() ? QString() : QStringLiteral("S:") + text;
    }
    case ExchangeKind::YesNo: {
        const std::optional<double> number = numberOf(value);
        if (!number)
            return {};
        // Any nonzero number is yes, so a stored -1 gives "B:1".
        return *number != 0 ? QStringLiteral("B:1") : QStringLiteral("B:0");
    }
    case ExchangeKind::Number: {
        const std::optional<double> number = numberOf(value);
        return number ? QStringLiteral("N:") + ExchangeFile::numberText(*number) : QString();
    }
    case ExchangeKind::Date: {
        const std::optional<double> serial = numberOf(value);
        // The stored number is a date serial, written in W3C form.
        return serial ? QStringLiteral("D:") + DateText::toW3cDateTime(*serial) : QString();
    }
    }
    return {};
}

QVariant ExchangeFile::readTypedValue(const QString& typedValue)
{
    // Two characters or fewer hold no value, so "S:" reads as null. The letter is taken in either
    // case, and the second character is not looked at.
    if (typedValue.size() <= 2)
        return {};
    const QString text = typedValue.mid(2);
    switch (typedValue.at(0).toUpper().unicode()) {
    case 'S':
        return text;
    case 'N': {
        const std::optional<double> number = readNumber(text);
        return number ? QVariant(*number) : QVariant();
    }
    case 'D': {
        const DateSerial local = DateText::parseW3c(text);
        // A serial of 0 counts as no date; any other is turned from the file's local time into
        // UTC.
        if (local == 0)
            return {};
        return DateText::localToUtc(local);
    }
    case 'B':
        // Only "1" is yes; anything else is no.
        return text == QStringLiteral("1");
    default:
        return {};
    }
}

QVariant ExchangeFile::columnValue(const QVariant& value, ExchangeKind kind)
{
    if (!value.isValid())
        return {};
    const bool isBool = value.typeId() == QMetaType::Bool;
    const bool isText = value.typeId() == QMetaType::QString;
    // A text column gets a bool as "-1" or "0" and a number in numberText's form. A bool gives
    // null for a date column and -1 or 0 for other columns.
    if (kind == ExchangeKind::Text) {
        if (isBool)
            return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
        return isText ? value : QVariant(ExchangeFile::numberText(value.toDouble()));
    }
    const std::optional<double> number =
        isBool ? std::optional<double>(value.toBool() ? -1.0 : 0.0) : numberOf(value);
    if (!number || (isBool && kind == ExchangeKind::Date))
        return {};
    if (kind == ExchangeKind::YesNo)
        return *number != 0 ? -1 : 0;
    return *number;
}

QString ExchangeFile::decode(const QString& text)
{
    static const std::pair<QString, QChar> kNamed[] = {{QStringLiteral("&lt;"), QLatin1Char('<')},
                                                       {QStringLiteral("&gt;"), QLatin1Char('>')},
                                                       {QStringLiteral("&quot;"), QLatin1Char('"')},
                                                       {QStringLiteral("&apos;"), QLatin1Char('\'')},
                                                       {QStringLiteral("&amp;"), QLatin1Char('&')}};
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c != QLatin1Char('&')) {
            result.append(c);
            ++at;
            continue;
        }
        // A numeric reference is tried first, then the named ones, and an '&' that matches neither
        // stays as it is. There is one pass only: "&amp;lt;" gives "&lt;", not "<".
        if (text.mid(at, 2) == QStringLiteral("&#")) {
            if (const auto reference = numericReference(text, at)) {
                result.append(reference->first);
                at += reference->second;
                continue;
            }
        }
        bool named = false;
        for (const auto& [entity, character] : kNamed) {
            if (QStringView(text).mid(at, entity.size()) == entity) {
                result.append(character);
                at += entity.size();
                named = true;
                break;
            }
        }
        if (!named) {
            result.append(c);
            ++at;
        }
    }
    return result;
}

QString ExchangeFile::fieldLine(const QString& name, const QString& typedValue)
{
    // The name and the value are both XML-encoded; the field element is indented six spaces,
    // inside the four-space RECORD.
    const QString escapedName = WebEscape::xmlEncode(name);
    return QStringLiteral("      <") + escapedName + QLatin1Char('>') + WebEscape::xmlEncode(typedValue)
           + QStringLiteral("</") + escapedName + QLatin1Char('>');
}

QString ExchangeFile::record(const QStringList& fieldLines)
{
    // Each field line sits on its own line between the RECORD tags, joined with CR LF, with no
    // line end after the closing tag.
    return QStringLiteral("    <RECORD>") + kCrLf + fieldLines.join(kCrLf) + kCrLf
           + QStringLiteral("    </RECORD>");
}

QString ExchangeFile::header(const QString& projectName,
                             const QString& versionText,
                             const ExchangeStamp& stamp,
                             int scope)
{
    // Scope 1 is the complete project, 2 settings and filters, and 3 filters only. Values outside
    // are clamped, so 0 reads as 1 and 7 as 3.
    static const char* const kContents[] = {
        "Contains: complete project", "Contains: Settings + Filters", "Contains: Filters"};
    // Names come from the project and the system: they may hold "--" or end in "-".
    const auto field = [](const QString& text) {
        return WebEscape::xmlCommentText(WebEscape::xmlEncode(text));
    };
    // Date and time are written in the system locale's short form, so this line differs between
    // machines.
    const QLocale locale;
    const QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<!-- Project Export: ") + field(projectName) + QStringLiteral(" -->"),
        QStringLiteral("<!-- Exported by Quarrimondel ") + field(versionText) + QStringLiteral(" -->"),
        QStringLiteral("<!-- ") + field(locale.toString(stamp.when.date(), QLocale::ShortFormat))
            + QStringLiteral(" / ") + field(locale.toString(stamp.when.time(), QLocale::ShortFormat))
            + QStringLiteral(" on \\\\") + field(stamp.computerName) + QStringLiteral(" by ")
            + field(stamp.userName) + QStringLiteral("-->"),
        QStringLiteral("<!-- ") + QLatin1String(kContents[std::clamp(scope, 1, 3) - 1])
            + QStringLiteral(" -->"),
        QStringLiteral("<QuarrimondelProject>"),
    };
    // The header ends with a line end after the opening root element.
    return lines.join(kCrLf) + kCrLf;
}

QString ExchangeFile::footer()
{
    // Closes the root element and adds a closing comment line.
    return QStringLiteral("</QuarrimondelProject>") + kCrLf + QStringLiteral("<!-- End of file -->") + kCrLf;
}

void ExchangeContent::forEachRecord(const QString& name,
                                    const std::function<void(const ExchangeRecord&)>& visit) const
{
    // Section names ignore case; an unknown name, or a content whose check failed, visits nothing.
    const auto found = m_sections.constFind(name.toLower());
    if (found == m_sections.cend())
        return;
    QFile file(m_path);
    QByteArray bytes = m_bytes;
    QBuffer buffer(&bytes);
    // A content from read has a path and reads the file again; one from parse has none and reads a
    // copy of its bytes.
    QIODevice& device = m_path.isEmpty() ? static_cast<QIODevice&>(buffer) : file;
    if (!device.open(QIODevice::ReadOnly))
        return;
    const bool utf8 = m_utf8;
    // Text that failed the UTF-8 check is read as Windows-1252; references are decoded after that,
    // in names and values alike.
    const auto text = [utf8](const QByteArray& part) {
        return ExchangeFile::decode(utf8 ? QString::fromUtf8(part) : Files::fromWindows1252(part));
    };
    ExchangeScanner::readRecords(
        device,
        *found,
        [&](const QList<ExchangeScanner::RawField>& fields) {
            ExchangeRecord record;
            record.fields.reserve(fields.size());
            for (const ExchangeScanner::RawField& field : fields)
                record.fields.append({text(field.name), text(field.value)});
            // Each record goes to visit as soon as it is read; fields the scanner drops are
            // counted in m_droppedFields.
            visit(record);
        },
        &m_droppedFields);
}
