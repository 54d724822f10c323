/*
 * Turns one template block into pieces once, then fills it any number of times. `parse` scans for
 * "[" followed by a known field name and a "]", and keeps the literal text before it with a
 * Placeholder. `placeholderOf` reads the placeholder's switches: "/u", then "/h", then an optional
 * colon and a format name or a picture pattern. `fillInto` walks the pieces and formats each value
 * through `valueText` by the field's kind and the placeholder's format. It then applies
 * single-line folding, URL or HTML encoding and CSV quoting, in that order.
 */
#include "generators/TemplatePlan.h"

#include <algorithm>

#include "foundation/DateSerial.h"
#include "foundation/DateText.h"
#include "foundation/Files.h"
#include "foundation/SafeText.h"
#include "foundation/WebEscape.h"
#include "generators/PicturePattern.h"

namespace {

bool startsWithSwitch(const QString& text, QLatin1String sw)
{
    return text.startsWith(sw, Qt::CaseInsensitive);
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

/// A number as data: a point as decimal separator, no grouping, every stored digit.
QString decimalText(const QVariant& value)
{
    // Doubles and floats get 15 significant digits in 'g' form, so 0.5 gives "0.5"; integer types
    // go through `toString`, which adds no grouping.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

/// A CSV field: quoted when it holds a comma, a double quote or a line break, with its quotes doubled.
QString csvField(QString text)
{
    // A carriage return counts as a line break too; for example, say "hi" becomes "say ""hi"""
    // with outer quotes.
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote)
        return text;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

TemplatePlan
TemplatePlan::parse(const QString& text, const QStringList& fieldNames, const TemplateOptions& options)
{
    TemplatePlan plan;
    plan.m_csvEncode = options.csvEncode;
    plan.m_singleLine = options.singleLine;
    QString literal;
    qsizetype from = 0;
    // Each pass either emits one placeholder or moves past one "[" taken as text; `from` always
    // advances, so the loop ends.
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        literal += QStringView(text).mid(from, open - from);
        from = open + 1;
        const QStringView after = QStringView(text).mid(open + 1);
        qsizetype field = -1;
        // The prefix test makes the list order matter: a name that is a prefix of another captures
        // it unless it comes later in the list.
        for (qsizetype i = 0; i < fieldNames.size() && field < 0; ++i)
            if (after.startsWith(fieldNames.at(i), Qt::CaseInsensitive))
                field = i;
        // "]" is searched for only after a name matched, and it is the first one after the
        // bracket, so a "]" inside switch text cannot be written.
        const qsizetype close = field < 0 ? -1 : text.indexOf(QLatin1Char(']'), open);
        // `from` already points past the "[", so scanning resumes at the next character; a "["
        // with no "]" anywhere after it stays text.
        if (close < 0) {
            // Not a placeholder: the bracket is text.
            literal += QLatin1Char('[');
            continue;
        }
        // The switches are what lies between the name and "]", so "[Title /h]" gives the name
        // Title and the switches "/h".
        const qsizetype nameEnd = open + 1 + fieldNames.at(field).size();
        const QString switches = text.mid(nameEnd, close - nameEnd).trimmed();
        plan.m_pieces.append({literal, placeholderOf(field, switches, options)});
        literal.clear();
        from = close + 1;
    }
    // The trailing text always forms a last piece without a placeholder, so even an empty text
    // yields one piece.
    literal += QStringView(text).mid(from);
    plan.m_pieces.append({literal, std::nullopt});
    return plan;
}

TemplatePlan::Placeholder
TemplatePlan::placeholderOf(qsizetype field, QString switches, const TemplateOptions& options)
{
    Placeholder placeholder;
    placeholder.field = field;
    // The template-wide encodings are the defaults; a switch can only turn an encoding on, never
    // off.
    placeholder.urlEncode = options.urlEncode;
    placeholder.htmlEncode = options.htmlEncode;
    // The switches are read in a fixed order, so "/u/h:iso8601" sets both encodings and the
    // Iso8601 format.
    if (startsWithSwitch(switches, QLatin1String("/u"))) {
        placeholder.urlEncode = true;
        switches.remove(0, 2);
    }
    if (startsWithSwitch(switches, QLatin1String("/h"))) {
        placeholder.htmlEncode = true;
        switches.remove(0, 2);
    }
    if (switches.startsWith(QLatin1Char(':')))
        switches.remove(0, 1);
    const auto is = [&switches](const char* name) {
        return switches.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    // Format names must match the whole remaining text, ignoring case; any other non-empty text
    // becomes a picture pattern.
    if (switches.isEmpty())
        placeholder.format = Format::Plain;
    else if (is("rfc822"))
        placeholder.format = Format::Rfc822;
    else if (is("iso8601"))
        placeholder.format = Format::Iso8601;
    else if (is("iso8601d"))
        placeholder.format = Format::Iso8601Date;
    else if (is("decimal"))
        placeholder.format = Format::Decimal;
    else {
        placeholder.format = Format::Picture;
        placeholder.pattern = switches;
    }
    return placeholder;
}

QString TemplatePlan::valueText(const TemplateField& field, const Placeholder& placeholder) const
{
    const QVariant& value = field.value;
    switch (field.kind) {
    case TemplateValueKind::UtcDate:
    case TemplateValueKind::LocalDate: {
        // A Null date gives the empty text whatever the format.
        if (value.isNull())
            return {};
        const DateSerial serial = value.toDouble();
        // Only the formats that claim UTC convert a local date; the date-only and picture formats
        // use the stored serial as it is.
        const auto utc = [&field, serial] {
            return field.kind == TemplateValueKind::LocalDate ? DateText::localToUtc(serial) : serial;
        };
        switch (placeholder.format) {
        case Format::Rfc822:
            return DateText::toRfc822(utc());
        case Format::Iso8601:
            return DateText::toW3cDateTime(utc());
        case Format::Iso8601Date:
            return DateText::toW3cDate(serial);
        case Format::Picture:
            return PicturePattern::format(fromDateSerial(serial), placeholder.pattern, m_locale);
        case Format::Plain:
        case Format::Decimal:
            // Decimal has no meaning for a date, so it falls back to the plain local text.
            return PicturePattern::plainText(fromDateSerial(serial), m_locale);
        }
        return {};
    }
    case TemplateValueKind::ByteSize:
        // Only the plain format shows a byte count as a size; every other format falls through to
        // the generic number handling below.
        if (placeholder.format == Format::Plain)
            return Files::formatSize(double(value.toLongLong()));
        break;
    case TemplateValueKind::Plain:
        break;
    }
    switch (placeholder.format) {
    case Format::Rfc822:
    case Format::Iso8601:
    case Format::Iso8601Date:
        // The date formats asked of a field that is not a date give the empty text.
        return {};
    case Format::Plain:
        return PicturePattern::plainText(value, m_locale);
    case Format::Decimal:
        return isNumber(value) ? decimalText(value) : value.toString();
    case Format::Picture:
        return PicturePattern::format(value, placeholder.pattern, m_locale);
    }
    return {};
}

void TemplatePlan::fillInto(QString& out, const TemplateFields& fields) const
{
    for (const Piece& piece : m_pieces) {
        out += piece.literal;
        if (!piece.placeholder)
            continue;
        const Placeholder& placeholder = *piece.placeholder;
        // `fields` must hold at least as many entries as the names given to `parse`, in the same
        // order, since the index is used directly.
        QString value = valueText(fields.at(placeholder.field), placeholder);
        // Folding comes before encoding so that escapes are left untouched, and CSV quoting comes
        // last so it wraps the encoded text.
        if (m_singleLine)
            value = SafeText::singleLine(value);
        // When both flags are set, only URL encoding is applied.
        if (placeholder.urlEncode)
            value = WebEscape::urlEncode(value);
        else if (placeholder.htmlEncode)
            value = WebEscape::htmlEncode(value);
        out += m_csvEncode ? csvField(std::move(value)) : value;
    }
}

QString TemplatePlan::fill(const TemplateFields& fields) const
{
    QString out;
    fillInto(out, fields);
    return out;
}

bool TemplatePlan::uses(qsizetype field) const
{
    return std::any_of(m_pieces.cbegin(), m_pieces.cend(), [field](const Piece& piece) {
        return piece.placeholder && piece.placeholder->field == field;
    });
}
