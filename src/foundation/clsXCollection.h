#pragma once
#include <map>
#include <vector>

#include <QString>
#include <QVariant>

/// The program's keyed collection: values under text keys (letter case ignored), also reachable by their
/// 1-based position in order of first addition. Adding a present key replaces its value in place; a
/// missing key or position reads as the empty text. `SerialGet`/`SerialSet` turn the whole content into
/// one line of "key=value" pairs separated by Tab and back.
///
/// Argument rule of `Item`, `Exists` and `Remove`: a text is a key; anything else is a 1-based position
/// (fractions rounded to the nearest whole number, halves to even).
class clsXCollection
{
public:
    /// Kept for callers that set them; no operation reads them.
    bool g_blnObjectsOk = false;
    bool blnCheckExist = false;

    /// The serial text of all entries: "key=value" pairs in position order joined by one Tab, keys and
    /// values escaped ("&" "&amp;", "=" "&eq;", double quote "&quote;", Tab "&tab;", CR LF "&crlf;",
    /// CR "&cr;"); the empty text for an empty collection.
    QString SerialGet() const;

    /// Adds the pairs of a serial text (the collection is not emptied first); values come back as texts.
    void SerialSet(const QString& p_strSerialText);

    /// The key at a 1-based position (a text is read as a number), in the letter case of its first
    /// addition; the empty text when there is no such position.
    QString Key(const QVariant& p_vntIndex) const;

    qsizetype Count() const { return qsizetype(m_entries.size()); }

    /// The value under a key or at a position; the empty text when there is none.
    QVariant Item(const QVariant& p_vntKey) const;

    /// Stores the value as `Add` does, with the key argument taken as text: a number names the key of
    /// its decimal text, never a position.
    void SetItem(const QVariant& p_vntKey, const QVariant& p_vntValue);

    /// Stores the value under the key: a new key becomes the last entry; a present key (any letter case)
    /// gets the new value and keeps its position and its first spelling. An empty key stores nothing.
    /// `p_blnDontCheck` changes nothing.
    void Add(const QString& p_strKey, const QVariant& p_vntItem, bool p_blnDontCheck = false);

    void Clear();

    /// Removes the entry with a key or at a position; later entries move up one place.
    void Remove(const QVariant& p_vntIndexKey);

    /// True when the key or position is present.
    bool Exists(const QVariant& p_vntIndexKey) const;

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
