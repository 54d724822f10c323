#pragma once
#include <QString>
#include <QStringList>

#include "sources/ImportHost.h"

class TextList;

/// The search-engine site: import: asks the search engine (setting `SearchEngineUrl`) for one result
/// page of "site:" and the project's host, and queues every link of it that lies inside the project's
/// main URL and passes the project's rules, with the source marker "[GOOGLE]".
namespace SiteSearchImport {

/// The source marker of queued links.
inline constexpr const char* kSourceMarker = "[GOOGLE]";

/// Whether the setting `SearchEngineUrl` names a search engine; without one nothing is asked.
bool engineIsSet();

/// The main URL without one final "/" and without a leading "http://" (any case); other schemes stay.
QString hostText(const QString& mainUrl);

/// The search request on `engineUrl` for the host text (one final "/" removed) and the result language;
/// both values are URL-encoded.
QString requestAddress(const QString& engineUrl, const QString& host, const QString& language);

/// The project rules the links of the result page pass.
struct LinkRules
{
    QString mainUrl;
    bool caseSensitive = false;
    /// The project's crawl and check extension lists (comma-separated).
    QStringList extensionLists;
    const TextList* banUrls = nullptr;
    const TextList* paramDrop = nullptr;
    const TextList* paramRemove = nullptr;
};

/// The link as it is queued, or an empty text when the rules drop it.
QString acceptedLink(const QString& link, const LinkRules& rules);

/// The import as the toolbar command (`silent` false: input boxes for host and language, messages) or
/// the new-site wizard (`silent` true) starts it. The language used is written to `GoogleLang`. The
/// count is the number of links handed to the queue, duplicates included.
[[nodiscard]] ImportOutcome run(qint32 projectId, bool silent);

/// The request and the queueing for a host text and language given.
[[nodiscard]] ImportOutcome
search(qint32 projectId, const QString& host, const QString& language, bool silent);

} // namespace SiteSearchImport
