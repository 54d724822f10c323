#include "generators/DuplicateContentReport.h"

#include <vector>

#include <QSqlError>
#include <QSqlQuery>

#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeText.h"
#include "foundation/Translator.h"
#include "generators/ReportPieces.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"

using ReportPieces::kCrLf;

namespace {

/// A page has content to compare when it has a hash; check-only pages and empty bodies store Null, or
/// 0 without a size.
constexpr char kHasContent[] = "PageHash IS NOT NULL AND (PageHash <> 0 OR IFNULL(PageSize, 0) <> 0)";

/// What the switch-off needs of a listed page.
struct GroupMember
{
    qint64 urlId = 0;
    qint64 pageHash = 0;
    bool included = false;
};

bool switchOffChosen(DuplicateSwitchOff switchOff)
{
    switch (switchOff) {
    case DuplicateSwitchOff::SwitchOff:
        return true;
    case DuplicateSwitchOff::Keep:
        return false;
    case DuplicateSwitchOff::Ask:
        break;
    }
    return Prompt::yesNo(QStringLiteral("Disable any duplicate content automatically?"));
}

/// Lists every page of the project whose hash at least two included pages share, by hash, then by URL:
/// one line each ("URL   (title)"), an empty line between groups. Returns what the switch-off needs.
std::vector<GroupMember> listGroups(qint32 projectId, ReportPieces::TextSink& out)
{
    // "+ProjectId": the whole table is read in one pass, which is far faster than a row lookup per
    // index entry when a project holds most of the table.
    const QString sql =
        QStringLiteral("SELECT UrlId, PageHash, Include, FullURL, Title FROM [TAB]URLs "
                       "WHERE +ProjectId = ? AND %1 AND PageHash IN ("
                       "SELECT PageHash FROM [TAB]URLs WHERE +ProjectId = ? AND Include <> 0 AND %1 "
                       "GROUP BY PageHash HAVING COUNT(*) > 1) "
                       "ORDER BY PageHash, URL")
            .arg(QLatin1String(kHasContent));
    std::vector<GroupMember> rows;
    StoreStatement statement(Connections::main(), sql, {projectId, projectId});
    if (!statement.isActive())
        Log::write(QStringLiteral("DuplicateContentReport"), statement.lastError().text());
    while (statement.next()) {
        const GroupMember row{statement.value(0).toLongLong(),
                              statement.value(1).toLongLong(),
                              statement.value(2).toLongLong() != 0};
        if (!rows.empty()) {
            out.append(kCrLf);
            if (row.pageHash != rows.back().pageHash)
                out.append(kCrLf);
        }
        out.append(SafeText::singleLine(statement.value(3).toString()) + QStringLiteral("   (")
                   + SafeText::singleLine(statement.value(4).toString()) + QLatin1Char(')'));
        rows.push_back(row);
    }
    return rows;
}

/// The pages to switch off: in each group every page but its first included one.
std::vector<qint64> duplicatesOf(const std::vector<GroupMember>& rows)
{
    std::vector<qint64> ids;
    std::size_t start = 0;
    while (start < rows.size()) {
        std::size_t end = start;
        while (end < rows.size() && rows[end].pageHash == rows[start].pageHash)
            ++end;
        bool kept = false;
        for (std::size_t i = start; i < end; ++i) {
            if (rows[i].included && !kept)
                kept = true;
            else
                ids.push_back(rows[i].urlId);
        }
        start = end;
    }
    return ids;
}

void switchOff(const std::vector<qint64>& ids)
{
    if (ids.empty())
        return;
    const QString place = QStringLiteral("DuplicateContentReport");
    DbTransaction transaction(Connections::main(), DbTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        Log::write(place, QStringLiteral("Duplicates not switched off: ") + transaction.error().text());
        return;
    }
    QSqlQuery update = Connections::prepare(
        Connections::main(), QStringLiteral("UPDATE [TAB]URLs SET Include = 0, Crawl = 0 WHERE UrlId = ?"));
    for (const qint64 id : ids) {
        update.bindValue(0, id);
        // A page that cannot be updated stays as it was; the others still go.
        if (!update.exec())
            Log::write(place,
                       QStringLiteral("Page %1 not switched off: %2").arg(id).arg(update.lastError().text()));
    }
    update.finish();
    if (!transaction.commit())
        Log::write(place, QStringLiteral("Duplicates not switched off: ") + transaction.error().text());
}

} // namespace

void DuplicateContentReport::duplicateList(const ProjectRecord& project,
                                           DuplicateSwitchOff choice,
                                           ReportPieces::TextSink& out)
{
    const bool off = switchOffChosen(choice);
    out.append(Translator::text(706) + kCrLf);
    const std::vector<GroupMember> rows = listGroups(project.projectId(), out);
    out.append(kCrLf + kCrLf + kCrLf);
    if (off)
        switchOff(duplicatesOf(rows));
}

QString DuplicateContentReport::duplicateList(const ProjectRecord& project, DuplicateSwitchOff choice)
{
    ReportPieces::StringSink text;
    duplicateList(project, choice, text);
    return text.text();
}

WriteResult DuplicateContentReport::write(qint32 projectId, DuplicateSwitchOff switchOff)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return {WriteStatus::ReadFailed, {}, QStringLiteral("Project %1 not found").arg(projectId)};
    ReportPieces::ReportFile file(QStringLiteral("DuplicateContentReport"),
                                  project.generalFileName(QStringLiteral("StatDup.txt")));
    file.append(ReportPieces::head(project) + ReportPieces::projectLine(project));
    duplicateList(project, switchOff, file);
    file.append(ReportPieces::closing());
    return file.commit();
}
