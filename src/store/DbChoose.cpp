/*
 * Switches the program between database files: a new file is created empty and then opened, and an
 * existing one is chosen by dialog or from the recent list. Either way the current file is closed
 * first, and the previous one is reopened when the new one fails. Opening records the file in the
 * settings, may compact it, checks its version, opens the shared connection and then binds the
 * data views. Compaction runs SQLite's integrity check and VACUUM INTO on the main file and its
 * queue file, keeps the old file as a backup and renames the copy into place. Switching is refused
 * while the crawler runs or a worker is busy.
 */
#include "store/DbChoose.h"

#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/AppGlobals.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/clsXTranslator.h"
#include "foundation/modXDAO.h"
#include "foundation/modXFiles.h"
#include "foundation/modXStrings.h"
#include "foundation/mod_Settings.h"
#include "store/CrawlDb.h"
#include "store/CrawlerQueue.h"
#include "store/DbVersion.h"
#include "store/StoreServices.h"

namespace {

// The compaction file names replace the last three characters of a path, which this ending
// supplies.
const QString kDbExtension = QStringLiteral(".db3");

QString fileFilter()
{
    return g_objTranslator.T(134) + QStringLiteral(" (*.db3)|*.db3");
}

/// Refused while crawling is on or a worker is busy.
bool crawlerAllowsSwitch()
{
    StoreServices& services = StoreServices::current();
    if (!services.Crawl_IsRunning() && !services.crawlerBusy())
        return true;
    Prompt::message(g_objTranslator.T(730), {}, Prompt::Icon::Critical);
    return false;
}

QString errorNumber(const QSqlError& error)
{
    // SQLite's own code when the driver gave one, else "0", so the message always shows a number.
    return error.nativeErrorCode().isEmpty() ? QStringLiteral("0") : error.nativeErrorCode();
}

QString errorText(const QSqlError& error)
{
    // The driver's message first; the generic Qt text only when that is empty.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

void reportFailure(int textNumber, const QString& path, const QString& number, const QString& description)
{
    // The translated text gets the path in its parameter, then "Error <number> - <description>" in
    // a new paragraph; it is logged under Db_RepairCompact and then shown.
    const QString text = Str_ReplaceParams(g_objTranslator.T(textNumber), path) + QStringLiteral("\n\nError ")
                         + number + QStringLiteral(" - ") + description;
    Log_Write(QStringLiteral("Db_RepairCompact"), text);
    Prompt::message(text, {}, Prompt::Icon::Critical);
}

void removeWithCompanions(const QString& path)
{
    // The file itself (the empty suffix) and each SQLite side file; a missing one is simply not
    // removed.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

/// The problems that SQLite's own check finds; empty for a sound file.
QStringList integrityProblems(const QSqlDatabase& db)
{
    QStringList problems;
    QSqlQuery check = CrawlDb_Query(db, QStringLiteral("PRAGMA integrity_check"));
    // A check that cannot run counts as one problem, its error text, so the file is not compacted.
    if (!check.isActive())
        return {errorText(check.lastError())};
    while (check.next()) {
        const QString line = check.value(0).toString();
        // A sound file gives the single row "ok"; every other row is one problem.
        if (line.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
            problems.append(line);
    }
    return problems;
}

/// Keeps the old file as backup and puts the compacted copy in its place. Each step is one rename or a
/// copy beside the target, so the database file exists at every moment.
void replaceWithCompacted(const QString& path, const QString& work)
{
    const QString place = QStringLiteral("Db_RepairCompact");
    // A log of committed changes beside the file would belong to the old file, not to the copy.
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        Log_Write(place, QStringLiteral("Still in use, not replaced: ") + path);
        // The compacted copy is deleted and the original stays as it was.
        removeWithCompanions(work);
        return;
    }
    const QString backup = Db_CompactBackupFile(path);
    const QString backupWork = backup + QStringLiteral(".new");
    // QFile::copy does not overwrite, so a leftover from an earlier run would make the copy fail.
    QFile::remove(backupWork);
    std::error_code error;
    if (!QFile::copy(path, backupWork)) {
        Log_Write(place, QStringLiteral("Cannot copy to ") + backupWork);
        QFile::remove(backupWork);
        return;
    }
    // The copy is made under another name and renamed over any earlier backup, so the backup only
    // ever appears complete.
    std::filesystem::rename(backupWork.toStdString(), backup.toStdString(), error);
    if (error) {
        Log_Write(place,
                  QStringLiteral("Cannot rename to ") + backup + QStringLiteral(": ")
                      + QString::fromStdString(error.message()));
        QFile::remove(backupWork);
        return;
    }
    // The copy takes the original's permissions before it takes its place.
    QFile::setPermissions(work, QFile::permissions(path));
    // This rename replaces the original; when it fails, the original stays in place and only the
    // log records it.
    std::filesystem::rename(work.toStdString(), path.toStdString(), error);
    if (error)
        Log_Write(place,
                  QStringLiteral("Cannot rename to ") + path + QStringLiteral(": ")
                      + QString::fromStdString(error.message()));
}

void warnWhenTooLarge()
{
    if (CrawlDb_IsTooLarge(kCrawlDbLimitMB))
        Prompt::message(CrawlDb_TooLargeMessage(), {}, Prompt::Icon::Critical);
}

bool holdsNoProject()
{
    return Db_NzLong(CrawlDb_Scalar(g_objDbMain(), QStringLiteral("SELECT COUNT(*) FROM [TAB]Projects")))
           == 0;
}

/// Opens the chosen file, or the one that was current before when the chosen one fails.
void switchTo(const QString& path, const QString& previousPath)
{
    // When the previous file fails too, nothing further is tried.
    DbChoose_CloseCurrent();
    if (!DbChoose_OpenDb(path))
        DbChoose_OpenDb(previousPath);
}

} // namespace

QString Db_CompactWorkFile(const QString& path)
{
    // The three-letter ending is replaced: "Crawl.db3" gives "Crawl.$". A path shorter than three
    // characters gives just "$".
    return path.left(std::max<qsizetype>(0, path.size() - 3)) + QLatin1Char('$');
}

QString Db_CompactBackupFile(const QString& path)
{
    // The same cut as the work file: "Crawl.db3" gives "Crawl.BAK".
    return path.left(std::max<qsizetype>(0, path.size() - 3)) + QStringLiteral("BAK");
}

void DbChoose_New()
{
    if (!crawlerAllowsSwitch())
        return;
    // The proposed name is the data folder, "Db_" and today's date as year-month-day.
    const QString proposed = AppPaths::dataDir() + QStringLiteral("/Db_")
                             + Clock::now().toString(QStringLiteral("yyyy-MM-dd")) + kDbExtension;
    QString path = StoreServices::current().saveFileName(proposed, fileFilter());
    // An empty name ends the command.
    if (path.isEmpty())
        return;
    // The queue file's name is made from the ending, so every database file has it.
    if (!path.endsWith(kDbExtension, Qt::CaseInsensitive))
        path += kDbExtension;
    // An existing file is never overwritten; the command stops with a message.
    if (QFileInfo::exists(path)) {
        Prompt::message(
            g_objTranslator.T(144) + QLatin1Char(' ') + g_objTranslator.T(183), {}, Prompt::Icon::Critical);
        return;
    }

    Log_Write(QStringLiteral("DbChoose_New"), QStringLiteral("Creating Database: ") + path);
    {
        // The connection lives in its own block, so it is closed before switchTo opens the file
        // again.
        DbFileConnection created(path, DbOpenMode::Create);
        if (!created.isOpen()) {
            const QString text = Str_ReplaceParams(g_objTranslator.T(184), path) + QLatin1Char(' ')
                                 + errorNumber(created.openError()) + QStringLiteral(" - ")
                                 + errorText(created.openError());
            Log_Write(QStringLiteral("DbChoose_New"), text);
            Prompt::message(text, {}, Prompt::Icon::Critical);
            return;
        }
    }
    // The file that was current before the dialog is reopened if the new one fails.
    switchTo(path, CrawlDb_DbFile(true));
}

void DbChoose_Open(int index)
{
    if (!crawlerAllowsSwitch())
        return;
    const QString previousPath = CrawlDb_DbFile(true);
    QString path;
    // -1 asks with a dialog that starts at the current file, and 1 to 10 take that entry of the
    // recent list. Any other index leaves the path empty and does nothing.
    if (index == -1)
        path = StoreServices::current().openFileName(previousPath, fileFilter());
    else if (index >= 1 && index <= 10)
        path = g_udtSettings.DatabaseFileLast.at(std::size_t(index));
    if (path.isEmpty())
        return;
    // The structure check never creates a missing file; it would end the program.
    if (!QFileInfo(path).isFile()) {
        Prompt::message(Str_ReplaceParams(g_objTranslator.T(740), path), {}, Prompt::Icon::Critical);
        return;
    }
    switchTo(path, previousPath);
}

void DbChoose_CloseCurrent()
{
    // The buffer goes back first, while the queue is still open; then the views let go of the
    // shared connection before it closes.
    Queue_ReleaseBuffer();
    StoreServices::current().DataViews_Release();
    CrawlDb_Close();
}

bool DbChoose_OpenDb(const QString& path)
{
    const QString place = QStringLiteral("DbChoose_OpenDb");
    Log_Write(place, QStringLiteral("Database='") + path + QLatin1Char('\''));
    StoreServices& services = StoreServices::current();
    // The path is recorded first, because the version check and the caption below take the file
    // names from CrawlDb_DbFile, not from path. After a failed open the setting stays until
    // switchTo's fallback open records the previous file again.
    Settings_DatabaseSet(path);
    services.Settings_ShowRecentDatabases();

    // Compaction runs before this program opens its own connection to the file.
    DbChoose_CompactOnOpen(path);

    Log_Write(place, QStringLiteral("Check Database version"));
    // The main file and the queue file are checked together; a failure leaves no database open.
    if (!Db_Test_Version(CrawlDb_DbFile(true), CrawlDb_DbFile(false))) {
        Log_Write(place, QStringLiteral("FAILED: Check Database version"));
        return false;
    }
    Dao_Idle();
    Log_Write(QStringLiteral("DbChoose_OpenDB"), QStringLiteral("Initializing Database"));

    // The views read through the shared connection, so it opens first.
    Log_Write(place, QStringLiteral("CrawlDb_Open()"));
    CrawlDb_Open();
    services.DataViews_Bind();

    warnWhenTooLarge();
    Settings_Save();
    // An empty database goes straight to the project command with argument 0.
    if (holdsNoProject())
        services.cmdProjectDb_Click(0);
    Main_SetCaption();
    return true;
}

void DbChoose_CompactOnOpen(const QString& path)
{
    bool compact = false;
    // Mode 0 asks, never in automated runs, with "no" as the default answer. Mode 2 always
    // compacts, and any other mode never does.
    switch (g_udtSettings.CompressMode) {
    case 0:
        compact =
            !g_blnAutomated
            && Prompt::yesNo(g_objTranslator.T(254) + QLatin1Char(' ') + g_objTranslator.T(255), {}, false);
        break;
    case 2:
        compact = true;
        break;
    default:
        break;
    }
    if (!compact)
        return;

    // Another instance that has the file current keeps it open: it is not touched then.
    QLockFile lock(CrawlDb_LockFileFor(path));
    // With a stale time of 0, an existing lock file is not treated as stale because of its age,
    // and tryLock(0) makes a single attempt without waiting.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        Log_Write(QStringLiteral("DbChoose_CompactOnOpen"), QStringLiteral("In use, not compacted: ") + path);
        return;
    }
    std::unique_ptr<StoreProgress> progress = StoreServices::current().openProgress(g_objTranslator.T(256));
    progress->setBarVisible(false);
    QCoreApplication::processEvents();
    // The main file and then its queue file are compacted under the same lock, which is released
    // when the function returns.
    Db_RepairCompact(path, *progress);
    Db_RepairCompact(CrawlDb_QueueFileFor(path), *progress);
    // The progress window closes before events run again.
    progress.reset();
    QCoreApplication::processEvents();
}

void Db_RepairCompact(const QString& path, StoreProgress& progress)
{
    if (!QFileInfo(path).isFile())
        return; // a queue file that the structure check is about to create
    const QString work = Db_CompactWorkFile(path);
    {
        progress.setLabel(Str_ReplaceParams(g_objTranslator.T(257), path));
        QCoreApplication::processEvents();
        // The connection lives in this block, so it is closed before replaceWithCompacted renames
        // the files.
        DbFileConnection db(path, DbOpenMode::ReadWrite);
        if (!db.isOpen()) {
            reportFailure(260, path, errorNumber(db.openError()), errorText(db.openError()));
            return;
        }
        // Committed pages still in the write-ahead log go into the file first.
        CrawlDb_Query(db.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // A damaged file is reported with number 11 and its first five problems, and is neither
        // compacted nor replaced.
        const QStringList problems = integrityProblems(db.db());
        if (!problems.isEmpty()) {
            reportFailure(260, path, QStringLiteral("11"), problems.mid(0, 5).join(QStringLiteral("; ")));
            return;
        }

        // VACUUM INTO fails when its target exists and is not empty, so any leftover copy goes
        // first.
        removeWithCompanions(work);
        progress.setLabel(Str_ReplaceParams(g_objTranslator.T(258), path));
        QCoreApplication::processEvents();
        QSqlQuery vacuum = CrawlDb_Query(db.db(), QStringLiteral("VACUUM INTO ?"), {work});
        if (!vacuum.isActive()) {
            const QSqlError error = vacuum.lastError();
            // The statement is finished before its half-written target is deleted.
            vacuum.finish();
            removeWithCompanions(work);
            reportFailure(261, path, errorNumber(error), errorText(error));
            return;
        }
    }
    progress.setLabel(Str_ReplaceParams(g_objTranslator.T(259), path));
    QCoreApplication::processEvents();
    // The connection is closed by now; replaceWithCompacted still refuses to replace the file
    // while a write-ahead log with content remains.
    replaceWithCompacted(path, work);
}

QString Main_CaptionText(const QString& databasePath)
{
    // The program name and version, then only the file's name part in brackets.
    return QStringLiteral("Quarrimondel ") + g_strVersion + QStringLiteral(" [") + File_NamePart(databasePath)
           + QLatin1Char(']');
}

void Main_SetCaption()
{
    // The caption always shows the file that CrawlDb_DbFile reports as current.
    StoreServices::current().setMainCaption(Main_CaptionText(CrawlDb_DbFile(true)));
}
