/*
 * Asks a web search engine for the pages it knows under the project's host and queues the links
 * that pass the project's rules. `run` settles host and language, asking for them unless silent,
 * and hands them to `search`. `search` builds the request with `requestAddress` and fetches the
 * result page through one crawl step in `fetchResultPage`. It then filters each link with
 * `acceptedLink` and adds the survivors to the crawler queue. The rule lists are read from the
 * project once per search.
 */
#include "sources/SiteSearchImport.h"

#include <optional>

#include "crawler/CrawlStep.h"
#include "foundation/BusyPointer.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/TextList.h"
#include "foundation/Translator.h"
#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"
#include "sources/UrlScope.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/StoreHost.h"

namespace {

constexpr int kNoSearchEngineText = 6105;
constexpr int kNoticeSeconds = 10;

/// What the import takes from the crawl engine: its error and its filtered links. The one place that
/// reads the engine's result fields.
struct ResultPage
{
    QString error;
    QStringList links;
};

ResultPage fetchResultPage(const QString& address,
                           const ProjectRecord& project,
                           const SiteSearchImport::LinkRules& rules)
{
    // The fetch may take ten times the configured timeout.
    FetchOptions options;
    options.TimeoutSec = Settings::current().TimeoutSec * 10;
    CrawlRules crawlRules;
    crawlRules.extensionsCrawl = project.extensionCrawlList();
    crawlRules.extensionsCheck = project.extensionCheckList();
    crawlRules.caseSensitive = rules.caseSensitive;
    // The three list pointers are dereferenced here without a check, so every caller must set all
    // of them, as `search` does.
    crawlRules.banUrls = *rules.banUrls;
    crawlRules.paramDrop = *rules.paramDrop;
    crawlRules.paramRemove = *rules.paramRemove;
    CrawlStep step;
    step.setFetchOptions(options);
    step.setRules(crawlRules);
    const CrawlResult result = step.crawl(address);
    return {result.error, result.links.texts()};
}

QString withoutFinalSlash(QString text)
{
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

QString SiteSearchImport::hostText(const QString& mainUrl)
{
    QString host = withoutFinalSlash(mainUrl);
    if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        host.remove(0, 7);
    return host;
}

QString
SiteSearchImport::requestAddress(const QString& engineUrl, const QString& host, const QString& language)
{
    // Both the engine URL and the host lose one trailing slash first, so engine "E/", host "h/"
    // and language "en" give "E/search?q=site%3Ah&num=100&c2coff=1&filter=0&hl=en".
    return withoutFinalSlash(engineUrl) + QStringLiteral("/search?q=site%3A")
           + WebEscape::urlEncode(withoutFinalSlash(host)) + QStringLiteral("&num=100&c2coff=1&filter=0&hl=")
           + WebEscape::urlEncode(language);
}

QString SiteSearchImport::acceptedLink(const QString& link, const LinkRules& rules)
{
    // The scope test runs on the link as the engine gave it, before its fragment is cut or its
    // entities are decoded.
    if (!UrlScope::isUnder(link, rules.mainUrl, rules.caseSensitive))
        return {};
    QString url = UrlRules::stripFragment(link);
    if (!ImportRules::extensionAccepted(UrlRules::split(url).File, rules.extensionLists))
        return {};
    url = WebEscape::htmlDecode(url);
    // A null list pointer skips its rule; the ban test sees the decoded URL.
    if (rules.banUrls && !UrlRules::isAllowed(url, rules.caseSensitive, *rules.banUrls))
        return {};
    if (rules.paramDrop)
        url = UrlRules::applyParamDrop(url, *rules.paramDrop);
    if (rules.paramRemove)
        url = UrlRules::applyParamRemove(url, *rules.paramRemove);
    // Only URLs longer than the main URL lose their slash, so the main URL itself keeps it; no
    // inside test follows.
    if (url.endsWith(QLatin1Char('/')) && url.size() > rules.mainUrl.size())
        url.chop(1);
    return url;
}

bool SiteSearchImport::engineIsSet()
{
    return !Settings::current().SearchEngineUrl.trimmed().isEmpty();
}

ImportOutcome SiteSearchImport::run(qint32 projectId, bool silent)
{
    // Without a search engine the questions for host and language would lead nowhere.
    if (!engineIsSet())
        return search(projectId, {}, {}, silent);
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    QString host = hostText(project.mainUrl());
    if (!silent) {
        const auto answer = Prompt::current().input(QStringLiteral("Main URL?"), QString(), host);
        // A cancelled input gives an empty host, which ends the run below without a search.
        host = answer ? answer->trimmed() : QString();
    }
    if (host.isEmpty())
        return {};
    // The saved language, or "en" when none is saved, is the proposal; an answer is saved only
    // when it is not empty.
    QString language = Settings::current().GoogleLang;
    if (language.isEmpty())
        language = QStringLiteral("en");
    if (!silent) {
        const auto answer = Prompt::current().input(Translator::text(135), QString(), language);
        language = answer ? answer->trimmed() : QString();
    }
    if (language.isEmpty())
        return {};
    Settings::current().GoogleLang = language;
    return search(projectId, host, language, silent);
}

ImportOutcome
SiteSearchImport::search(qint32 projectId, const QString& host, const QString& language, bool silent)
{
    const QString engine = Settings::current().SearchEngineUrl.trimmed();
    // A silent run logs the missing engine instead of showing a message; either way, the outcome
    // is Failed.
    if (engine.isEmpty()) {
        if (silent)
            Log::write(QStringLiteral("SiteSearchImport"), Translator::text(kNoSearchEngineText), 2);
        else
            Prompt::message(Translator::text(kNoSearchEngineText), {}, Prompt::Icon::Warning);
        return {ImportStatus::Failed, 0};
    }
    ProjectRecord project;
    if (!project.load(projectId))
        return {ImportStatus::Failed, 0};

    // These locals are pointed to by `rules`, so they must outlive every use of `rules` in this
    // function.
    const TextList ban = ProjectRows::banUrls(projectId);
    const TextList drop = ProjectRows::paramDrop(projectId);
    const TextList remove = ProjectRows::paramRemove(projectId);
    const LinkRules rules{project.mainUrl(),
                          project.caseSensitive(),
                          {project.extensionCrawlList(), project.extensionCheckList()},
                          &ban,
                          &drop,
                          &remove};
    const QString address = requestAddress(engine, host, language);
    // The busy pointer is held in an optional so it can be released before a message box and after
    // the loop.
    std::optional<BusyPointer> busy(std::in_place);
    const ResultPage page = fetchResultPage(address, project, rules);
    if (!page.error.isEmpty()) {
        busy.reset();
        if (!silent)
            Prompt::message(Strings::replaceParams(Translator::text(126), address) + QLatin1Char('\n')
                                + page.error,
                            {},
                            Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }

    qint64 count = 0;
    qint64 refused = 0;
    for (const QString& link : page.links) {
        const QString url = acceptedLink(link, rules);
        if (url.isEmpty())
            continue;
        if (SafeText::hasControlCharacters(url)) {
            ++refused;
            Log::write(QStringLiteral("SiteSearchImport"),
                       QStringLiteral("URL refused, it holds control characters: ")
                           + SafeText::singleLine(url),
                       2);
            continue;
        }
        // A link the queue refuses is logged and left out of `count`, which counts only links
        // actually queued.
        if (const Result<void> queued = CrawlerQueue::add(projectId, url, QLatin1String(kSourceMarker), true);
            !queued) {
            Log::write(QStringLiteral("SiteSearchImport"),
                       QStringLiteral("URL not queued: ") + queued.error().detail,
                       2);
            continue;
        }
        ++count;
    }
    busy.reset();
    QString text = Strings::replaceParams(Translator::text(125), count);
    if (refused > 0) {
        const QString refusedText = Strings::replaceParams(Translator::text(6108), refused);
        Log::write(QStringLiteral("SiteSearchImport"), refusedText, 2);
        text += QLatin1Char('\n') + refusedText;
    }
    // A silent run still logs refused links but shows no notice.
    if (!silent)
        StoreHost::current().showNotice(Translator::text(124), text, kNoticeSeconds);
    return {ImportStatus::Done, count};
}
