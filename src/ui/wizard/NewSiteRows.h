#pragma once
#include <QString>

#include "foundation/Result.h"

/// What the new-site wizard writes into the new project's row.
struct NewSiteProject
{
    QString projectName;
    QString mainUrl;
    bool caseSensitive = false;
    QString extensions;
    QString checkExtensions;
    /// The serial text of the FTP settings.
    QString ftpSettings;
};

/// The rows the new-site wizard writes: the project, its main URL and its session-id filters, and later
/// its not-found text. Every value is bound.
namespace NewSiteRows {

/// Makes a project row with the store's defaults and writes the wizard's values into it with one update;
/// its number, or 0 when no row could be made. A failed update leaves the defaults (logged).
[[nodiscard]] qint32 createProject(const NewSiteProject& project);

/// The hand-made URL row of the main URL, as it stands (apostrophes included), with the hash of its key.
[[nodiscard]] Result<void> addMainUrl(qint32 projectId, const QString& mainUrl, bool caseSensitive);

/// One `ParamRemove` row.
[[nodiscard]] Result<void> addParamRemove(qint32 projectId, const QString& name);

/// The session-id names as `ParamRemove` rows, in their order; each is tried, the first failure is returned.
[[nodiscard]] Result<void> addSessionFilters(qint32 projectId);

/// The project's `Custom404` text.
[[nodiscard]] Result<void> saveCustom404(qint32 projectId, const QString& text);

} // namespace NewSiteRows
