/*
 * Reads and writes single columns and filter lists of a project straight from the main connection,
 * without building a ProjectRecord. newProject makes a row in three steps inside a DbTransaction.
 * It inserts a row marked with a fresh temporary key, finds the ProjectId that row got by looking
 * the key up, then writes the new-project defaults into it. The three list readers share loadList,
 * which runs an ordered select and keeps the non-empty texts of the first column.
 */
#include "store/ProjectRows.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>

#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"

namespace {

/// The non-empty texts of the first column, in the order in which the rows were added.
TextList loadList(const QString& sql, qint32 projectId, bool pumpNowAndThen)
{
    TextList list;
    QSqlQuery rows = Connections::query(Connections::main(), sql, {projectId});
    while (rows.next()) {
        // Long ban lists keep the window alive; no transaction is open here.
        if (pumpNowAndThen && QRandomGenerator::global()->generateDouble() > 0.98)
            QCoreApplication::processEvents();
        const QString value = SqlValues::nzString(rows.value(0));
        // Empty texts are skipped, while duplicates still go into the list.
        if (!value.isEmpty())
            list.add(value, true);
    }
    return list;
}

} // namespace

qint32 ProjectRows::newProject()
{
    const QSqlDatabase db = Connections::main();
    // Inside a caller's transaction this one does not begin, and the caller's commit covers the rows.
    DbTransaction transaction(db, DbTransaction::Mode::Immediate);

    // The key is what lets the following select find this row and not another project's.
    const QString tempKey = SqlValues::makeTempKey();
    // Any count other than exactly one inserted row ends with 0.
    if (Connections::execute(QStringLiteral("INSERT INTO [TAB]Projects (TempKey) VALUES (?)"), {tempKey})
        != 1)
        return 0;
    const qint32 projectId = SqlValues::nzLong(Connections::scalar(
        db, QStringLiteral("SELECT ProjectId FROM [TAB]Projects WHERE TempKey = ?"), {tempKey}));
    if (projectId == 0)
        return 0;

    // The name comes from text 108 with the new id passed as its parameter.
    const int updated = Connections::execute(
        QStringLiteral(
            "UPDATE [TAB]Projects SET ProjectName = ?, MainUrl = ?, CaseSensitive = 0, ExtentionList = ?, "
            "RemoveSlash = 0, FtpSettings = '', Sitemap_DateInclude = 1, Sitemap_PriorityInclude = 1, "
            "Sitemap_FrequencyInclude = 1, Custom404 = '' WHERE ProjectId = ?"),
        {Strings::replaceParams(Translator::text(108), projectId),
         QStringLiteral("http://....."),
         QStringLiteral("htm,html"),
         projectId});
    if (updated != 1)
        return 0;
    // Commits only when this object began the transaction, and a failed commit also returns 0.
    if (transaction.isActive() && !transaction.commit())
        return 0;
    return projectId;
}

QString ProjectRows::extensionList(qint32 projectId)
{
    return SqlValues::nzString(
        Connections::scalar(Connections::main(),
                            QStringLiteral("SELECT ExtentionList FROM [TAB]Projects WHERE ProjectId = ?"),
                            {projectId}));
}

bool ProjectRows::caseSensitive(qint32 projectId)
{
    // Any nonzero value counts as true.
    return SqlValues::nzLong(Connections::scalar(
               Connections::main(),
               QStringLiteral("SELECT CaseSensitive FROM [TAB]Projects WHERE ProjectId = ?"),
               {projectId}))
           != 0;
}

TextList ProjectRows::banUrls(qint32 projectId)
{
    return loadList(
        QStringLiteral("SELECT Url FROM [TAB]UrlBan WHERE ProjectId = ? ORDER BY UrlBanId"), projectId, true);
}

TextList ProjectRows::paramDrop(qint32 projectId)
{
    return loadList(
        QStringLiteral("SELECT ParamText FROM [TAB]ParamDrop WHERE ProjectId = ? ORDER BY ParamDropId"),
        projectId,
        false);
}

TextList ProjectRows::paramRemove(qint32 projectId)
{
    return loadList(
        QStringLiteral("SELECT ParamText FROM [TAB]ParamRemove WHERE ProjectId = ? ORDER BY ParamRemoveId"),
        projectId,
        false);
}
