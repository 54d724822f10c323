/*
 * Text helpers: placeholder filling, cuts by character count, finding text between
 * case-insensitive markers, replace-all, ASCII alphanumeric filtering, and adding texts to a keyed
 * collection under random keys. `tagValue` and `templateBlock` both rely on `textBetween`, and
 * `templateBlock` falls back to `tagValue`. `replaceAll` makes a single left-to-right pass,
 * holding each inserted replacement in a pending buffer so that it can be searched again together
 * with the text that follows.
 */
#include "foundation/Strings.h"

#include <QRandomGenerator>

#include "foundation/Clock.h"
#include "foundation/Crc32.h"
#include "foundation/KeyedList.h"

namespace {

Qt::CaseSensitivity caseOf(TextCompare compareMode)
{
    return compareMode == TextCompare::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

/// The text between `open` and the next `close` after it (any case); empty when either is missing.
QString textBetween(const QString& text, const QString& open, const QString& close)
{
    // The closing marker is searched only after the opening one, so "</a><a>x</a>" gives "x" for
    // tag a.
    const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    return text.mid(from, end - from);
}

} // namespace

QString Strings::replaceParamList(const QString& text, const QStringList& values)
{
    QString result = text;
    // "%1%" never matches inside "%11%" because its third character differs, so filling in numeric
    // order does not damage the later placeholders.
    for (int n = 1; n <= 11; ++n) {
        const QString placeholder = QLatin1Char('%') + QString::number(n) + QLatin1Char('%');
        const QString value = n <= values.size() ? values.at(n - 1) : QString();
        result.replace(placeholder, value);
    }
    return result;
}

QString Strings::limitBytes(const QString& value, qint32 byteCount)
{
    // A negative count keeps nothing, and an odd count rounds down: 5 bytes keep 2 characters.
    const qsizetype keep = byteCount < 0 ? 0 : qsizetype(byteCount / 2);
    if (value.size() <= keep)
        return value;
    qsizetype cut = keep;
    // Half a surrogate pair is not a character: stop before it.
    if (cut > 0 && value.at(cut - 1).isHighSurrogate())
        --cut;
    return value.left(cut);
}

QString Strings::limitBytes(const QVariant& value, qint32 byteCount)
{
    if (value.isNull() || !value.isValid())
        return {};
    return Strings::limitBytes(value.toString(), byteCount);
}

QString Strings::tagValue(const QString& text, const QString& tagName)
{
    return textBetween(text,
                       QLatin1Char('<') + tagName + QLatin1Char('>'),
                       QLatin1String("</") + tagName + QLatin1Char('>'));
}

QString Strings::templateBlock(const QString& templateText, const QString& blockName)
{
    const QString block = textBetween(templateText,
                                      QLatin1String("<!--") + blockName + QLatin1String("-->"),
                                      QLatin1String("<!--/") + blockName + QLatin1String("-->"));
    if (!block.isEmpty())
        return block;
    return Strings::tagValue(templateText, blockName);
}

QString Strings::cutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString Strings::replaceAll(const QString& text,
                            const QString& search,
                            const QString& replacement,
                            TextCompare compareMode)
{
    const Qt::CaseSensitivity cs = caseOf(compareMode);
    if (search.isEmpty())
        return text;
    qsizetype next = text.indexOf(search, 0, cs);
    if (next < 0)
        return text;

    // Built left to right in one pass. `pending` is an inserted replacement that must be searched again
    // together with the untouched text after it; only matches that begin inside it are new ones.
    const bool rescanInserted = !replacement.contains(search, cs);
    QString out;
    out.reserve(text.size());
    QString pending;
    qsizetype at = 0; // first character of `text` not yet copied or consumed
    while (true) {
        if (!pending.isEmpty()) {
            // `pending` plus search.size() - 1 characters of text is just long enough for a match
            // that starts in `pending` and runs into the text. A match lying wholly in the text is
            // left to `indexOf` on `text`.
            const QString window = pending + text.mid(at, search.size() - 1);
            const qsizetype hit = window.indexOf(search, 0, cs);
            if (hit >= 0 && hit < pending.size()) {
                out += QStringView(pending).left(hit);
                // `at` skips only the part of the match taken from the text. In "a   b" with two
                // blanks to one, the first match leaves `at` at 3 and `pending` as " ". The window
                // " " + " " matches at 0, so `at` moves by 2 - 1 to 4. The next window " b" has no
                // match, and the result is "a b".
                at += search.size() - (pending.size() - hit);
                pending = replacement;
                continue;
            }
            out += pending;
            pending.clear();
            // After `pending` is flushed, the next match is searched only in untouched text.
            next = text.indexOf(search, at, cs);
        }
        if (next < 0)
            break;
        out += QStringView(text).mid(at, next - at);
        at = next + search.size();
        // An empty replacement leaves nothing to rescan, so it takes the direct path.
        if (rescanInserted && !replacement.isEmpty()) {
            pending = replacement;
        } else {
            out += replacement;
            next = text.indexOf(search, at, cs);
        }
    }
    out += QStringView(text).mid(at);
    return out;
}

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII counts, so accented letters are dropped: "Café 1" becomes "Caf1".
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

QString uniqueKeyFor(const QString& text)
{
    static const Crc32 crc;
    // The key joins a random number up to 99999, seconds since midnight with two decimals, and the
    // text's checksum, each separated by "-".
    const double random = QRandomGenerator::global()->generateDouble() * 99999.0;
    const double secondsSinceMidnight = Clock::now().time().msecsSinceStartOfDay() / 1000.0;
    return QString::number(random, 'g', 15) + QLatin1Char('-') + QString::number(secondsSinceMidnight, 'f', 2)
           + QLatin1Char('-') + QString::number(crc.ofString(text));
}

} // namespace

QString Strings::keepAlphanumeric(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (isAsciiLetterOrDigit(c))
            kept += c;
    }
    return kept;
}

void Strings::addUniqueKey(KeyedList& collection, const QString& text)
{
    // A random key could in principle meet an earlier one and overwrite its text: draw again.
    QString key = uniqueKeyFor(text);
    while (collection.exists(key))
        key = uniqueKeyFor(text);
    collection.add(key, text);
}
