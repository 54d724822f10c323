/*
 * An ordered collection of key and value pairs. Entries stay in insertion order in `m_entries`,
 * and `m_positionByKey` maps each lower-cased key to its 0-based index there, so lookups ignore
 * case. Every change to one of the two must be mirrored in the other. Items are addressed by key
 * text or by 1-based number, and the whole collection converts to and from tab-separated
 * "key=value" text with its own escapes.
 */
#include "foundation/clsXCollection.h"

#include <cmath>
#include <optional>

#include <QStringList>

namespace {

const QLatin1Char kPairSeparator('\t');

// Text values name a key; any other value is taken as a 1-based number.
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
    // True gives -1 and false gives 0, both outside 1 to Count, so a Boolean never addresses an
    // entry.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // For example, 2.5 gives 2 and 3.5 gives 4 under the default rounding mode.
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
        // Uses 15 significant digits for double and 7 for float, so 0.1 is written as "0.1".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 7);
    default:
        return value.toString();
    }
}

QString escaped(QString text)
{
    // "&" is escaped first, so the "&" of the escapes added after it is not escaped again. CRLF is
    // replaced before a lone CR so that it becomes a single "&crlf;".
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
    text.replace(QLatin1String("&cr;"), QLatin1String("\r"));
    text.replace(QLatin1String("&crlf;"), QLatin1String("\r\n"));
    text.replace(QLatin1String("&tab;"), QLatin1String("\t"));
    text.replace(QLatin1String("&quote;"), QLatin1String("\""));
    text.replace(QLatin1String("&eq;"), QLatin1String("="));
    // "&amp;" is undone last, so the text "&eq;", stored as "&amp;eq;", comes back as "&eq;" and
    // not as "=".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

qsizetype clsXCollection::findKey(const QString& key) const
{
    // Looks up the lower-cased key, so "Name" and "NAME" find the same entry.
    const auto found = m_positionByKey.find(key.toLower());
    return found == m_positionByKey.end() ? -1 : found->second;
}

qsizetype clsXCollection::find(const QVariant& keyOrPosition) const
{
    if (isText(keyOrPosition))
        return findKey(keyOrPosition.toString());
    const auto position = positionOf(keyOrPosition);
    // Numbers from 1 to Count map to 0-based indexes; any other number, or an unparsable value,
    // gives -1.
    if (!position || *position < 1 || *position > Count())
        return -1;
    return *position - 1;
}

void clsXCollection::Add(const QString& p_strKey, const QVariant& p_vntItem, bool /*p_blnDontCheck*/)
{
    // An empty key is ignored.
    if (p_strKey.isEmpty())
        return;
    const qsizetype present = findKey(p_strKey);
    // An existing key, in any case, gets the new value in place and keeps both its position and
    // its first spelling.
    if (present >= 0) {
        m_entries[size_t(present)].value = p_vntItem;
        return;
    }
    // `Count()` is read before `push_back`, so it is exactly the index the new entry receives.
    m_positionByKey.emplace(p_strKey.toLower(), Count());
    m_entries.push_back({p_strKey, p_vntItem});
}

QVariant clsXCollection::Item(const QVariant& p_vntKey) const
{
    const qsizetype at = find(p_vntKey);
    if (at < 0)
        return QString();
    const QVariant& value = m_entries[size_t(at)].value;
    // A missing key, or an entry holding an invalid value, reads as an empty string rather than an
    // invalid QVariant.
    return value.isValid() ? value : QVariant(QString());
}

void clsXCollection::SetItem(const QVariant& p_vntKey, const QVariant& p_vntValue)
{
    // The key is converted to text first, so a number here names a key: `SetItem(3, v)` stores
    // under "3" rather than replacing item 3.
    Add(valueText(p_vntKey), p_vntValue);
}

QString clsXCollection::Key(const QVariant& p_vntIndex) const
{
    std::optional<qsizetype> position;
    if (isText(p_vntIndex)) {
        bool ok = false;
        // A text index is trimmed and parsed as a number, so " 2 " gives the second key; text that
        // is not a number gives an empty key.
        const double number = p_vntIndex.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            position = qsizetype(std::nearbyint(number));
    } else {
        position = positionOf(p_vntIndex);
    }
    if (!position || *position < 1 || *position > Count())
        return {};
    return m_entries[size_t(*position - 1)].key;
}

void clsXCollection::Clear()
{
    m_entries.clear();
    m_positionByKey.clear();
}

void clsXCollection::Remove(const QVariant& p_vntIndexKey)
{
    const qsizetype at = find(p_vntIndexKey);
    if (at < 0)
        return;
    m_positionByKey.erase(m_entries[size_t(at)].key.toLower());
    m_entries.erase(m_entries.begin() + at);
    // Every stored index above the removed one moves down by one, which keeps the map in step with
    // the vector; this walks the whole map.
    for (auto& [lowerKey, position] : m_positionByKey) {
        if (position > at)
            --position;
    }
}

bool clsXCollection::Exists(const QVariant& p_vntIndexKey) const
{
    return find(p_vntIndexKey) >= 0;
}

QString clsXCollection::SerialGet() const
{
    QStringList pairs;
    pairs.reserve(Count());
    for (const auto& entry : m_entries)
        pairs += escaped(entry.key) + QLatin1Char('=') + escaped(valueText(entry.value));
    // Pairs are joined by Tab. For example, the key "a=b" with the value 1 is written as
    // "a&eq;b=1".
    return pairs.join(kPairSeparator);
}

void clsXCollection::SerialSet(const QString& p_strSerialText)
{
    // Pairs are separated by Tab; empty pairs (a leading or doubled Tab) carry nothing and are skipped.
    // A pair without "=" is a key with the empty value.
    const QStringList pairs = p_strSerialText.split(kPairSeparator, Qt::SkipEmptyParts);
    // Pairs are added to what the collection already holds. A key seen again, in any case,
    // overwrites its value, and values come back as strings.
    for (const QString& pair : pairs) {
        // The first "=" ends the key, since any "=" inside a key was written as "&eq;".
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0)
            Add(unescaped(pair), QString());
        else
            Add(unescaped(pair.left(equals)), unescaped(pair.mid(equals + 1)));
    }
}
