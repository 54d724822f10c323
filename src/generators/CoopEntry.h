#pragma once
#include <QString>
#include <QStringList>

/// One result group of the Co-op results file: its query texts and up to three pages, each as a text
/// line, a link anchor and a link URL.
class CoopEntry final
{
public:
    static constexpr qsizetype kMaxQueries = 10;
    static constexpr qsizetype kMaxPages = 3;

    /// The group's first query text (its keyword).
    QString fullName;
    /// The URL of the group's first page, written as its more-results address.
    QString mainUrl;

    /// Each appends a text unless the list holds its cap already (10 queries, 3 of the others).
    void addQueryText(const QString& text);
    void addTextLine(const QString& text);
    void addLinkUrl(const QString& text);
    void addLinkAnchor(const QString& text);

    const QStringList& queries() const { return m_queries; }

    const QStringList& textLines() const { return m_textLines; }

    const QStringList& linkUrls() const { return m_linkUrls; }

    const QStringList& linkAnchors() const { return m_linkAnchors; }

private:
    static void addCapped(QStringList& list, const QString& text, qsizetype cap);

    QStringList m_queries;
    QStringList m_textLines;
    QStringList m_linkUrls;
    QStringList m_linkAnchors;
};
