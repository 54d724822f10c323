/*
 * Copies one project into a new project in the main database. ProjectDup_Run checks that the
 * source exists, opens a progress window and makes an empty project row with Project_New. It then
 * overwrites that row with the source's settings and adds copies of the source's UrlBan,
 * ParamDrop, ParamRemove and URLs rows, in that order. Every table copy goes through
 * ProjectDup_CopyRows, which first lists the source row keys and then reads, reshapes and writes
 * one row at a time. A row that fails to write is reported to the user, and the copy goes on.
 */
#include "store/ProjectDup.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "foundation/Prompter.h"
#include "foundation/clsXCollection.h"
#include "foundation/clsXTranslator.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/ProjectRows.h"
#include "store/RowValues.h"
#include "store/StoreServices.h"
#include "store/clsCProject.h"

namespace {

// Matches whole names between commas, so a column is never matched by part of a longer name.
bool isSkipped(const QString& column, const QString& skipList)
{
    // Example: skip list "ProjectId,UrlBanId" becomes ",ProjectId,UrlBanId,tempkey,". Column
    // "urlbanid" then matches ",urlbanid," regardless of case, so TempKey is skipped on every call
    // even with an empty skip list.
    const QString list = QLatin1Char(',') + skipList + QStringLiteral(",tempkey,");
    return list.contains(QLatin1Char(',') + column + QLatin1Char(','), Qt::CaseInsensitive);
}

/// The source rows' keys, read before any row is written.
QList<qint64> sourceRowIds(const QString& table, qint32 projectId)
{
    // Reading all keys first means no SELECT cursor stays open on the table while rows are
    // inserted into it.
    QList<qint64> ids;
    QSqlQuery query = CrawlDb_Query(g_objDbMain(),
                                    QStringLiteral("SELECT rowid FROM [TAB]") + Db_Quote(table)
                                        + QStringLiteral(" WHERE ProjectId = ? ORDER BY rowid"),
                                    {projectId});
    while (query.next())
        ids.append(query.value(0).toLongLong());
    return ids;
}

/// Writes one row; the database's error, or an invalid error when it was written.
QSqlError writeRow(const QString& table, const RowValues& row, qint32 newProjectId, bool edit)
{
    // In edit mode the values update the row whose ProjectId is the new project; otherwise they
    // are inserted as a new row.
    QSqlQuery query =
        edit ? RowValues_Update(g_objDbMain(), table, row, QStringLiteral("ProjectId"), newProjectId)
             : RowValues_Insert(g_objDbMain(), table, row);
    if (!query.isActive())
        return query.lastError();
    // An update that touches no row would otherwise count as success, so the missing target row is
    // reported as a statement error.
    if (edit && query.numRowsAffected() != 1)
        return QSqlError(
            QStringLiteral("The project row to copy into is missing."), {}, QSqlError::StatementError);
    return {};
}

void copyOneRow(const QString& table,
                qint64 sourceRowId,
                qint32 newProjectId,
                const clsXCollection& fixedValues,
                const QString& skipList,
                bool edit)
{
    // Each row is read again by its rowid, so what is copied is the row as it is now, not as it
    // was when the keys were listed.
    QSqlQuery source = CrawlDb_Query(g_objDbMain(),
                                     QStringLiteral("SELECT * FROM [TAB]") + Db_Quote(table)
                                         + QStringLiteral(" WHERE rowid = ?"),
                                     {sourceRowId});
    // A row deleted since its key was listed is skipped without a message.
    if (!source.next())
        return; // gone meanwhile
    const QSqlRecord record = source.record();
    RowValues row;
    for (int i = 0; i < record.count(); ++i) {
        if (!isSkipped(record.fieldName(i), skipList))
            row.set(record.fieldName(i), record.value(i));
    }
    // Finishes the read before the write, so the same connection has no open statement on the
    // table.
    source.finish();
    // The collection is indexed from 1 to Count, as this loop uses it. Fixed values are set after
    // the record's columns, so they override a same-named column that the skip list let through.
    for (qsizetype i = 1; i <= fixedValues.Count(); ++i)
        row.set(fixedValues.Key(qlonglong(i)), fixedValues.Item(qlonglong(i)));
    // Set last, so each copy gets its own TempKey even if the fixed values held one.
    row.set(QStringLiteral("TempKey"), Db_MakeTempKey());

    const QSqlError error = writeRow(table, row, newProjectId, edit);
    if (error.isValid()) {
        // The driver's own text is preferred because it names the constraint or column that
        // failed; the generic text is used when it is empty.
        const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        Prompt::message(text, {}, Prompt::Icon::None);
    }
}

// Copies every row of a per-project list table into the new project as new rows, with only
// ProjectId fixed. The skip list must name the table's key column so the database gives each copy
// a fresh key.
void copyTable(const QString& table,
               int labelText,
               qint32 sourceProjectId,
               qint32 newProjectId,
               const QString& skipList,
               StoreProgress& progress)
{
    progress.setLabel(g_objTranslator.T(labelText));
    clsXCollection fixedValues;
    fixedValues.Add(QStringLiteral("ProjectId"), newProjectId);
    ProjectDup_CopyRows(table, sourceProjectId, newProjectId, fixedValues, skipList, progress, false);
}

} // namespace

// Returns 0 without creating anything when the source cannot be loaded.
qint32 ProjectDup_Run(qint32 sourceProjectId)
{
    clsCProject source;
    if (!source.GetProject(sourceProjectId))
        return 0;

    std::unique_ptr<StoreProgress> progress = StoreServices::current().openProgress(g_objTranslator.T(146));
    progress->setLabel(g_objTranslator.T(147));
    // Lets the progress window paint before the first database work.
    QCoreApplication::processEvents();

    const qint32 newProjectId = Project_New();
    if (newProjectId == 0) {
        // Closes the progress window before the error message is shown.
        progress.reset();
        Prompt::message(g_objTranslator.T(741), {}, Prompt::Icon::Critical);
        return 0;
    }
    // The project row must come first, because it fills the row that Project_New made; the list
    // and URL copies only add rows that point to its ProjectId.
    ProjectDup_CopyProjectRow(sourceProjectId, newProjectId, *progress);
    ProjectDup_CopyBanList(sourceProjectId, newProjectId, *progress);
    ProjectDup_CopyParamDrop(sourceProjectId, newProjectId, *progress);
    ProjectDup_CopyParamRemove(sourceProjectId, newProjectId, *progress);
    ProjectDup_CopyUrls(sourceProjectId, newProjectId, *progress);
    return newProjectId;
}

// ProjectId and ProjectName are skipped from the source record and set as fixed values instead.
// For example, "Shop" becomes "Shop (copy)". Edit mode makes this an update of the single new row,
// not an insert.
void ProjectDup_CopyProjectRow(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    clsCProject source;
    source.GetProject(sourceProjectId);
    progress.setLabel(g_objTranslator.T(148));
    clsXCollection fixedValues;
    fixedValues.Add(QStringLiteral("ProjectId"), newProjectId);
    fixedValues.Add(QStringLiteral("ProjectName"), source.ProjectName() + QStringLiteral(" (copy)"));
    ProjectDup_CopyRows(QStringLiteral("Projects"),
                        sourceProjectId,
                        newProjectId,
                        fixedValues,
                        QStringLiteral("ProjectId,ProjectName"),
                        progress,
                        true);
}

void ProjectDup_CopyBanList(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("UrlBan"),
              149,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,UrlBanId"),
              progress);
}

void ProjectDup_CopyParamDrop(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("ParamDrop"),
              150,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,ParamDropId"),
              progress);
}

void ProjectDup_CopyParamRemove(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("ParamRemove"),
              151,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,ParamRemoveId"),
              progress);
}

void ProjectDup_CopyUrls(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("URLs"),
              152,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,URLId"),
              progress);
}

// The progress maximum is the number of source rows. The value goes up by one per row, including
// rows that were deleted meanwhile or failed to write.
void ProjectDup_CopyRows(const QString& table,
                         qint32 sourceProjectId,
                         qint32 newProjectId,
                         const clsXCollection& fixedValues,
                         const QString& skipList,
                         StoreProgress& progress,
                         bool edit)
{
    // Rows for project 0 (no new project) or into the source itself would mix projects.
    if (newProjectId <= 0 || newProjectId == sourceProjectId)
        return;
    // Empty for a source without rows; the loop then does nothing and the progress shows 0 of 0.
    const QList<qint64> ids = sourceRowIds(table, sourceProjectId);
    progress.setValue(0);
    progress.setMaximum(ids.size());
    qint64 counter = 0;
    for (const qint64 id : ids) {
        progress.setValue(++counter);
        // Each row commits on its own, so no transaction is open while the windows run.
        if (QRandomGenerator::global()->generateDouble() > 0.9)
            QCoreApplication::processEvents();
        copyOneRow(table, id, newProjectId, fixedValues, skipList, edit);
    }
}
