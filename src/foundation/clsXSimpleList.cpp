/*
 * Keeps texts in a list addressed by 1-based positions. Out-of-range positions read as empty and
 * are ignored on write. Capacity is tracked apart from the list, grown before each append, and
 * reset by Clear so growth restarts from the initial count.
 */
#include "foundation/clsXSimpleList.h"

#include <cmath>

void clsXSimpleList::SetCompareMethod(qint32 p_varCompareMethod)
{
    // Only 0 selects case-sensitive comparison; any other value compares without letter case,
    // which GetIndex then uses.
    m_compare = p_varCompareMethod == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

QString clsXSimpleList::Item(qsizetype p_lngIndex) const
{
    if (p_lngIndex < 1 || p_lngIndex > Count())
        return {};
    return m_texts.at(p_lngIndex - 1);
}

void clsXSimpleList::SetItem(qsizetype p_lngIndex, const QString& p_strValue)
{
    if (p_lngIndex < 1 || p_lngIndex > Count())
        return;
    m_texts[p_lngIndex - 1] = p_strValue;
}

void clsXSimpleList::growFor(qsizetype count)
{
    const qsizetype before = m_capacity;
    if (m_capacity == 0)
        m_capacity = qMax<qsizetype>(m_lngInitialCount, 0);
    while (m_capacity < count) {
        const auto grown = qsizetype(std::nearbyint(double(m_capacity) * (1.0 + m_intResizePercent / 100.0)));
        // When a step does not grow the capacity, such as from 0 or with a tiny percentage, it
        // adds 10 instead: from 0 at 50 percent the capacity goes 0, 10, 15.
        m_capacity = grown > m_capacity ? grown : m_capacity + 10;
    }
    if (m_capacity != before)
        m_texts.reserve(m_capacity);
}

void clsXSimpleList::Add(const QString& p_strValue, bool p_blnDontCheck)
{
    // The duplicate check runs only when the caller asks for it, so a present value is skipped
    // rather than appended twice.
    if (!p_blnDontCheck && Exists(p_strValue))
        return;
    growFor(Count() + 1);
    m_texts.append(p_strValue);
}

qsizetype clsXSimpleList::GetIndex(const QString& p_strValue) const
{
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        if (m_texts.at(i).compare(p_strValue, m_compare) == 0)
            return i + 1;
    }
    return 0;
}

void clsXSimpleList::Clear()
{
    m_texts = QStringList();
    m_capacity = 0;
}
