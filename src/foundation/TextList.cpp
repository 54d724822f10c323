/*
 * A 1-based list of texts over a `QStringList`. `add` first tests for a duplicate through
 * `indexOf` under `m_compare`, then `growFor` advances its own capacity counter and reserves that
 * room. `clear` resets the capacity, so the next append starts again from `m_initialCount`.
 */
#include "foundation/TextList.h"

#include <cmath>

void TextList::setCompareMethod(qint32 p_varCompareMethod)
{
    m_compare = p_varCompareMethod == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

QString TextList::item(qsizetype index) const
{
    // Index 1 maps to `m_texts[0]`.
    if (index < 1 || index > count())
        return {};
    return m_texts.at(index - 1);
}

void TextList::setItem(qsizetype index, const QString& value)
{
    if (index < 1 || index > count())
        return;
    m_texts[index - 1] = value;
}

void TextList::growFor(qsizetype count)
{
    const qsizetype before = m_capacity;
    if (m_capacity == 0)
        m_capacity = qMax<qsizetype>(m_initialCount, 0);
    while (m_capacity < count) {
        // With capacity 100 and 50 %, growth gives 150. When 0 % or a zero capacity leaves the
        // size unchanged, it grows by 10 instead, so the loop always ends.
        const auto grown = qsizetype(std::nearbyint(double(m_capacity) * (1.0 + m_resizePercent / 100.0)));
        m_capacity = grown > m_capacity ? grown : m_capacity + 10;
    }
    if (m_capacity != before)
        m_texts.reserve(m_capacity);
}

void TextList::add(const QString& value, bool dontCheck)
{
    if (!dontCheck && exists(value))
        return;
    growFor(count() + 1);
    m_texts.append(value);
}

qsizetype TextList::indexOf(const QString& value) const
{
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        if (m_texts.at(i).compare(value, m_compare) == 0)
            return i + 1;
    }
    return 0;
}

void TextList::clear()
{
    m_texts = QStringList();
    m_capacity = 0;
}
