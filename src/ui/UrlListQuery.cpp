/*
 * Turns the URL-list settings into a row limit, a checked ORDER BY list and whether to offer "Show
 * all URLs"; selectSql assembles the statement from them.
 */
#include "ui/UrlListQuery.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// With a showCount of 10 or fewer, every row is shown and the box is hidden.
constexpr int kSmallestLimit = 11;

/// True for "Col", "Col ASC", "Col desc" and lists of them, the only text put into the statement itself.
bool isColumnList(const QString& fields)
{
    // One entry: an identifier with optional blanks and an optional ASC or DESC, in any letter
    // case.
    static const QRegularExpression kColumn(
        QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*(\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // An empty setting splits into one empty entry, which fails the match and gives the default
    // order.
    const QStringList columns = fields.split(QLatin1Char(','));
    for (const QString& column : columns) {
        if (!kColumn.match(column).hasMatch())
            return false;
    }
    return true;
}

} // namespace

UrlListQuery
UrlListQuery::forProject(qint32 projectId, int showCount, const QString& sortFields, bool showAllTicked)
{
    UrlListQuery query;
    query.projectId = projectId;
    query.orderBy = isColumnList(sortFields) ? sortFields.trimmed() : QStringLiteral("Manual,Url");
    query.showAllOffered = showCount >= kSmallestLimit;
    // With showCount 50, the limit is 50 when the box is unticked and 0 when it is ticked; with
    // showCount 10, it is 0.
    query.rowLimit = query.showAllOffered && !showAllTicked ? showCount : 0;
    return query;
}

QString UrlListQuery::selectSql() const
{
    // orderBy is either checked column text or the default, and the values are bound, not
    // inserted.
    QString sql = QStringLiteral("SELECT * FROM URLs WHERE ProjectId = ? ORDER BY ") + orderBy;
    if (rowLimit > 0)
        sql += QStringLiteral(" LIMIT ?");
    return sql;
}
