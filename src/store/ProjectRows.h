#pragma once
#include <QString>

#include "foundation/TextList.h"

/// Direct access to a project's row of `Projects` and to its three filter lists, without loading the whole
/// project record.

namespace ProjectRows {

/// Adds a project row with the defaults of a new project (name text 108 with the new number, main URL
/// "http://.....", extensions "htm,html", no flags, the three sitemap switches on); its `ProjectId`, or 0
/// when no row could be made.
qint32 newProject();

/// The project's `ExtentionList`; empty for Null or a missing project.
QString extensionList(qint32 projectId);

/// The project's `CaseSensitive` flag; false for 0, Null or a missing project.
bool caseSensitive(qint32 projectId);

/// The filter lists in database order, empty texts left out, duplicates kept; the caller owns the list.
TextList banUrls(qint32 projectId);
TextList paramDrop(qint32 projectId);
TextList paramRemove(qint32 projectId);

} // namespace ProjectRows
