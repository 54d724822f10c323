/*
 * Keeps values in a vector in insertion order and a map from lower-case key to vector index, and
 * both must change together. A text argument is looked up as a key; any other argument is rounded
 * to a 1-based position. The serial text escapes the separator characters so that a key or value
 * never splits a pair.
 */
#include "foundation/KeyedList.h"

#include <cmath>
#include <optional>

#include <QStringList>

namespace {

// Separates the pairs of the serial text. A raw Tab never appears inside a pair, because escaped()
// turns each Tab into "&tab;".
const QLatin1Char kPairSeparator('\t');

bool isText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return true;
    default:
        return false;
    }
}

/// A 1-based position from a number (halves to even); Booleans count as -1 and 0 as they always did.
std::optional<qsizetype> positionOf(const QVariant& value)
{
    // True gives -1 and false gives 0, so find() treats either one as out of range.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // nearbyint follows the current rounding mode, which defaults to nearest with halves to even:
    // 2.5 gives 2 and 3.5 gives 4.
    return qsizetype(std::nearbyint(number));
}

/// A value as the serial text and key conversion write it.
QString valueText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Uses 15 significant digits for Double and 7 for Float, so 0.1 written from a Double
        // reads "0.1".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 7);
    default:
        return value.toString();
    }
}

// "&" is replaced first so the "&" of the later entities is not escaped again, and CR LF goes
// before a lone CR so the pair becomes one "&crlf;". For example, "a=b" becomes "a&eq;b".
QString escaped(QString text)
{
    text.replace(QLatin1String("&"), QLatin1String("&amp;"));
    text.replace(QLatin1String("="), QLatin1String("&eq;"));
    text.replace(QLatin1String("\""), QLatin1String("&quote;"));
    text.replace(QLatin1String("\t"), QLatin1String("&tab;"));
    text.replace(QLatin1String("\r\n"), QLatin1String("&crlf;"));
    text.replace(QLatin1String("\r"), QLatin1String("&cr;"));
    return text;
}

QString unescaped(QString text)
{
    // "&amp;" is undone last, so a literal "&eq;" (escaped to "&amp;eq;") comes back as "&eq;" and
    // not as "=".
    text.replace(QLatin1String("&cr;"), QLatin1String("\r"));
    text.replace(QLatin1String("&crlf;"), QLatin1String("\r\n"));
    text.replace(QLatin1String("&tab;"), QLatin1String("\t"));
    text.replace(QLatin1String("&quote;"), QLatin1String("\""));
    text.replace(QLatin1String("&eq;"), QLatin1String("="));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

qsizetype KeyedList::findKey(const QString& key) const
{
    // The map is keyed by lower-case text, so "Name" and "NAME" find the same entry.
    const auto found = m_positionByKey.find(key.toLower());
    return found == m_positionByKey.end() ? -1 : found->second;
}

qsizetype KeyedList::find(const QVariant& keyOrPosition) const
{
    if (isText(keyOrPosition))
        return findKey(keyOrPosition.toString());
    const auto position = positionOf(keyOrPosition);
    // Rejects positions below 1 or above count(), such as 0 or 4 in a list of 3. The result is
    // 0-based.
    if (!position || *position < 1 || *position > count())
        return -1;
    return *position - 1;
}

void KeyedList::add(const QString& key, const QVariant& item)
{
    if (key.isEmpty())
        return;
    const qsizetype present = findKey(key);
    if (present >= 0) {
        // A present key keeps its position and its first spelling; only the value changes.
        m_entries[size_t(present)].value = item;
        return;
    }
    m_positionByKey.emplace(key.toLower(), count());
    m_entries.push_back({key, item});
}

QVariant KeyedList::item(const QVariant& key) const
{
    const qsizetype at = find(key);
    if (at < 0)
        return QString();
    const QVariant& value = m_entries[size_t(at)].value;
    // An invalid stored QVariant reads as the empty text, just as a missing entry does.
    return value.isValid() ? value : QVariant(QString());
}

void KeyedList::setItem(const QVariant& key, const QVariant& value)
{
    // The key goes through valueText, so 2 names the key "2" and 2.5 names "2.5", never a
    // position.
    add(valueText(key), value);
}

QString KeyedList::key(const QVariant& index) const
{
    std::optional<qsizetype> position;
    if (isText(index)) {
        bool ok = false;
        // Unlike find(), text here is parsed as a number, so " 2 " names position 2. A text that
        // is not a number gives no position.
        const double number = index.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            position = qsizetype(std::nearbyint(number));
    } else {
        position = positionOf(index);
    }
    if (!position || *position < 1 || *position > count())
        return {};
    return m_entries[size_t(*position - 1)].key;
}

void KeyedList::clear()
{
    m_entries.clear();
    m_positionByKey.clear();
}

void KeyedList::remove(const QVariant& indexKey)
{
    const qsizetype at = find(indexKey);
    if (at < 0)
        return;
    m_positionByKey.erase(m_entries[size_t(at)].key.toLower());
    m_entries.erase(m_entries.begin() + at);
    // After the erase, each map index above the removed one must drop by one to match the vector
    // again.
    for (auto& [lowerKey, position] : m_positionByKey) {
        if (position > at)
            --position;
    }
}

bool KeyedList::exists(const QVariant& indexKey) const
{
    return find(indexKey) >= 0;
}

QString KeyedList::serialText() const
{
    QStringList pairs;
    pairs.reserve(count());
    for (const auto& entry : m_entries)
        pairs += escaped(entry.key) + QLatin1Char('=') + escaped(valueText(entry.value));
    return pairs.join(kPairSeparator);
}

void KeyedList::setSerialText(const QString& serialText)
{
    // Pairs are separated by Tab; empty pairs (a leading or doubled Tab) carry nothing and are skipped.
    // A pair without "=" is a key with the empty value.
    const QStringList pairs = serialText.split(kPairSeparator, Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        // Splitting at the first "=" is enough, because escaped keys and values hold no raw "=".
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0)
            add(unescaped(pair), QString());
        else
            add(unescaped(pair.left(equals)), unescaped(pair.mid(equals + 1)));
    }
}
