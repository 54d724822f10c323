/*
 * Turns a key of the bulk-edit menu into an action, and reads the priority or frequency that a
 * user types when asked for one. parse splits the key at its first underscore and maps the left
 * part, in any letter case, onto one of five field names through fieldOf. It reads the right part
 * as select, unselect, swap, ask, or a "V" number. typedPriority and typedFrequency read the
 * answer to an ask. A key that fits none of these gives a default Action, whose kind is None.
 */
#include "ui/urllist/UrlBulkEdit.h"

#include <cmath>

#include <QLocale>

#include "foundation/NumberText.h"

namespace {

// Returns the spelling from its own list, not the caller's text, so "PRIORITY" gives "Priority".
// An unknown name gives an empty string, which parse takes as no edit.
QString fieldOf(const QString& name)
{
    static const QStringList fields = {QStringLiteral("Manual"),
                                       QStringLiteral("Include"),
                                       QStringLiteral("Crawl"),
                                       QStringLiteral("Priority"),
                                       QStringLiteral("Frequency")};
    for (const QString& field : fields) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return field;
    }
    return {};
}

} // namespace

UrlBulkEdit::Action UrlBulkEdit::parse(const QString& key)
{
    const qsizetype underscore = key.indexOf(QLatin1Char('_'));
    // indexOf gives -1 when there is no underscore. With 0, the field part would be empty. Both
    // cases, and keys of fewer than two characters, are no edit.
    if (key.size() < 2 || underscore <= 0)
        return {};
    const QString field = fieldOf(key.left(underscore));
    const QString action = key.mid(underscore + 1);
    if (field.isEmpty())
        return {};
    const bool isPriority = field == QLatin1String("Priority");
    if (action == QLatin1String("SELE"))
        return {Kind::Set, field, -1};
    if (action == QLatin1String("UNSE"))
        return {Kind::Set, field, 0};
    if (action == QLatin1String("SWAP"))
        return {Kind::Swap, field, 0};
    // Only Priority and Frequency can be asked for, so "MANUAL_SET" is no edit.
    if (action == QLatin1String("SET")) {
        if (isPriority)
            return {Kind::AskPriority, field, 0};
        if (field == QLatin1String("Frequency"))
            return {Kind::AskFrequency, field, 0};
        return {};
    }
    // The whole text after "V" must read as a non-negative whole number, and a lone "V" is
    // refused. "PRIORITY_V075" gives 75, stored as 0.75. "FREQUENCY_V30" gives 30.
    if (action.size() > 1 && action.startsWith(QLatin1Char('V'))) {
        bool ok = false;
        const int digits = action.mid(1).toInt(&ok);
        if (!ok || digits < 0)
            return {};
        return {Kind::Set, field, isPriority ? digits / 100.0 : double(digits)};
    }
    return {};
}

std::optional<double> UrlBulkEdit::typedPriority(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // A text that the locale cannot read gets a second try through NumberText. Infinite and NaN
    // results are refused. Rounding works like this: "0.756" gives 75.6, which rounds to 76, so
    // 0.76.
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = NumberText::fromText(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::round(value * 100) / 100;
}

qint32 UrlBulkEdit::typedFrequency(const QString& text)
{
    // The leading number: blanks, a sign, digits, a point and digits; what follows is ignored.
    const QString trimmed = text.trimmed();
    // The scan takes one optional sign, then digits with at most one point. " 7 days" gives "7".
    // "-3.5.2" gives "-3.5". "abc" or a lone "-" gives a text that does not convert, so 0.
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    bool point = false;
    while (end < trimmed.size() && (trimmed[end].isDigit() || (!point && trimmed[end] == QLatin1Char('.')))) {
        point = point || trimmed[end] == QLatin1Char('.');
        ++end;
    }
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // std::rint in the default rounding mode sends halves to the even neighbour, so "2.5" gives 2.
    // The clamp keeps the result within qint32: "99999999999" gives 2147483647.
    return qint32(std::clamp(std::rint(value), -2147483648.0, 2147483647.0));
}
