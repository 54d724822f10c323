#pragma once
#include <optional>

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

/// What a template says about itself and how it is to be filled.
struct TemplateOptions
{
    bool htmlEncode = false;
    bool urlEncode = false;
    /// Every value as a CSV field: quoted when it holds a comma, a double quote or a line break, its
    /// double quotes doubled.
    bool csvEncode = false;
    /// Every value on one line: each run of line breaks and control characters becomes one blank.
    bool singleLine = false;
    bool gzResult = false;
    bool onlyInclude = false;
    bool onlyCrawl = false;
    /// The file name proposed for the output, cut to its file-name part; empty when the template gives
    /// none.
    QString defaultFileName;
    QString description;
    QString author;
    QString version;
};

/// What a field's value is, which decides how the formats write it.
enum class TemplateValueKind
{
    /// A text or a number, written as it is.
    Plain,
    /// A date serial (Null: no date) kept in UTC.
    UtcDate,
    /// A date serial kept in local time; the formats that claim UTC convert it.
    LocalDate,
    /// A whole number of bytes, shown as "1.4 kB" without a format.
    ByteSize,
};

/// One named value a placeholder can take; Null is an invalid QVariant.
struct TemplateField
{
    QString name;
    QVariant value;
    TemplateValueKind kind = TemplateValueKind::Plain;
};

using TemplateFields = QList<TemplateField>;

/// A block of an export template parsed once into literal text and placeholders. Filling it writes each
/// placeholder's value through the placeholder's own format and encoding; an inserted value is never read
/// again, so data cannot become a placeholder or change the text around it.
class TemplatePlan final
{
public:
    /// Parses the text for placeholders of the named fields: "[" and a name (letter case ignored, matched as
    /// a prefix; the first name in the list wins) up to the first "]" after it. Anything else is literal.
    static TemplatePlan
    parse(const QString& text, const QStringList& fieldNames, const TemplateOptions& options);

    /// Appends the filled block; `fields` hold the values in the order of the names given to `parse`.
    void fillInto(QString& out, const TemplateFields& fields) const;

    QString fill(const TemplateFields& fields) const;

    /// True when a placeholder takes the field of that position in the names given to `parse`.
    bool uses(qsizetype field) const;

private:
    enum class Format
    {
        Plain,
        Rfc822,
        Iso8601,
        Iso8601Date,
        /// A number with a point as decimal separator, all stored digits and no grouping.
        Decimal,
        Picture,
    };

    struct Placeholder
    {
        qsizetype field = 0;
        Format format = Format::Plain;
        QString pattern;
        bool urlEncode = false;
        bool htmlEncode = false;
    };

    /// Literal text followed by one placeholder (none after the last literal).
    struct Piece
    {
        QString literal;
        std::optional<Placeholder> placeholder;
    };

    static Placeholder placeholderOf(qsizetype field, QString switches, const TemplateOptions& options);
    QString valueText(const TemplateField& field, const Placeholder& placeholder) const;

    QList<Piece> m_pieces;
    bool m_csvEncode = false;
    bool m_singleLine = false;
    /// The locale of the plain texts, taken once: a QLocale made for every value costs more than the value.
    QLocale m_locale;
};
