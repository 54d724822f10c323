/*
 * Builds a project's speed report and writes it to a file. `write` loads the project, then joins
 * the shared head, the project line, the four top lists from `speedLists` and the closing, and
 * hands the text to `ReportPieces::writeFile`. Each list comes from one `kLists` entry. `topList`
 * puts the entry's condition and order into one query over the project's included URLs, keeps at
 * most `kTopRows` rows, and prints each page URL with the entry's figure to one decimal.
 */
#include "generators/SpeedReport.h"

#include "foundation/SafeText.h"
#include "foundation/Translator.h"
#include "generators/ReportPieces.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"

using ReportPieces::kCrLf;

namespace {

// Row limit of every list, bound to the query's LIMIT parameter.
constexpr int kTopRows = 30;

/// One top list: which pages qualify, their order, and the figure shown in the row text.
struct SpeedList
{
    int headingText;
    int rowText;
    const char* condition;
    // Put into ORDER BY as it stands; the throughput entry has no DESC, so its list starts with
    // the lowest ratio.
    const char* order;
    /// The figure's expression over the row's columns (seconds and characters).
    double (*figure)(double pageSize, double downloadSecs, double parseSecs);
};

// The throughput condition excludes zero sizes and times, so its figure never divides by zero. For
// example, a size of 20480 and a download of 2 seconds give 20480 / (2 * 1024) = 10.0.
const SpeedList kLists[] = {
    {699,
     702,
     "PageSize IS NOT NULL",
     "PageSize DESC",
     [](double size, double, double) { return size / 1024.0; }},
    {700,
     703,
     "TimeDownloadSecs IS NOT NULL",
     "TimeDownloadSecs DESC",
     [](double, double download, double) { return download; }},
    {704,
     705,
     "PageSize IS NOT NULL AND TimeDownloadSecs IS NOT NULL AND TimeDownloadSecs > 0 AND PageSize > 0",
     "PageSize * 1.0 / TimeDownloadSecs",
     [](double size, double download, double) { return size / (download * 1024.0); }},
    {701,
     703,
     "TimeParseSecs IS NOT NULL",
     "TimeParseSecs DESC",
     [](double, double, double parse) { return parse; }},
};

QString topList(qint32 projectId, const SpeedList& list)
{
    const QString format = ReportPieces::rowTemplate(list.rowText);
    // URL comes after the list's own order, so pages with equal values always appear in the same
    // sequence.
    const QString sql =
        QStringLiteral("SELECT FullURL, PageSize, TimeDownloadSecs, TimeParseSecs FROM [TAB]URLs "
                       "WHERE Include <> 0 AND ProjectId = ? AND %1 ORDER BY %2, URL LIMIT ?")
            .arg(QLatin1String(list.condition), QLatin1String(list.order));
    QStringList rows;
    StoreStatement statement(Connections::main(), sql, {projectId, kTopRows});
    while (statement.next()) {
        const double figure = list.figure(
            statement.value(1).toDouble(), statement.value(2).toDouble(), statement.value(3).toDouble());
        // The URL is forced onto one line so a stored value cannot break the row layout; three
        // blanks separate it from the filled row text.
        rows << SafeText::singleLine(statement.value(0).toString()) + QStringLiteral("   ")
                    + ReportPieces::fill(format, {ReportPieces::oneDecimal(figure)});
    }
    return ReportPieces::indent(rows.join(kCrLf), 4);
}

} // namespace

QString SpeedReport::speedLists(const ProjectRecord& project)
{
    QString text;
    for (const SpeedList& list : kLists)
        text +=
            Translator::text(list.headingText) + kCrLf + topList(project.projectId(), list) + kCrLf + kCrLf;
    // One more line break after the last list's blank line.
    return text + kCrLf;
}

WriteResult SpeedReport::write(qint32 projectId)
{
    ProjectRecord project;
    // An unknown project writes nothing and reports the id in the message.
    if (!project.load(projectId))
        return {WriteStatus::ReadFailed, {}, QStringLiteral("Project %1 not found").arg(projectId)};
    const QString text = ReportPieces::head(project) + ReportPieces::projectLine(project)
                         + speedLists(project) + ReportPieces::closing();
    return ReportPieces::writeFile(
        QStringLiteral("SpeedReport"), project.generalFileName(QStringLiteral("StatSpeed.txt")), text);
}
