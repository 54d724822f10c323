/*
 * Writes the new-site wizard's rows through the main connection with bound values. Project texts
 * pass through projectText, which cuts them to the store's byte limit before
 * RowValues::storedText. Each write's row count goes through written(), so a statement that
 * touches no row also counts as a failure. createProject makes the row first and then fills it;
 * the other writes take its number.
 */
#include "ui/wizard/NewSiteRows.h"

#include "foundation/Log.h"
#include "foundation/SqlValues.h"
#include "foundation/Strings.h"
#include "store/Connections.h"
#include "store/ProjectRows.h"
#include "store/RowValues.h"
#include "store/UrlKeys.h"
#include "ui/wizard/NewSiteWizardRules.h"

namespace {

/// The store's limits, in bytes of the two-byte form: the project's texts and the short URL copy.
constexpr qint32 kProjectText = 498;
constexpr qint32 kShortUrl = 250;

// Cuts the text to kProjectText bytes of the two-byte form, then converts it for storage, so a
// long name or extension list is shortened.
QVariant projectText(const QString& text)
{
    return RowValues::storedText(Strings::limitBytes(text, kProjectText));
}

// Passes a failed write's error through. Any row count other than exactly 1, such as 0 from an
// update that matched no project, becomes an error with code 0.
Result<void> written(const Result<int>& result)
{
    if (!result)
        return result.error();
    if (*result != 1)
        return Error{0, QStringLiteral("no row written")};
    return {};
}

} // namespace

namespace NewSiteRows {

qint32 createProject(const NewSiteProject& project)
{
    const qint32 projectId = ProjectRows::newProject();
    // There is no row to fill; the caller gets 0 and nothing more is written.
    if (projectId == 0)
        return 0;
    // Seven values are bound in the order of the question marks, and the other columns get fixed
    // values in the statement itself. Case sensitivity is stored as -1 for true and 0 for false.
    const Result<void> updated = written(Connections::write(
        Connections::main(),
        QStringLiteral("UPDATE [TAB]Projects SET ProjectName = ?, MainUrl = ?, CaseSensitive = ?, "
                       "ExtentionList = ?, ExtentionCheckList = ?, RemoveSlash = 0, FtpSettings = ?, "
                       "Sitemap_DateInclude = 1, Sitemap_PriorityInclude = 1, Sitemap_FrequencyInclude = 1, "
                       "RemoveHtmlComments = 1, CrawlPriority = 100, Custom404 = '' WHERE ProjectId = ?"),
        {projectText(project.projectName),
         projectText(project.mainUrl),
         project.caseSensitive ? -1 : 0,
         projectText(project.extensions),
         projectText(project.checkExtensions),
         RowValues::storedText(project.ftpSettings),
         projectId}));
    if (!updated)
        Log::write(
            QStringLiteral("frmWizardNewSite:CreateProject"),
            QStringLiteral("Project %1 keeps its defaults: %2").arg(projectId).arg(updated.error().detail),
            2);
    return projectId;
}

Result<void> addMainUrl(qint32 projectId, const QString& mainUrl, bool caseSensitive)
{
    // The key follows the project's case rule and keeps a trailing slash; its hash goes into
    // UrlHash.
    const UrlKey key =
        UrlKeys::storeKey(mainUrl, UrlKeys::urlCase(caseSensitive), TrailingSlash::Keep, mainUrl);
    // The URL column gets a copy cut to kShortUrl bytes, while FullURL keeps the whole key URL.
    return written(Connections::write(
        Connections::main(),
        QStringLiteral("INSERT INTO [TAB]URLs (ProjectId, TempKey, Manual, URL, FullURL, Include, Crawl, "
                       "Priority, Frequency, UrlHash) VALUES (?, ?, -1, ?, ?, -1, -1, 1, 1, ?)"),
        {projectId,
         SqlValues::makeTempKey(),
         RowValues::storedText(Strings::limitBytes(key.url, kShortUrl)),
         RowValues::storedText(key.url),
         key.hash}));
}

Result<void> addParamRemove(qint32 projectId, const QString& name)
{
    return written(Connections::write(
        Connections::main(),
        QStringLiteral("INSERT INTO [TAB]ParamRemove (ProjectId, TempKey, ParamText) VALUES (?, ?, ?)"),
        {projectId, SqlValues::makeTempKey(), projectText(name)}));
}

Result<void> addSessionFilters(qint32 projectId)
{
    // Starts as success and takes only the first failure. If the second and fourth names fail, the
    // second's error is returned.
    Result<void> first;
    for (const QString& name : NewSiteWizardRules::sessionIdNames()) {
        // Each name on its own: one refused row does not keep the others out.
        if (Result<void> added = addParamRemove(projectId, name); !added && first)
            first = added;
    }
    return first;
}

Result<void> saveCustom404(qint32 projectId, const QString& text)
{
    // The marker is cut to the same limit as the other project texts.
    return written(
        Connections::write(Connections::main(),
                           QStringLiteral("UPDATE [TAB]Projects SET Custom404 = ? WHERE ProjectId = ?"),
                           {projectText(text), projectId}));
}

} // namespace NewSiteRows
