#pragma once
#include <QString>
#include <QStringList>

/// A growable 1-based list of texts, filled by appending, with an optional duplicate test under a
/// settable comparison (1 ignores letter case, 0 compares exactly).
class TextList
{
public:
    /// Room taken at the first append.
    qint32 m_initialCount = 100;
    /// Growth in percent when the list is full; 0 grows by 10 texts at a time.
    qint32 m_resizePercent = 50;

    qsizetype count() const { return m_texts.size(); }

    /// 0 compares exactly, anything else ignores letter case; used by `Exists`, `GetIndex` and `Add`.
    void setCompareMethod(qint32 p_varCompareMethod);

    /// The text at a 1-based index; the empty text outside 1 to `Count`.
    QString item(qsizetype index) const;

    /// Replaces the text at a 1-based index; an index outside 1 to `Count` changes nothing.
    void setItem(qsizetype index, const QString& value);

    bool exists(const QString& value) const { return indexOf(value) > 0; }

    /// Appends the text; unless `dontCheck` is true, a text already present is not appended again.
    void add(const QString& value, bool dontCheck = false);

    /// The first 1-based index whose text equals the value under the compare method; 0 when none does.
    qsizetype indexOf(const QString& value) const;

    /// Empties the list and gives its room back; the compare method and growth settings stay.
    void clear();

    /// The number of texts the list has room for before it grows again.
    qsizetype capacity() const { return m_capacity; }

    /// All texts in order.
    const QStringList& texts() const { return m_texts; }

private:
    void growFor(qsizetype count);

    QStringList m_texts;
    qsizetype m_capacity = 0;
    Qt::CaseSensitivity m_compare = Qt::CaseInsensitive;
};
