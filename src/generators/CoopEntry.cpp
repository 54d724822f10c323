/*
 * Appends texts to the four lists of one result group; each goes through addCapped, which drops a
 * text once its list is full, so later texts are lost without notice.
 */
#include "generators/CoopEntry.h"

void CoopEntry::addCapped(QStringList& list, const QString& text, qsizetype cap)
{
    if (list.size() < cap)
        list.append(text);
}

void CoopEntry::addQueryText(const QString& text)
{
    addCapped(m_queries, text, kMaxQueries);
}

void CoopEntry::addTextLine(const QString& text)
{
    addCapped(m_textLines, text, kMaxPages);
}

void CoopEntry::addLinkUrl(const QString& text)
{
    addCapped(m_linkUrls, text, kMaxPages);
}

void CoopEntry::addLinkAnchor(const QString& text)
{
    addCapped(m_linkAnchors, text, kMaxPages);
}
