#pragma once
#include <map>
#include <vector>

#include <QString>
#include <QVariant>

/// The program's keyed collection: values under text keys (letter case ignored), also reachable by their
/// 1-based position in order of first addition. Adding a present key replaces its value in place; a
/// missing key or position reads as the empty text. `serialText`/`setSerialText` turn the whole content into
/// one line of "key=value" pairs separated by Tab and back.
///
/// Argument rule of `item`, `exists` and `remove`: a text is a key; anything else is a 1-based position
/// (fractions rounded to the nearest whole number, halves to even).
class KeyedList
{
public:
    /// The serial text of all entries: "key=value" pairs in position order joined by one Tab, keys and
    /// values escaped ("&" "&amp;", "=" "&eq;", double quote "&quote;", Tab "&tab;", CR LF "&crlf;",
    /// CR "&cr;"); the empty text for an empty collection.
    QString serialText() const;

    /// Adds the pairs of a serial text (the collection is not emptied first); values come back as texts.
    void setSerialText(const QString& serialText);

    /// The key at a 1-based position (a text is read as a number), in the letter case of its first
    /// addition; the empty text when there is no such position.
    QString key(const QVariant& index) const;

    qsizetype count() const { return qsizetype(m_entries.size()); }

    /// The value under a key or at a position; the empty text when there is none.
    QVariant item(const QVariant& key) const;

    /// Stores the value as `add` does, with the key argument taken as text: a number names the key of
    /// its decimal text, never a position.
    void setItem(const QVariant& key, const QVariant& value);

    /// Stores the value under the key: a new key becomes the last entry; a present key (any letter case)
    /// gets the new value and keeps its position and its first spelling. An empty key stores nothing.
    void add(const QString& key, const QVariant& item);

    void clear();

    /// Removes the entry with a key or at a position; later entries move up one place.
    void remove(const QVariant& indexKey);

    /// True when the key or position is present.
    bool exists(const QVariant& indexKey) const;

private:
    struct Entry
    {
        QString key;
        QVariant value;
    };

    /// 0-based position of the entry a key or position argument names, or -1.
    qsizetype find(const QVariant& keyOrPosition) const;
    qsizetype findKey(const QString& key) const;

    std::vector<Entry> m_entries;                 // in order of first addition
    std::map<QString, qsizetype> m_positionByKey; // lower-case key -> index into m_entries
};
