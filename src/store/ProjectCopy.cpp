/*
 * Copies one project with all its rows into a new project in the main database. `run` loads the
 * source and creates the new project through `ProjectRows::newProject`. It then fills the new
 * project in order: the project row first, updated in place because it already exists, then the
 * ban list, parameter lists and URLs, which are inserted. Each table goes through `copyRows`,
 * which reads the source keys first and then copies row by row. Fixed values override the copied
 * columns, each row gets a new TempKey, and the progress moves by one per row. A row that fails is
 * reported in a message, and the copy goes on.
 */
#include "store/ProjectCopy.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "foundation/KeyedList.h"
#include "foundation/Prompter.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/RowValues.h"
#include "store/StoreHost.h"

namespace {

bool isSkipped(const QString& column, const QString& skipList)
{
    // "tempkey" is always skipped, and a new one is set later. For example, "ProjectId,URLId"
    // becomes ",ProjectId,URLId,tempkey,". Column "urlid" matches because the test ignores case.
    // Column "Id" does not match, because the commas make only whole names count.
    const QString list = QLatin1Char(',') + skipList + QStringLiteral(",tempkey,");
    return list.contains(QLatin1Char(',') + column + QLatin1Char(','), Qt::CaseInsensitive);
}

/// The source rows' keys, read before any row is written.
QList<qint64> sourceRowIds(const QString& table, qint32 projectId)
{
    QList<qint64> ids;
    // Holding all keys up front means no SELECT stays open while rows are written, and each row is
    // fetched afresh by key.
    QSqlQuery query =
        Connections::query(Connections::main(),
                           QStringLiteral("SELECT rowid FROM [TAB]") + SqlValues::quoteIdentifier(table)
                               + QStringLiteral(" WHERE ProjectId = ? ORDER BY rowid"),
                           {projectId});
    while (query.next())
        ids.append(query.value(0).toLongLong());
    return ids;
}

/// Writes one row; the database's error, or an invalid error when it was written.
QSqlError writeRow(const QString& table, const RowValues& row, qint32 newProjectId, bool edit)
{
    // An update targets the row whose ProjectId is the new id, which `newProject` made.
    QSqlQuery query =
        edit
            ? RowValues::updateRow(Connections::main(), table, row, QStringLiteral("ProjectId"), newProjectId)
            : RowValues::insertRow(Connections::main(), table, row);
    if (!query.isActive())
        return query.lastError();
    // Zero affected rows means that project row is gone, and it is reported as an error.
    if (edit && query.numRowsAffected() != 1)
        return QSqlError(
            QStringLiteral("The project row to copy into is missing."), {}, QSqlError::StatementError);
    return {};
}

void copyOneRow(const QString& table,
                qint64 sourceRowId,
                qint32 newProjectId,
                const KeyedList& fixedValues,
                const QString& skipList,
                bool edit)
{
    QSqlQuery source =
        Connections::query(Connections::main(),
                           QStringLiteral("SELECT * FROM [TAB]") + SqlValues::quoteIdentifier(table)
                               + QStringLiteral(" WHERE rowid = ?"),
                           {sourceRowId});
    // A row removed since its key was read is passed over without a message.
    if (!source.next())
        return; // gone meanwhile
    const QSqlRecord record = source.record();
    RowValues row;
    for (int i = 0; i < record.count(); ++i) {
        if (!isSkipped(record.fieldName(i), skipList))
            row.set(record.fieldName(i), record.value(i));
    }
    // The source query is released before the write to the same table.
    source.finish();
    // Fixed values are set after the copied columns, so they override them. The KeyedList is
    // indexed from 1.
    for (qsizetype i = 1; i <= fixedValues.count(); ++i)
        row.set(fixedValues.key(qlonglong(i)), fixedValues.item(qlonglong(i)));
    row.set(QStringLiteral("TempKey"), SqlValues::makeTempKey());

    const QSqlError error = writeRow(table, row, newProjectId, edit);
    if (error.isValid()) {
        // The database's own text is preferred; the driver's text is the fallback. After the
        // message, the next row is copied.
        const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        Prompt::message(text, {}, Prompt::Icon::None);
    }
}

void copyTable(const QString& table,
               int labelText,
               qint32 sourceProjectId,
               qint32 newProjectId,
               const QString& skipList,
               StoreProgress& progress)
{
    progress.setLabel(Translator::text(labelText));
    KeyedList fixedValues;
    fixedValues.add(QStringLiteral("ProjectId"), newProjectId);
    ProjectCopy::copyRows(table, sourceProjectId, newProjectId, fixedValues, skipList, progress, false);
}

} // namespace

qint32 ProjectCopy::run(qint32 sourceProjectId)
{
    ProjectRecord source;
    if (!source.load(sourceProjectId))
        return 0;

    // Events are processed once so the progress label shows before the first query.
    std::unique_ptr<StoreProgress> progress = StoreHost::current().openProgress(Translator::text(146));
    progress->setLabel(Translator::text(147));
    QCoreApplication::processEvents();

    // 0 means no project was made. The progress object is released before the critical message,
    // and the caller gets 0.
    const qint32 newProjectId = ProjectRows::newProject();
    if (newProjectId == 0) {
        progress.reset();
        Prompt::message(Translator::text(741), {}, Prompt::Icon::Critical);
        return 0;
    }
    // The project row goes first; it updates the row that `newProject` made.
    ProjectCopy::copyProjectRow(sourceProjectId, newProjectId, *progress);
    ProjectCopy::copyBanList(sourceProjectId, newProjectId, *progress);
    ProjectCopy::copyParamDrop(sourceProjectId, newProjectId, *progress);
    ProjectCopy::copyParamRemove(sourceProjectId, newProjectId, *progress);
    ProjectCopy::copyUrls(sourceProjectId, newProjectId, *progress);
    return newProjectId;
}

void ProjectCopy::copyProjectRow(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    // The name gets " (copy)". ProjectId and ProjectName are skipped in the copy and come from the
    // fixed values instead.
    const ProjectRecord source = ProjectRecord::orStandIn(sourceProjectId);
    progress.setLabel(Translator::text(148));
    KeyedList fixedValues;
    fixedValues.add(QStringLiteral("ProjectId"), newProjectId);
    fixedValues.add(QStringLiteral("ProjectName"), source.projectName() + QStringLiteral(" (copy)"));
    ProjectCopy::copyRows(QStringLiteral("Projects"),
                          sourceProjectId,
                          newProjectId,
                          fixedValues,
                          QStringLiteral("ProjectId,ProjectName"),
                          progress,
                          true);
}

void ProjectCopy::copyBanList(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("UrlBan"),
              149,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,UrlBanId"),
              progress);
}

void ProjectCopy::copyParamDrop(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("ParamDrop"),
              150,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,ParamDropId"),
              progress);
}

void ProjectCopy::copyParamRemove(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("ParamRemove"),
              151,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,ParamRemoveId"),
              progress);
}

void ProjectCopy::copyUrls(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress)
{
    copyTable(QStringLiteral("URLs"),
              152,
              sourceProjectId,
              newProjectId,
              QStringLiteral("ProjectId,URLId"),
              progress);
}

void ProjectCopy::copyRows(const QString& table,
                           qint32 sourceProjectId,
                           qint32 newProjectId,
                           const KeyedList& fixedValues,
                           const QString& skipList,
                           StoreProgress& progress,
                           bool edit)
{
    // Rows for project 0 (no new project) or into the source itself would mix projects.
    if (newProjectId <= 0 || newProjectId == sourceProjectId)
        return;
    const QList<qint64> ids = sourceRowIds(table, sourceProjectId);
    progress.setValue(0);
    // The maximum is the number of rows, and the value runs from 1 to that number.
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
