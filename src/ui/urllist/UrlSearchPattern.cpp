#include "ui/urllist/UrlSearchPattern.h"

namespace {

/// The character list of "[...]" (without its brackets) as a class of the expression.
QString characterClass(QStringView list)
{
    QString out = QStringLiteral("[");
    if (list.size() > 1 && list.startsWith(QLatin1Char('!'))) {
        out += QLatin1Char('^');
        list = list.mid(1);
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        // A "-" between two characters keeps its meaning of a range; anything else is literal.
        if (c == QLatin1Char('-') && i > 0 && i + 1 < list.size())
            out += c;
        else
            out += QRegularExpression::escape(QString(c));
    }
    return out + QLatin1Char(']');
}

} // namespace

QRegularExpression UrlSearchPattern::expression(const QString& searchText)
{
    QString pattern;
    for (qsizetype i = 0; i < searchText.size(); ++i) {
        const QChar c = searchText[i];
        if (c == QLatin1Char('*')) {
            // A run of stars is one: the expression stays linear to try.
            if (!pattern.endsWith(QStringLiteral(".*")))
                pattern += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            pattern += QLatin1Char('.');
        } else if (c == QLatin1Char('#')) {
            pattern += QStringLiteral("[0-9]");
        } else if (const qsizetype close = searchText.indexOf(QLatin1Char(']'), i + 2);
                   c == QLatin1Char('[') && close > i + 1) {
            // The list holds at least one character: "[]" and a lone "[" are literal.
            pattern += characterClass(QStringView(searchText).mid(i + 1, close - i - 1));
            i = close;
        } else {
            pattern += QRegularExpression::escape(QString(c));
        }
    }
    return QRegularExpression(pattern,
                              QRegularExpression::CaseInsensitiveOption
                                  | QRegularExpression::DotMatchesEverythingOption
                                  | QRegularExpression::DontCaptureOption);
}
