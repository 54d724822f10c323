#pragma once
#include <QString>
#include <QStringView>

/// The text grammar of the page parser: links, meta tags, the base tag and response headers, found with
/// plain substring searches on the page text (no document tree), so that malformed markup only shortens
/// or empties the value concerned.
namespace HtmlScan {

/// A link value longer than this is not a link. Real URLs stay far below it (those beyond the 2,048
/// characters of a sitemap are still crawled and stored); the bound keeps a page that repeats an attribute
/// name inside one huge tag from having every candidate copy the rest of the tag.
constexpr qsizetype kMaxLinkLength = 32768;

/// One step of the link scan.
struct LinkStep
{
    bool atEnd = true;  ///< no further link pattern (or no ">" after it): the scan is over
    QString link;       ///< the link text; empty when the candidate was dropped
    qsizetype next = 0; ///< where the next step searches from; always beyond the previous start
};

/// Walks the "href=", "href =", "src=", "src =" attributes of a page text in order, in any letter case
/// (as HTML attribute names are), on the text itself. One forward pass serves the whole scan: the next
/// pattern and the next ">" are remembered until the scan passes them.
class LinkScanner
{
public:
    explicit LinkScanner(QStringView text);

    /// `FindNextLink`: the first pattern at or after `from` and the value it names.
    LinkStep findNextLink(qsizetype from);

private:
    /// Where a search last started and what it found (-1: nothing from there on).
    struct Cursor
    {
        qsizetype searchedFrom = -1;
        qsizetype found = -1;
        int pattern = -1;
    };

    static bool isValidFor(const Cursor& cursor, qsizetype from);
    qsizetype nextPattern(qsizetype from, int& pattern);
    qsizetype nextTagEnd(qsizetype from);

    QStringView m_text;
    Cursor m_pattern;
    Cursor m_tagEnd;
};

/// Where the last "</head>" (any letter case) begins; -1 when there is none.
qsizetype headEnd(QStringView text);

/// Removes every CR, LF and tab.
QString stripLineBreaks(const QString& text);

/// The value of response header `name`: the text after "name:" (any case) up to the end of its line,
/// trimmed; empty when the header is missing.
QString headerValue(const QString& headers, const QString& name);

/// Content and scheme of a date meta tag.
struct MetaValue
{
    QString content;
    QString scheme;
};

/// The attribute `attribute` of the tag that holds name="`name`" (any case), in the head text.
QString metaContent(const QString& head, const QString& name, const QString& attribute);

/// As `MetaContent`, with the tag's scheme: from a scheme attribute or from a "(scheme=...)" prefix of the
/// content, which is then cut off the content.
MetaValue metaContentScheme(const QString& head, const QString& name, const QString& attribute);

/// The absolute http or https href of the first base tag; empty otherwise.
QString baseHref(const QString& head);

} // namespace HtmlScan
