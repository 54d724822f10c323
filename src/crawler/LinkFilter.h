#pragma once
#include <optional>

#include <QString>

#include "foundation/TextList.h"

/// The project's filter chain for the links that a crawled page offers, and the extension lists it uses.
namespace LinkFilter {

/// An extension list as the crawl step keeps it: "htm,html" becomes ",htm,html,".
QString storedList(const QString& list);

/// The crawl list and the check-only list joined into one stored list, without empty entries.
QString combinedList(const QString& storedCrawlList, const QString& storedCheckList);

/// True when the stored list holds the extension (letter case ignored); never for an empty extension.
bool listContains(const QString& storedList, const QString& extension);

/// The extension of the URL's file part (the text after its last "."); empty for a folder or a file
/// without a point.
QString urlExtension(const QString& url);

/// What a project lets through.
struct Rules
{
    /// Stored list of the extensions that are crawled or checked (`CombinedList`).
    QString extensions;
    /// The project's main URL: links outside it are dropped; empty lets every link in.
    QString UrlMain;
    bool CaseSensitive = false;
    TextList SetBanUrls;
    TextList SetParamDrop;
    TextList SetParamRemove;
};

/// The link as it goes to the queue, or nothing when a filter drops it. In this order: the extension
/// test on the link as found (no extension always passes), HTML entity decoding, the main-URL test, the
/// ban list, then the ParamDrop texts and the ParamRemove parameters are taken out.
std::optional<QString> apply(const QString& link, const Rules& rules);

} // namespace LinkFilter
