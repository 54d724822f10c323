#include "shell/DatabaseCommands.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/platform/FileIdentity.h"
#include "foundation/platform/RealPath.h"
#include "store/Connections.h"
#include "store/CrawlControl.h"
#include "store/CrawlerQueue.h"
#include "store/DbSideFiles.h"
#include "store/InstanceLock.h"
#include "store/SchemaUpgrade.h"
#include "store/SoleDbConnection.h"
#include "store/StoreHost.h"

namespace {

const QString kDbExtension = QStringLiteral(".db3");
constexpr int kTextQueueFile = 743;
constexpr int kTextHeldFile = 744;
constexpr int kTextNameOfAQueueFile = 745;
constexpr int kTextQueueIsADatabase = 746;
constexpr int kTextCompactInUse = 747;
constexpr int kTextCompactReadOnly = 748;
constexpr int kTextCompactNotADatabase = 749;
constexpr int kTextCompactCannotTell = 750;
constexpr int kTextNewTwin = 763;
constexpr int kTextTwin = 764;
/// SQLite's code for a file that another connection holds.
constexpr int kSqliteBusy = 5;

QString fileFilter()
{
    return Translator::text(134) + QStringLiteral(" (*.db3)|*.db3");
}

/// Refused while crawling is on or a worker is busy.
bool crawlerAllowsSwitch()
{
    CrawlControl& crawl = CrawlControl::current();
    if (!crawl.isCrawling() && !crawl.isWorkerBusy())
        return true;
    Prompt::message(Translator::text(730), {}, Prompt::Icon::Critical);
    return false;
}

QString errorNumber(const QSqlError& error)
{
    return error.nativeErrorCode().isEmpty() ? QStringLiteral("0") : error.nativeErrorCode();
}

QString errorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

void reportFailure(int textNumber, const QString& path, const QString& number, const QString& description)
{
    const QString text = Strings::replaceParams(Translator::text(textNumber), path)
                         + QStringLiteral("\n\nError ") + number + QStringLiteral(" - ") + description;
    Log::write(QStringLiteral("Db_RepairCompact"), text);
    Prompt::message(text, {}, Prompt::Icon::Critical);
}

/// Logs and shows why a file was not compacted.
void reportRefusal(const QString& text)
{
    Log::write(QStringLiteral("Db_RepairCompact"), text);
    Prompt::message(text, {}, Prompt::Icon::Critical);
}

void removeWithCompanions(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

/// The problems that SQLite's own check finds; empty for a sound file.
QStringList integrityProblems(const QSqlDatabase& db)
{
    QStringList problems;
    QSqlQuery check = Connections::query(db, QStringLiteral("PRAGMA integrity_check"));
    if (!check.isActive())
        return {errorText(check.lastError())};
    while (check.next()) {
        const QString line = check.value(0).toString();
        if (line.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
            problems.append(line);
    }
    return problems;
}

/// Moves what the write-ahead log holds into the held database file and empties the log; nothing to do in
/// rollback mode.
Result<void> checkpoint(const SoleDbConnection& db)
{
    QSqlQuery query = Connections::query(db.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!query.next())
        return Error{errorNumber(query.lastError()).toInt(), errorText(query.lastError())};
    // The first column is 1 when the checkpoint could not run to its end.
    if (query.value(0).toInt() != 0)
        return Error{kSqliteBusy, QStringLiteral("the log could not be written into the file")};
    return {};
}

/// Keeps the old content as backup and puts the compacted copy's content in its place, while `db` has the
/// file to itself; false (reported) when that failed, and the file keeps its content. The backup is written
/// beside it and renamed; the database file itself is never renamed or replaced: its content is replaced in
/// one transaction, so that it exists whole at every moment and a connection that waits for the file reads
/// the new content, not a file that is gone.
bool replaceWithCompacted(const SoleDbConnection& db, const QString& path, const QString& work)
{
    const QString backup = DatabaseCommands::compactBackupFile(path);
    const QString backupWork = backup + QStringLiteral(".new");
    removeWithCompanions(backupWork);
    if (const Result<void> copied = db.copyTo(backupWork); !copied) {
        removeWithCompanions(backupWork);
        reportFailure(261, path, QString::number(copied.error().code), copied.error().detail);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(backupWork.toStdString(), backup.toStdString(), error);
    if (error) {
        removeWithCompanions(backupWork);
        reportFailure(261, path, QString::number(error.value()), QString::fromStdString(error.message()));
        return false;
    }
    QFile::setPermissions(backup, QFile::permissions(path));
    if (const Result<void> taken = db.takeContentOf(work); !taken) {
        reportFailure(261, path, QString::number(taken.error().code), taken.error().detail);
        return false;
    }
    // The new content moves from the log into the file, which shrinks to its size.
    if (const Result<void> moved = checkpoint(db); !moved) {
        reportFailure(261, path, QString::number(moved.error().code), moved.error().detail);
        return false;
    }
    return true;
}

void warnWhenTooLarge()
{
    if (Connections::isTooLarge(kCrawlDbLimitMB))
        Prompt::message(Connections::tooLargeMessage(), {}, Prompt::Icon::Critical);
}

bool holdsNoProject()
{
    return SqlValues::nzLong(
               Connections::scalar(Connections::main(), QStringLiteral("SELECT COUNT(*) FROM [TAB]Projects")))
           == 0;
}

/// An existing database "stem.db3", the ending in any letter case (as a new database may have it), other
/// than the file `except`; empty when there is none. All of them have the queue file "stem-Queue.db3".
QString databaseWithStem(const QString& stem, const QString& except = {})
{
    for (const char* extension : {".db3", ".DB3", ".Db3", ".dB3"}) {
        const QString database = stem + QLatin1String(extension);
        if (QFileInfo(database).isFile() && !FileIdentity::same(database, except))
            return database;
    }
    return {};
}

/// What `find` finds for the name chosen or, when nothing, for the file that it leads to.
QString forNameOrFile(const QString& path, const std::function<QString(const QString& name)>& find)
{
    for (const QString& name : {path, RealPath::resolve(path)}) {
        const QString found = name.isEmpty() ? QString() : find(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

/// The project database beside `path` whose queue file it is by name: "Shop.db3" beside "Shop-Queue.db3";
/// empty when there is none.
QString databaseBeside(const QString& path)
{
    const QString ending = QStringLiteral("-Queue") + kDbExtension;
    const QFileInfo queue(path);
    if (!queue.fileName().endsWith(ending))
        return {};
    return databaseWithStem(queue.absoluteFilePath().chopped(ending.size()));
}

/// The project database whose queue file `path` is, or empty: the open database when it is the open queue
/// file under any name, or a database beside the name chosen or beside the file that it leads to, whether
/// `path` exists yet or not.
QString databaseOfQueue(const QString& path)
{
    if (FileIdentity::same(path, Connections::queueFile(true)))
        return Connections::dbFile(true);
    return forNameOrFile(path, databaseBeside);
}

/// Another database that has the queue file of the database `path`, or empty: its name differs from the
/// name chosen, or from the file that it leads to, only in the letter case of the ending ("Shop.DB3" beside
/// "Shop.db3"). A second name of the same file (a link, or a file system that ignores case) is no other
/// database. `path` need not exist yet.
QString twinOf(const QString& path)
{
    return forNameOrFile(path, [&path](const QString& name) {
        if (!name.endsWith(kDbExtension, Qt::CaseInsensitive))
            return QString();
        return databaseWithStem(QFileInfo(name).absoluteFilePath().chopped(kDbExtension.size()), path);
    });
}

/// True when the file is a database that holds projects; it is only read, and what its reading connection
/// made beside it goes again.
bool holdsProjects(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const DbSideFiles sideFiles(path);
    long projects = 0;
    {
        const DbFileConnection db(path, DbOpenMode::ReadOnly);
        if (db.isOpen())
            projects = SqlValues::nzLong(
                Connections::scalar(db.db(), QStringLiteral("SELECT COUNT(*) FROM [TAB]Projects")));
    }
    sideFiles.removeCreated();
    return projects > 0;
}

/// Why a file is not opened as a project database, or empty: it is a database's queue file, another
/// database has its queue file, or it is a file that SQLite keeps for a database the program has open
/// (other than the open database itself).
QString refusalToOpen(const QString& path)
{
    const QString database = databaseOfQueue(path);
    if (!database.isEmpty())
        return Strings::replaceParams(Translator::text(kTextQueueFile), path, database);
    const QString twin = twinOf(path);
    if (!twin.isEmpty())
        return Strings::replaceParams(Translator::text(kTextTwin), path, twin);
    if (Connections::holds(path) && !FileIdentity::same(path, Connections::dbFile(true)))
        return Strings::replaceParams(Translator::text(kTextHeldFile), path);
    return {};
}

/// Why no new database is made under that name, or empty: the name is another database's queue file, its
/// own queue file would be another database's queue file or a project database of its own, or SQLite keeps
/// a file of that name for a database the program has open. A queue file without projects (left over) is
/// taken as the queue file.
QString refusalToCreate(const QString& path)
{
    const QString database = databaseOfQueue(path);
    if (!database.isEmpty())
        return Strings::replaceParams(Translator::text(kTextNameOfAQueueFile), path, database);
    const QString twin = twinOf(path);
    if (!twin.isEmpty())
        return Strings::replaceParams(Translator::text(kTextNewTwin), path, twin);
    const QString queue = Connections::queueFileFor(path);
    if (holdsProjects(queue))
        return Strings::replaceParams(Translator::text(kTextQueueIsADatabase), path, queue);
    if (Connections::holds(path))
        return Strings::replaceParams(Translator::text(kTextHeldFile), path);
    return {};
}

/// True when there is no refusal; else it is logged (at `place`) and shown.
bool allowed(const QString& refusal, const QString& place)
{
    if (refusal.isEmpty())
        return true;
    Log::write(place, refusal);
    Prompt::message(refusal, {}, Prompt::Icon::Critical);
    return false;
}

/// Opens the chosen file, or the one that was current before when the chosen one fails.
void switchTo(const QString& path, const QString& previousPath)
{
    // Current here until the switch is over, so that no other instance takes it for unused meanwhile:
    // it opens again when the chosen one fails.
    const InstanceLock previous(previousPath);
    DatabaseCommands::closeCurrent();
    if (!DatabaseCommands::openDatabase(path))
        DatabaseCommands::openDatabase(previousPath);
}

} // namespace

QString DatabaseCommands::compactWorkFile(const QString& path)
{
    return path.left(std::max<qsizetype>(0, path.size() - 3)) + QLatin1Char('$');
}

QString DatabaseCommands::compactBackupFile(const QString& path)
{
    return path.left(std::max<qsizetype>(0, path.size() - 3)) + QStringLiteral("BAK");
}

void DatabaseCommands::newDatabase()
{
    if (!crawlerAllowsSwitch())
        return;
    const QString proposed = AppPaths::dataDir() + QStringLiteral("/Db_")
                             + Clock::now().toString(QStringLiteral("yyyy-MM-dd")) + kDbExtension;
    QString path = StoreHost::current().pickSaveFile(proposed, fileFilter());
    if (path.isEmpty())
        return;
    // The queue file's name is made from the ending, so every database file has it.
    if (!path.endsWith(kDbExtension, Qt::CaseInsensitive))
        path += kDbExtension;
    if (QFileInfo::exists(path)) {
        Prompt::message(
            Translator::text(144) + QLatin1Char(' ') + Translator::text(183), {}, Prompt::Icon::Critical);
        return;
    }
    if (!allowed(refusalToCreate(path), QStringLiteral("DbChoose_New")))
        return;

    Log::write(QStringLiteral("DbChoose_New"), QStringLiteral("Creating Database: ") + path);
    {
        DbFileConnection created(path, DbOpenMode::Create);
        if (!created.isOpen()) {
            const QString text = Strings::replaceParams(Translator::text(184), path) + QLatin1Char(' ')
                                 + errorNumber(created.openError()) + QStringLiteral(" - ")
                                 + errorText(created.openError());
            Log::write(QStringLiteral("DbChoose_New"), text);
            Prompt::message(text, {}, Prompt::Icon::Critical);
            return;
        }
    }
    switchTo(path, Connections::dbFile(true));
}

void DatabaseCommands::open(int index)
{
    if (!crawlerAllowsSwitch())
        return;
    const QString previousPath = Connections::dbFile(true);
    QString path;
    if (index == -1)
        path = StoreHost::current().pickOpenFile(previousPath, fileFilter());
    else if (index >= 1 && index <= 10)
        path = Settings::current().DatabaseFileLast.at(std::size_t(index));
    if (path.isEmpty())
        return;
    // The structure check never creates a missing file; it would end the program.
    if (!QFileInfo(path).isFile()) {
        Prompt::message(Strings::replaceParams(Translator::text(740), path), {}, Prompt::Icon::Critical);
        return;
    }
    // Refused before anything is closed: the open database stays as it is.
    if (!allowed(refusalToOpen(path), QStringLiteral("DbChoose_Open")))
        return;
    switchTo(path, previousPath);
}

void DatabaseCommands::closeCurrent()
{
    CrawlerQueue::forgetDatabase();
    CrawlControl::current().forgetDatabase();
    StoreHost::current().releaseDataViews();
    Connections::close();
}

bool DatabaseCommands::openDatabase(const QString& path)
{
    const QString place = QStringLiteral("DbChoose_OpenDb");
    Log::write(place, QStringLiteral("Database='") + path + QLatin1Char('\''));
    StoreHost& host = StoreHost::current();
    Settings::setDatabase(path);
    host.showRecentDatabases();

    // Current here from the first look on: an instance that starts meanwhile counts this one, while the
    // compaction, the structure check and the open below ask whether another one has it current.
    const InstanceLock current(path);
    // A file that is not ours, or that cannot be written, is refused before anything touches it.
    if (!SchemaUpgrade::acceptsFile(path)) {
        Log::write(place, QStringLiteral("FAILED: Check Database version"));
        return false;
    }
    DatabaseCommands::compactOnOpen(path);

    Log::write(place, QStringLiteral("Check Database version"));
    if (!SchemaUpgrade::testVersion(Connections::dbFile(true), Connections::dbFile(false))) {
        Log::write(place, QStringLiteral("FAILED: Check Database version"));
        return false;
    }
    Log::write(QStringLiteral("DbChoose_OpenDB"), QStringLiteral("Initializing Database"));

    // The views read through the shared connection, so it opens first.
    Log::write(place, QStringLiteral("CrawlDb_Open()"));
    Connections::open();
    host.bindDataViews();

    warnWhenTooLarge();
    Settings::save();
    if (holdsNoProject())
        host.addProject();
    DatabaseCommands::setCaption();
    return true;
}

void DatabaseCommands::compactOnOpen(const QString& path)
{
    bool compact = false;
    switch (Settings::current().CompressMode) {
    case 0:
        compact =
            !AppInfo::isAutomated()
            && Prompt::yesNo(Translator::text(254) + QLatin1Char(' ') + Translator::text(255), {}, false);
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
    const InstanceLock lock(path);
    if (const InstanceLock::Answer others = lock.ask(); !others.isAlone()) {
        Log::write(QStringLiteral("DbChoose_CompactOnOpen"),
                   QStringLiteral("In use, not compacted (") + others.reason + QStringLiteral("): ") + path);
        return;
    }
    std::unique_ptr<StoreProgress> progress = StoreHost::current().openProgress(Translator::text(256));
    progress->setBarVisible(false);
    QCoreApplication::processEvents();
    DatabaseCommands::repairCompact(path, *progress);
    DatabaseCommands::repairCompact(Connections::queueFileFor(path), *progress);
    progress.reset();
    QCoreApplication::processEvents();
}

void DatabaseCommands::compactCurrent()
{
    const QString path = Connections::dbFile(true);
    Log::write(QStringLiteral("frmMain:FILE_COMPRESS"), QStringLiteral("Compacting ") + path, 1);
    // Current here all the while, its connections closed or not: no other instance takes it for unused.
    const InstanceLock current(path);
    DatabaseCommands::closeCurrent();
    QString heldElsewhere;
    bool failed = false;
    if (const InstanceLock::Answer others = current.ask(); !others.isAlone()) {
        Log::write(QStringLiteral("Db_RepairCompact"),
                   QStringLiteral("In use, not compacted (") + others.reason + QStringLiteral("): ") + path);
        heldElsewhere = path;
    } else {
        std::unique_ptr<StoreProgress> progress = StoreHost::current().openProgress(Translator::text(256));
        progress->setBarVisible(false);
        for (const QString& file : {path, Connections::queueFileFor(path)}) {
            const CompactOutcome outcome = DatabaseCommands::repairCompact(file, *progress);
            if (outcome == CompactOutcome::InUse && heldElsewhere.isEmpty())
                heldElsewhere = file;
            failed = failed || outcome == CompactOutcome::Failed;
        }
    }
    // The file was current a moment ago: it opens again as it was, views and caption included.
    Connections::open();
    StoreHost::current().bindDataViews();
    DatabaseCommands::setCaption();
    // A failure has been reported already; a file that another connection holds was left alone.
    if (!heldElsewhere.isEmpty())
        Prompt::message(Strings::replaceParams(Translator::text(kTextCompactInUse), heldElsewhere),
                        {},
                        Prompt::Icon::Information);
    else if (!failed)
        StoreHost::current().showNotice(
            Translator::text(256), Strings::replaceParams(Translator::text(742), path), 5);
}

DatabaseCommands::CompactOutcome DatabaseCommands::repairCompact(const QString& chosenPath,
                                                                 StoreProgress& progress)
{
    // The file a link leads to, as SQLite opens it: its log lies beside it, and the work file and the
    // backup lie beside it too.
    const QString path = RealPath::resolve(chosenPath);
    // A queue file that the structure check is about to create is not there yet.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return DatabaseCommands::CompactOutcome::NoFile;
    const QString work = DatabaseCommands::compactWorkFile(path);
    progress.setLabel(Strings::replaceParams(Translator::text(257), path));
    QCoreApplication::processEvents();
    // Held from the check to the end: no other connection of any process reads or writes the file
    // meanwhile, and none that holds it now is ever cut off from its file or its log. A file that cannot
    // be held is left as it is, whatever the reason.
    SoleDbConnection db(path);
    switch (db.verdict()) {
    case SoleDbConnection::Verdict::Held:
        break;
    case SoleDbConnection::Verdict::Missing:
    case SoleDbConnection::Verdict::Empty:
        return DatabaseCommands::CompactOutcome::NoFile;
    case SoleDbConnection::Verdict::InUse:
        Log::write(QStringLiteral("DbChoose_CompactOnOpen"),
                   QStringLiteral("In use, not compacted: ") + path);
        return DatabaseCommands::CompactOutcome::InUse;
    case SoleDbConnection::Verdict::ReadOnly:
        reportRefusal(Strings::replaceParams(Translator::text(kTextCompactReadOnly), path));
        return DatabaseCommands::CompactOutcome::Failed;
    case SoleDbConnection::Verdict::NotADatabase:
        reportRefusal(Strings::replaceParams(Translator::text(kTextCompactNotADatabase), path));
        return DatabaseCommands::CompactOutcome::Failed;
    case SoleDbConnection::Verdict::CannotTell:
        reportFailure(kTextCompactCannotTell, path, errorNumber(db.openError()), errorText(db.openError()));
        return DatabaseCommands::CompactOutcome::Failed;
    }
    // Committed pages still in the write-ahead log go into the file first.
    if (const Result<void> moved = checkpoint(db); !moved) {
        reportFailure(261, path, QString::number(moved.error().code), moved.error().detail);
        return DatabaseCommands::CompactOutcome::Failed;
    }
    const QStringList problems = integrityProblems(db.db());
    if (!problems.isEmpty()) {
        reportFailure(260, path, QStringLiteral("11"), problems.mid(0, 5).join(QStringLiteral("; ")));
        return DatabaseCommands::CompactOutcome::Failed;
    }

    removeWithCompanions(work);
    progress.setLabel(Strings::replaceParams(Translator::text(258), path));
    QCoreApplication::processEvents();
    {
        QSqlQuery vacuum = Connections::query(db.db(), QStringLiteral("VACUUM INTO ?"), {work});
        if (!vacuum.isActive()) {
            const QSqlError error = vacuum.lastError();
            vacuum.finish();
            removeWithCompanions(work);
            reportFailure(261, path, errorNumber(error), errorText(error));
            return DatabaseCommands::CompactOutcome::Failed;
        }
    }
    progress.setLabel(Strings::replaceParams(Translator::text(259), path));
    QCoreApplication::processEvents();
    const bool replaced = replaceWithCompacted(db, path, work);
    removeWithCompanions(work);
    return replaced ? DatabaseCommands::CompactOutcome::Compacted : DatabaseCommands::CompactOutcome::Failed;
}

QString DatabaseCommands::captionText(const QString& databasePath)
{
    return QStringLiteral("Quarrimondel ") + AppInfo::version() + QStringLiteral(" [")
           + Files::namePart(databasePath) + QLatin1Char(']');
}

void DatabaseCommands::setCaption()
{
    StoreHost::current().setCaption(DatabaseCommands::captionText(Connections::dbFile(true)));
}
