/*
 * Builds a project's general statistics report and writes it to its stat file. `write` loads the
 * project and joins the shared head and project line, `generalLists` and `robotsSection` before
 * the closing. `generalLists` counts URLs on the main connection and queue entries by state on the
 * queue connection. It then appends the aborted entries, the oldest included pages and three
 * filter lists, each under its translated heading. `robotsSection` adds the saved robots file only
 * when that file exists.
 */
#include "generators/StatisticsReport.h"

#include <QFileInfo>

#include "foundation/Clock.h"
#include "foundation/DateSerial.h"
#include "foundation/Files.h"
#include "foundation/SafeText.h"
#include "foundation/Translator.h"
#include "generators/ReportPieces.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"

using ReportPieces::kCrLf;

namespace {

constexpr int kOldestPages = 20;
// Queue states that are counted as waiting and listed as aborted.
constexpr int kStateWaiting = 0;
constexpr int kStateAborted = 3;

/// The first column of each row (Null as the empty text), indented by four blanks.
QString columnList(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QStringList rows;
    StoreStatement statement(db, sql, values);
    while (statement.next())
        rows << SafeText::singleLine(statement.value(0).toString());
    return ReportPieces::indent(rows.join(kCrLf), 4);
}

/// One row per aborted queue entry: text 697 with the entry's URL and the page it was found on.
QString abortedList(qint32 projectId)
{
    const QString format = ReportPieces::rowTemplate(697);
    QStringList rows;
    // Read on the queue connection, not the main one, and sorted by URL rather than by the full
    // URL it prints.
    StoreStatement statement(Connections::queue(),
                             QStringLiteral("SELECT FullURL, FullLinkFrom FROM [TAB]CrawlerQueue "
                                            "WHERE State = ? AND ProjectId = ? ORDER BY URL"),
                             {kStateAborted, projectId});
    while (statement.next())
        rows << ReportPieces::fill(format, {statement.value(0).toString(), statement.value(1).toString()});
    // With no aborted entries, this is empty and only the count line above it remains.
    return ReportPieces::indent(rows.join(kCrLf), 4);
}

/// The oldest included pages: the URL, a blank and text 698 with the age in days (empty without a date).
QString oldestList(qint32 projectId)
{
    const QString format = ReportPieces::rowTemplate(698);
    const QDateTime now = Clock::now();
    QStringList rows;
    // Ascending dates put the oldest first; SQLite sorts Null first, so pages without a date lead
    // the list with an empty age.
    StoreStatement statement(Connections::main(),
                             QStringLiteral("SELECT FullURL, CurrentDate FROM [TAB]URLs "
                                            "WHERE Include <> 0 AND ProjectId = ? "
                                            "ORDER BY CurrentDate, URL LIMIT ?"),
                             {projectId, kOldestPages});
    while (statement.next()) {
        const QVariant date = statement.value(1);
        // Calendar days crossed on the wall clock, as the page dates are kept.
        const QString age =
            date.isNull() ? QString()
                          : QString::number(Clock::unitChanges(fromDateSerial(date.toDouble()), now, 86400));
        // One blank separates the URL from the age text here, where the speed lists use three.
        rows << SafeText::singleLine(statement.value(0).toString()) + QLatin1Char(' ')
                    + ReportPieces::fill(format, {age});
    }
    return ReportPieces::indent(rows.join(kCrLf), 4);
}

QString countLine(int textNr, qint64 value)
{
    // For example, text 686 and 120 give the heading, a blank, "120" and a line break.
    return Translator::text(textNr) + QLatin1Char(' ') + QString::number(value) + kCrLf;
}

} // namespace

QString StatisticsReport::generalLists(const ProjectRecord& project)
{
    const qint32 id = project.projectId();
    const QSqlDatabase main = Connections::main();
    const QSqlDatabase queue = Connections::queue();
    QString text;
    // The flag counts read the table in one pass ("+ProjectId"): looking up a row per index entry is many
    // times slower when the project holds most of the table.
    text += countLine(686,
                      ReportPieces::count(
                          main, QStringLiteral("SELECT COUNT(*) FROM [TAB]URLs WHERE ProjectId = ?"), {id}));
    text +=
        countLine(687,
                  ReportPieces::count(
                      main,
                      QStringLiteral("SELECT COUNT(*) FROM [TAB]URLs WHERE +ProjectId = ? AND Include <> 0"),
                      {id}));
    text +=
        countLine(688,
                  ReportPieces::count(
                      main,
                      QStringLiteral("SELECT COUNT(*) FROM [TAB]URLs WHERE +ProjectId = ? AND Crawl <> 0"),
                      {id}));
    // The same query serves both queue counts, bound once with the waiting state and once with the
    // aborted state.
    const QString queueCount =
        QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue WHERE State = ? AND ProjectId = ?");
    // The waiting count sits on one line between texts 689 and 690, so it is not built with
    // `countLine`.
    text += Translator::text(689) + QLatin1Char(' ')
            + QString::number(ReportPieces::count(queue, queueCount, {kStateWaiting, id})) + QLatin1Char(' ')
            + Translator::text(690) + kCrLf;
    text += countLine(696, ReportPieces::count(queue, queueCount, {kStateAborted, id}));
    // The list of aborted entries follows right under their count.
    text += abortedList(id) + kCrLf;
    text += Translator::text(691) + kCrLf;
    text += oldestList(id) + kCrLf + kCrLf;
    // Banned URLs, sorted; an empty table leaves the heading followed by blank lines.
    text += Translator::text(692) + kCrLf
            + columnList(
                main, QStringLiteral("SELECT Url FROM [TAB]UrlBan WHERE ProjectId = ? ORDER BY Url"), {id})
            + kCrLf + kCrLf;
    // Parameter texts of `ParamDrop`, then of `ParamRemove`, each sorted and laid out like the ban
    // list.
    text += Translator::text(693) + kCrLf
            + columnList(
                main,
                QStringLiteral("SELECT ParamText FROM [TAB]ParamDrop WHERE ProjectId = ? ORDER BY ParamText"),
                {id})
            + kCrLf + kCrLf;
    text += Translator::text(694) + kCrLf
            + columnList(main,
                         QStringLiteral(
                             "SELECT ParamText FROM [TAB]ParamRemove WHERE ProjectId = ? ORDER BY ParamText"),
                         {id})
            + kCrLf + kCrLf;
    return text;
}

QString StatisticsReport::robotsSection(const ProjectRecord& project)
{
    const QString path = project.robotsFileName(true);
    const QFileInfo info(path);
    // When the path is missing or is not a regular file, the whole section is left out, heading
    // included.
    if (!info.isFile())
        return {};
    // Text 695 gets the file's modification time. The file's contents follow, indented by four
    // blanks, then a blank line.
    return ReportPieces::fill(Translator::text(695), {ReportPieces::dateTime(info.lastModified())}) + kCrLf
           + ReportPieces::indent(Files::readAll(path), 4) + kCrLf + kCrLf;
}

WriteResult StatisticsReport::write(qint32 projectId)
{
    ProjectRecord project;
    // An unknown project writes nothing and reports the id in the message.
    if (!project.load(projectId))
        return {WriteStatus::ReadFailed, {}, QStringLiteral("Project %1 not found").arg(projectId)};
    const QString text = ReportPieces::head(project) + ReportPieces::projectLine(project)
                         + generalLists(project) + robotsSection(project) + ReportPieces::closing();
    // The target path comes from the project's `statFileName`; `writeFile` gets the name
    // "StatisticsReport" along with it.
    return ReportPieces::writeFile(QStringLiteral("StatisticsReport"), project.statFileName(), text);
}
