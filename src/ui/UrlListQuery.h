#pragma once
#include <QString>

/// Which rows the URL list shows for a project: all its URLs in the order of the sort setting, or only
/// the first rows of that order.
struct UrlListQuery
{
    qint32 projectId = 0;
    /// The ORDER BY list: column names, each optionally followed by ASC or DESC.
    QString orderBy;
    /// The number of rows shown; 0 for all.
    int rowLimit = 0;
    /// Whether the "Show all URLs" box is offered (it is not when every row is shown anyway).
    bool showAllOffered = true;

    /// The query for the settings `showCount` (`UrlShowCount`) and `sortFields` (`UrlSortFields`): with 11
    /// or more rows to show and "Show all URLs" not ticked, only that many; with 10 or fewer, all rows and
    /// no "Show all URLs". A sort setting that is not a plain column list gives "Manual,Url".
    static UrlListQuery
    forProject(qint32 projectId, int showCount, const QString& sortFields, bool showAllTicked);

    /// The statement: every column of the project's URLs rows; the project number bound as the first value
    /// and the row limit, when there is one, as the second.
    QString selectSql() const;
};
