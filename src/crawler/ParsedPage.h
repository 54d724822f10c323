#pragma once
#include <QString>

#include "foundation/DateSerial.h"
#include "foundation/TextList.h"

/// 1 January 1900: the change dates of a page before (or without) a parse.
inline constexpr DateSerial kPageDateUnset = 2.0;

/// What a parse makes of the page and whatever went wrong on the way.
struct ParseOptions
{
    /// A page holding this text (exact case) is the site's not-found page.
    QString custom404;
    /// Comments are removed before the link scan (size and hash still cover them).
    bool removeHtmlComments = false;
};

/// The result of one parse (see `PageParser`).
struct ParsedPage
{
    /// The number of entries in `links` (at least 1: the page itself), or a negative code: the fetch
    /// result code with its `errorText`, or -1404 with "Custom 404" for the project's not-found page.
    int result = 0;
    /// The URL asked for.
    QString url;
    /// The URL that answered, after redirects.
    QString realUrl;
    QString errorText;
    QString description;
    QString keywords;
    QString title;
    QString robots;
    /// Base for resolving links: the base tag's absolute href, else `realUrl`.
    QString base;
    /// The page text before its last "</head>", comments removed.
    QString headBlock;
    /// `url` followed by every link found, in page order, duplicates kept.
    TextList links;
    /// The change date chosen from the two below.
    DateSerial dateChanged = kPageDateUnset;
    /// The Last-Modified header.
    DateSerial serverDateChanged = kPageDateUnset;
    /// The date of the page's date meta tags; the zero date when there is none.
    DateSerial metaDateChanged = kPageDateUnset;
    qint32 pageHash = 0;
    /// Length of the page text in characters.
    qint64 pageSize = 1;
    double timeDownloadSecs = 0;
    double timeParseSecs = 0;
};
