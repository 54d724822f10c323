/*
 * Writes a plain-text report of the aborted queue entries, grouped by project, to a time-stamped
 * file in the data directory and returns the file's path. Before the query, the queue database's
 * Projects copy is refilled from the project database so that the join can name each project. The
 * lines are gathered in memory and written in one go, joined with CR LF. Each project gets a
 * heading and a footer with its count, and the report ends with the total.
 */
#include "crawler/ui/WatchAbortReport.h"

#include <QLocale>
#include <QSqlQuery>
#include <QStringList>

#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"

namespace {

const QString kProjectSchema = QStringLiteral("projectdb");
constexpr int kLabelWidth = 20;

QString rule(char c)
{
    // A separator line of 40 copies of the given character.
    return QString(40, QLatin1Char(c));
}

/// A label of an entry line: the text padded with blanks or cut to 20 characters.
QString label(int textNr)
{
    // With truncation on, `leftJustified` both pads and cuts, e.g. a 25-character text keeps only
    // its first 20 characters.
    return Translator::text(textNr).leftJustified(kLabelWidth, QLatin1Char(' '), true);
}

/// The queue database's copy of `Projects` gets the numbers and names of the current project database.
void refreshProjectNames()
{
    const QSqlDatabase queue = Connections::queue();
    // The copy is emptied first; if the attach then fails, it stays empty and the join finds no
    // project for any entry.
    Connections::executeQueue(QStringLiteral("DELETE FROM [TAB]Projects"));
    if (!SqlDatabase::attach(queue, Connections::dbFile(true), kProjectSchema))
        return;
    SqlDatabase::run(
        queue,
        QStringLiteral("INSERT INTO main.Projects (ProjectId, ProjectName) SELECT ProjectId, ProjectName "
                       "FROM ")
            + kProjectSchema + QStringLiteral(".Projects"));
    SqlDatabase::detach(queue, kProjectSchema);
}

/// The report's lines, written to the file in one go at the end.
class ReportLines
{
public:
    void line(const QString& text) { m_lines.append(text); }

    void footer(qint64 count)
    {
        line(rule('-'));
        line(Translator::text(222) + QLatin1Char(' ') + QString::number(count));
        line(rule('='));
    }

    bool writeTo(const QString& path) const
    {
        return Files::writeText(path, m_lines.join(QStringLiteral("\r\n")));
    }

private:
    QStringList m_lines;
};

} // namespace

QString WatchAbortReport::reportFile(const QDateTime& when)
{
    // The stamp is precise only to the minute, so two reports written within the same minute share
    // one file name.
    return AppPaths::dataDir() + QStringLiteral("/$Aborted_") + when.toString(QStringLiteral("yyyyMMdd-HHmm"))
           + QStringLiteral(".TXT");
}

QString WatchAbortReport::write()
{
    const QDateTime started = Clock::now();
    const QString path = WatchAbortReport::reportFile(started);
    refreshProjectNames();

    // Ordering by project name and then id keeps each project's entries together, which the
    // one-heading-per-project loop below needs.
    QSqlQuery entries = Connections::query(
        Connections::queue(),
        QStringLiteral("SELECT q.FullURL, q.ErrorText, q.FullLinkFrom, p.ProjectId, p.ProjectName "
                       "FROM [TAB]CrawlerQueue q LEFT JOIN [TAB]Projects p ON q.ProjectId = p.ProjectId "
                       "WHERE q.State = ? ORDER BY p.ProjectName, p.ProjectId, q.URL, q.CrawlerQueueId"),
        {QueueState::Aborted});

    const QLocale locale;
    ReportLines report;
    report.line(Translator::text(221));
    report.line(locale.toString(started.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                + locale.toString(Clock::now().time(), QLocale::ShortFormat));
    report.line(QStringLiteral(" "));

    // 0 means no project headed yet; an entry whose project id reads as 0 matches it and gets no
    // heading of its own.
    qint32 headedProject = 0;
    qint64 projectCount = 0;
    qint64 total = 0;
    const QString indent = QStringLiteral("   ");
    while (entries.next()) {
        const qint32 projectId = SqlValues::nzLong(entries.value(3));
        if (projectId != headedProject) {
            // A footer closes the previous project only if one was headed.
            if (headedProject != 0)
                report.footer(projectCount);
            report.line(QStringLiteral(" "));
            report.line(Translator::text(223) + QLatin1Char(' ') + SqlValues::nzString(entries.value(4)));
            report.line(rule('-'));
            headedProject = projectId;
            projectCount = 0;
        }
        report.line(QStringLiteral(" "));
        report.line(indent + label(224) + SqlValues::nzString(entries.value(0)));
        report.line(indent + label(225) + SqlValues::nzString(entries.value(1)));
        report.line(indent + label(226) + SqlValues::nzString(entries.value(2)));
        ++projectCount;
        ++total;
    }

    // The last footer is always written, with count 0 when there are no entries at all.
    report.footer(projectCount);
    report.line(Translator::text(227) + QLatin1Char(' ') + QString::number(total));
    report.line(rule('='));
    report.line(Translator::text(228));
    report.writeTo(path);
    return path;
}
