#include "store/ProjectRows.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>

#include "foundation/clsXTranslator.h"
#include "foundation/modXDAO.h"
#include "foundation/modXStrings.h"
#include "store/CrawlDb.h"
#include "store/DbTransaction.h"

namespace {

/// The non-empty texts of the first column, in the order in which the rows were added.
clsXSimpleList loadList(const QString& sql, qint32 projectId, bool pumpNowAndThen)
{
    clsXSimpleList list;
    QSqlQuery rows = CrawlDb_Query(g_objDbMain(), sql, {projectId});
    while (rows.next()) {
        // Long ban lists keep the window alive; no transaction is open here.
        if (pumpNowAndThen && QRandomGenerator::global()->generateDouble() > 0.98)
            QCoreApplication::processEvents();
        const QString value = Db_NzString(rows.value(0));
        if (!value.isEmpty())
            list.Add(value, true);
    }
    return list;
}

} // namespace

qint32 Project_New()
{
    const QSqlDatabase db = g_objDbMain();
    // Inside a caller's transaction this one does not begin, and the caller's commit covers the rows.
    DbTransaction transaction(db, DbTransaction::Mode::Immediate);

    const QString tempKey = Db_MakeTempKey();
    if (CrawlDb_Execute(QStringLiteral("INSERT INTO [TAB]Projects (TempKey) VALUES (?)"), {tempKey}) != 1)
        return 0;
    const qint32 projectId = Db_NzLong(CrawlDb_Scalar(
        db, QStringLiteral("SELECT ProjectId FROM [TAB]Projects WHERE TempKey = ?"), {tempKey}));
    if (projectId == 0)
        return 0;

    const int updated = CrawlDb_Execute(
        QStringLiteral(
            "UPDATE [TAB]Projects SET ProjectName = ?, MainUrl = ?, CaseSensitive = 0, ExtentionList = ?, "
            "RemoveSlash = 0, FtpSettings = '', Sitemap_DateInclude = 1, Sitemap_PriorityInclude = 1, "
            "Sitemap_FrequencyInclude = 1, Custom404 = '' WHERE ProjectId = ?"),
        {Str_ReplaceParams(g_objTranslator.T(108), projectId),
         QStringLiteral("http://....."),
         QStringLiteral("htm,html"),
         projectId});
    if (updated != 1)
        return 0;
    if (transaction.isActive() && !transaction.commit())
        return 0;
    return projectId;
}

QString Project_GetExtentionList(qint32 projectId)
{
    return Db_NzString(
        CrawlDb_Scalar(g_objDbMain(),
                       QStringLiteral("SELECT ExtentionList FROM [TAB]Projects WHERE ProjectId = ?"),
                       {projectId}));
}

bool Project_GetCaseSensitive(qint32 projectId)
{
    return Db_NzLong(
               CrawlDb_Scalar(g_objDbMain(),
                              QStringLiteral("SELECT CaseSensitive FROM [TAB]Projects WHERE ProjectId = ?"),
                              {projectId}))
           != 0;
}

clsXSimpleList Project_GetBanUrls(qint32 projectId)
{
    return loadList(
        QStringLiteral("SELECT Url FROM [TAB]UrlBan WHERE ProjectId = ? ORDER BY UrlBanId"), projectId, true);
}

clsXSimpleList Project_GetParamDrop(qint32 projectId)
{
    return loadList(
        QStringLiteral("SELECT ParamText FROM [TAB]ParamDrop WHERE ProjectId = ? ORDER BY ParamDropId"),
        projectId,
        false);
}

clsXSimpleList Project_GetParamRemove(qint32 projectId)
{
    return loadList(
        QStringLiteral("SELECT ParamText FROM [TAB]ParamRemove WHERE ProjectId = ? ORDER BY ParamRemoveId"),
        projectId,
        false);
}
