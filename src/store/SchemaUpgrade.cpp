#include "store/SchemaUpgrade.h"

#include <cstdlib>

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/Crc32.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeText.h"
#include "foundation/SchemaSync.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/DbSideFiles.h"
#include "store/DbTransaction.h"
#include "store/InstanceLock.h"

namespace {

const QString kPlace = QStringLiteral("Db_Test_Version[MDB]");

void logStep(const QString& message)
{
    Log::write(kPlace, message, 1);
}

QString errorNumber(const QSqlError& error)
{
    return error.nativeErrorCode().isEmpty() ? QStringLiteral("0") : error.nativeErrorCode();
}

QString errorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

void run(const QSqlDatabase& db, const QString& sql)
{
    Connections::query(db, sql);
}

bool isSameFile(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

/// Gives every row of the table whose FullURL is set the CRC-32 of that text as stored.
void hashFullUrls(const QSqlDatabase& db, const QString& table, const QString& keyColumn)
{
    QList<QPair<QVariant, QString>> rows;
    {
        QSqlQuery query = Connections::query(
            db,
            QStringLiteral("SELECT ") + keyColumn + QStringLiteral(", FullURL FROM [TAB]") + table
                + QStringLiteral(" WHERE FullURL IS NOT NULL ORDER BY ") + keyColumn);
        while (query.next())
            rows.append({query.value(0), query.value(1).toString()});
    }
    const Crc32 crc;
    QSqlQuery update = Connections::prepare(db,
                                            QStringLiteral("UPDATE [TAB]") + table
                                                + QStringLiteral(" SET UrlHash = ? WHERE ") + keyColumn
                                                + QStringLiteral(" = ?"));
    for (const auto& [key, fullUrl] : rows) {
        update.bindValue(0, crc.ofString(fullUrl));
        update.bindValue(1, key);
        update.exec();
    }
}

void dropOldUrlKeyIndex(const QSqlDatabase& db)
{
    const bool onUrls =
        Connections::scalar(db,
                            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                           "AND name = 'UrlKey' COLLATE NOCASE AND tbl_name = 'URLs' "
                                           "COLLATE NOCASE"))
            .toInt()
        > 0;
    if (onUrls)
        run(db, QStringLiteral("DROP INDEX UrlKey"));
}

long readVersion(const QString& mainPath)
{
    DbFileConnection db(mainPath, DbOpenMode::ReadOnly);
    if (!db.isOpen())
        return 0;
    return SqlValues::nzLong(Connections::scalar(db.db(), QStringLiteral("SELECT Version FROM [TAB]DbInfo")));
}

/// Refuses a file with a message (logged; in an unattended run only logged) and without touching it.
bool refuseFile(const QString& logLine, const QString& text)
{
    logStep(logLine);
    Prompt::message(text, {}, Prompt::Icon::Critical);
    return false;
}

/// False when the file or its folder cannot be written (read-only media, a read-only mount): the check
/// would fail half-way, and nothing could be saved. The queue file, when there, must be writable too.
bool isWritableHere(const QString& mainPath, const QString& queuePath)
{
    const QFileInfo main(mainPath);
    const QFileInfo folder(main.absolutePath());
    const QFileInfo queue(queuePath);
    return main.isWritable() && folder.isWritable() && (!queue.exists() || queue.isWritable());
}

/// Whether a file is a project database, read without changing it (no WAL switch, no queue file).
enum class FileKind
{
    Ours,         ///< a `DbInfo` row, or at least one of our tables, or no table at all (a new file)
    Foreign,      ///< tables, none of them ours, and no `DbInfo` row: another program's file
    NotADatabase, ///< no SQLite file at all
    Tampered,     ///< objects our schema never makes: triggers, views in place of tables, virtual tables
    Unreadable,   ///< a read error (a full disk, a damaged or locked file)
};

constexpr int kSqliteNotADatabase = 26;

// Interface texts.
constexpr int kTextObjectsOfItsOwn = 6373;
constexpr int kTextReadError = 6374;

/// The objects of the file that our schema never makes, as "type name" texts: any trigger (it would run
/// its own statements with ours), a view other than the queue's saved queries (a view named like one of our
/// tables would silently swallow every row written), and virtual tables.
QStringList unknownObjects(const QSqlDatabase& db, QSqlError* error)
{
    QSqlQuery objects = SqlDatabase::run(
        db,
        QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                       "OR (type = 'table' AND sql LIKE 'CREATE VIRTUAL%') ORDER BY type, name"));
    QStringList found;
    if (!objects.isActive()) {
        *error = objects.lastError();
        return found;
    }
    while (objects.next()) {
        const QString type = objects.value(0).toString();
        const QString name = objects.value(1).toString();
        if (type == QStringLiteral("view") && kQueueViews.contains(name, Qt::CaseInsensitive))
            continue;
        found << type + QLatin1Char(' ') + SafeText::singleLine(name);
    }
    return found;
}

FileKind readFailure(const QSqlError& error, QString* problem)
{
    *problem = errorText(error);
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == kSqliteNotADatabase ? FileKind::NotADatabase : FileKind::Unreadable;
}

FileKind fileKind(const QString& path, QString* problem)
{
    static const QStringList kOurTables = {QStringLiteral("Projects"),
                                           QStringLiteral("URLs"),
                                           QStringLiteral("UrlBan"),
                                           QStringLiteral("ParamDrop"),
                                           QStringLiteral("ParamRemove"),
                                           QStringLiteral("DbInfo"),
                                           QStringLiteral("CrawlerQueue")};
    DbFileConnection db(path, DbOpenMode::ReadOnly);
    if (!db.isOpen())
        return readFailure(db.openError(), problem);
    QSqlQuery tables = SqlDatabase::run(
        db.db(),
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    if (!tables.isActive())
        return readFailure(tables.lastError(), problem);
    bool anyTable = false;
    bool anyOfOurs = false;
    while (tables.next()) {
        anyTable = true;
        anyOfOurs = anyOfOurs || kOurTables.contains(tables.value(0).toString(), Qt::CaseInsensitive);
    }
    tables.finish();
    QSqlError error;
    const QStringList unknown = unknownObjects(db.db(), &error);
    if (error.isValid())
        return readFailure(error, problem);
    if (!unknown.isEmpty()) {
        *problem = unknown.join(QStringLiteral(", "));
        return FileKind::Tampered;
    }
    return anyTable && !anyOfOurs ? FileKind::Foreign : FileKind::Ours;
}

/// The message, log line and end of the program when a file cannot be taken for an upgrade.
void failLocked(const QString& number, const QString& description, const DbCheckHooks& hooks)
{
    const QString text =
        Strings::replaceParams(Translator::text(121) + QLatin1Char(' ') + Translator::text(122),
                               number + QLatin1Char(' ') + description);
    Prompt::message(text,
                    AppInfo::isAutomated() ? QStringLiteral("Aborting Automation.") : QString(),
                    Prompt::Icon::Critical);
    logStep(QStringLiteral("DB is locked! FAIL"));
    if (hooks.endProgram)
        hooks.endProgram();
    else
        std::exit(EXIT_FAILURE);
}

void failQueueCreation(const QString& queuePath, const QString& number, const QString& description)
{
    const QString text = Strings::replaceParams(Translator::text(184), queuePath) + QLatin1Char(' ') + number
                         + QStringLiteral(" - ") + description;
    Log::write(QStringLiteral("Db_Test_Version; create queue"), text, 1);
    Prompt::message(text, {}, Prompt::Icon::Critical);
}

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

/// Builds the queue database beside the main file and moves the main file's queue rows into it. The
/// file is built under a work name and renamed when complete, so that a crash never leaves a queue file
/// without tables; rows are removed from the main file only after the queue file holds them.
bool createQueueFile(const QString& mainPath, const QString& queuePath, const QString& templatePath)
{
    const QString workPath = queuePath + QStringLiteral(".new");
    removeWithCompanions(workPath);
    bool moved = false;
    {
        DbFileConnection queue(workPath, DbOpenMode::Create);
        if (!queue.isOpen()) {
            failQueueCreation(queuePath, errorNumber(queue.openError()), errorText(queue.openError()));
            return false;
        }
        logStep(QStringLiteral("UpdateDB()"));
        SchemaSync::updateDb(queue.db(), templatePath);
        if (SqlDatabase::attach(queue.db(), mainPath, QStringLiteral("source"))) {
            moved = SqlDatabase::copyRows(queue.db(),
                                          QStringLiteral("CrawlerQueue"),
                                          QStringLiteral("source"),
                                          QStringLiteral("main"))
                    >= 0;
            SqlDatabase::detach(queue.db(), QStringLiteral("source"));
        }
    }
    if (!QFile::rename(workPath, queuePath)) {
        removeWithCompanions(workPath);
        failQueueCreation(queuePath, QStringLiteral("0"), QStringLiteral("cannot rename ") + workPath);
        return false;
    }
    if (moved) {
        DbFileConnection main(mainPath, DbOpenMode::ReadWrite);
        run(main.db(), QStringLiteral("DELETE FROM [TAB]CrawlerQueue"));
    }
    return true;
}

/// The newer-database question; true when the user wants to use the file all the same.
bool acceptNewerDatabase(long dbVersion, long appVersion)
{
    logStep(QStringLiteral("Used newer App!"));
    const QString text = Translator::text(116) + QLatin1Char(' ') + Translator::text(117) + QLatin1Char(' ')
                         + Translator::text(118) + QStringLiteral("\n\n") + Translator::text(119)
                         + QStringLiteral("\n\n") + Translator::text(120);
    const Prompt::Answer answer = Prompt::current().ask(
        {Strings::replaceParams(
             text, SchemaUpgrade::versionText(dbVersion), SchemaUpgrade::versionText(appVersion)),
         {},
         Prompt::Icon::Critical,
         Prompt::Buttons::YesNo,
         Prompt::Answer::No});
    return answer == Prompt::Answer::Yes;
}

/// Upgrades both files in one transaction each; false (with the reason) when the main file cannot be
/// taken for it. A crash leaves the old version stamp, and the steps run again next time.
bool upgrade(const QString& mainPath,
             const QString& queuePath,
             const QString& templatePath,
             long dbVersion,
             const DbCheckHooks& hooks,
             QString* failNumber,
             QString* failText)
{
    // The lock first: a file that another instance has current is not even opened for writing.
    const InstanceLock lock(mainPath);
    if (const InstanceLock::Answer others = lock.ask(); !others.isAlone()) {
        *failNumber = QString::number(int(others.state));
        *failText = (others.state == InstanceLock::State::HeldElsewhere
                         ? QStringLiteral("the database is in use by another program: ")
                               + Connections::lockFileFor(mainPath)
                         : others.reason);
        return false;
    }
    DbFileConnection main(mainPath, DbOpenMode::ReadWrite);
    if (!main.isOpen()) {
        *failNumber = errorNumber(main.openError());
        *failText = errorText(main.openError()) + QStringLiteral(": ") + mainPath;
        return false;
    }
    DbTransaction mainTransaction(main.db(), DbTransaction::Mode::Exclusive);
    if (!mainTransaction.isActive()) {
        *failNumber = errorNumber(mainTransaction.error());
        *failText = errorText(mainTransaction.error());
        return false;
    }
    if (hooks.showStatus)
        hooks.showStatus(Translator::text(123));

    DbFileConnection queue(queuePath, DbOpenMode::ReadWrite);
    DbTransaction queueTransaction(queue.db(), DbTransaction::Mode::Immediate);
    logStep(QStringLiteral("UpdateDB()"));
    SchemaSync::updateDb(main.db(), templatePath);
    logStep(QStringLiteral("UpdateDB()/Queue"));
    SchemaSync::updateDb(queue.db(), templatePath);
    logStep(QStringLiteral("Db_Update()"));
    SchemaUpgrade::update(main.db(), dbVersion);
    logStep(QStringLiteral("Db_Update()/Queue"));
    SchemaUpgrade::update(queue.db(), dbVersion);

    logStep(QStringLiteral("Set Version"));
    const long appVersion = AppInfo::versionNumber();
    QSqlQuery stamp = Connections::query(
        main.db(), QStringLiteral("UPDATE [TAB]DbInfo SET Version = ?"), {qlonglong(appVersion)});
    if (stamp.numRowsAffected() < 1)
        Connections::query(main.db(),
                           QStringLiteral("INSERT INTO [TAB]DbInfo (Version) VALUES (?)"),
                           {qlonglong(appVersion)});
    stamp.finish();
    // The version stamp goes in last: a failed commit leaves the old one, and the steps run again.
    for (DbTransaction* transaction : {&queueTransaction, &mainTransaction}) {
        if (transaction->isActive() && !transaction->commit()) {
            *failNumber = errorNumber(transaction->error());
            *failText = errorText(transaction->error());
            return false;
        }
    }
    return true;
}

} // namespace

void SchemaUpgrade::updateTo1160000(const QSqlDatabase& db)
{
    run(db, QStringLiteral("UPDATE [TAB]Projects SET SimpleAutomationY = 0 WHERE SimpleAutomationY IS NULL"));
}

void SchemaUpgrade::updateTo99000(const QSqlDatabase& db)
{
    run(db, QStringLiteral("UPDATE [TAB]Projects SET CrawlPriority = 100 WHERE CrawlPriority IS NULL"));
}

void SchemaUpgrade::updateTo93000(const QSqlDatabase& db)
{
    run(db,
        QStringLiteral("UPDATE [TAB]Projects SET RemoveHtmlComments = 0 WHERE RemoveHtmlComments IS NULL"));
}

void SchemaUpgrade::updateTo87000(const QSqlDatabase& db)
{
    run(db,
        QStringLiteral("UPDATE [TAB]Projects SET Sitemap_DateInclude = 1 WHERE Sitemap_DateInclude IS NULL"));
    run(db,
        QStringLiteral(
            "UPDATE [TAB]Projects SET Sitemap_PriorityInclude = 1 WHERE Sitemap_PriorityInclude IS NULL"));
    run(db,
        QStringLiteral(
            "UPDATE [TAB]Projects SET Sitemap_FrequencyInclude = 1 WHERE Sitemap_FrequencyInclude IS NULL"));
}

void SchemaUpgrade::updateTo82000(const QSqlDatabase& db)
{
    hashFullUrls(db, QStringLiteral("CrawlerQueue"), QStringLiteral("CrawlerQueueId"));
    hashFullUrls(db, QStringLiteral("URLs"), QStringLiteral("UrlId"));
}

void SchemaUpgrade::updateTo75000(const QSqlDatabase& db)
{
    dropOldUrlKeyIndex(db);
    run(db,
        QStringLiteral("UPDATE [TAB]CrawlerQueue SET FullURL = URL WHERE FullURL IS NULL OR FullURL = ''"));
    run(db, QStringLiteral("UPDATE [TAB]URLs SET FullURL = URL WHERE FullURL IS NULL OR FullURL = ''"));
}

void SchemaUpgrade::updateTo73000(const QSqlDatabase& db)
{
    dropOldUrlKeyIndex(db);
    run(db,
        QStringLiteral("UPDATE [TAB]CrawlerQueue SET FullURL = URL "
                       "WHERE UrlHash IS NULL AND (FullURL IS NULL OR FullURL = '')"));
    run(db,
        QStringLiteral("UPDATE [TAB]URLs SET FullURL = URL WHERE UrlHash IS NULL AND (FullURL IS NULL OR "
                       "FullURL = '')"));
}

void SchemaUpgrade::update(const QSqlDatabase& db, long versionBefore)
{
    for (const DbUpdateStep& step : kDbUpdateSteps) {
        if (versionBefore < step.threshold) {
            Log::write(QStringLiteral("Db_Update"), QString::fromLatin1(step.name), 1);
            step.run(db);
        }
    }
}

QString SchemaUpgrade::versionText(long version)
{
    const long major = version / 1000000;
    const long minor = (version - major * 1000000) / 1000;
    const long revision = version - major * 1000000 - minor * 1000;
    return QStringLiteral("v%1.%2 Rev %3").arg(major).arg(minor, 2, 10, QLatin1Char('0')).arg(revision);
}

namespace {

/// False, after the message and log line of the kind, when the file must not be used.
bool acceptsKind(const QString& path)
{
    QString problem;
    switch (fileKind(path, &problem)) {
    case FileKind::Ours:
        return true;
    case FileKind::Foreign:
        return refuseFile(QStringLiteral("Not a project database, not opened: ") + path,
                          Strings::replaceParams(Translator::text(761), path));
    case FileKind::NotADatabase:
        return refuseFile(
            QStringLiteral("Cannot be read, not opened: ") + path + QStringLiteral(": ") + problem,
            Strings::replaceParams(Translator::text(761), path) + QStringLiteral("\n\n") + problem);
    case FileKind::Tampered:
        return refuseFile(QStringLiteral("Objects of its own, not opened: ") + path + QStringLiteral(": ")
                              + problem,
                          Strings::replaceParams(Translator::text(kTextObjectsOfItsOwn), path, problem));
    case FileKind::Unreadable:
        return refuseFile(QStringLiteral("Read error, not opened: ") + path + QStringLiteral(": ") + problem,
                          Strings::replaceParams(Translator::text(kTextReadError), path, problem));
    }
    return false;
}

/// The checks of `SchemaUpgrade::acceptsFile`, which also clears what they leave behind.
bool acceptsFileAsItIs(const QString& mainPath)
{
    if (!QFileInfo::exists(mainPath))
        return true;
    // Neither an upgrade nor the WAL files nor the queue file can be made on read-only media.
    if (!isWritableHere(mainPath, Connections::queueFileFor(mainPath)))
        return refuseFile(QStringLiteral("Read-only, not opened: ") + mainPath,
                          Strings::replaceParams(Translator::text(762), mainPath));
    // The queue file beside it came from the same place: it is checked the same way.
    const QString queuePath = Connections::queueFileFor(mainPath);
    for (const QString& path : {mainPath, queuePath}) {
        if (path != mainPath && !QFileInfo::exists(path))
            continue;
        if (!acceptsKind(path))
            return false;
    }
    return true;
}

/// The steps of `SchemaUpgrade::testVersion`, which also clears what they leave behind on a refusal.
bool checkVersion(const QString& mainPath, const QString& templatePath, const DbCheckHooks& hooks)
{
    // A first start: the default project database is created here, empty; the check below builds it.
    if (!QFileInfo::exists(mainPath) && isSameFile(mainPath, Connections::defaultDbFile())) {
        logStep(QStringLiteral("Create default database"));
        DbFileConnection created(mainPath, DbOpenMode::Create);
    }
    // Any other missing file is never created: no queue file beside it, and the upgrade cannot take it.
    if (!QFileInfo::exists(mainPath)) {
        DbFileConnection probe(mainPath, DbOpenMode::ReadWrite);
        failLocked(errorNumber(probe.openError()),
                   errorText(probe.openError()) + QStringLiteral(": ") + mainPath,
                   hooks);
        return false;
    }

    if (!acceptsFileAsItIs(mainPath))
        return false;

    logStep(QStringLiteral("Check existance of Queue-DB"));
    const QString queuePath = Connections::queueFileFor(mainPath);
    if (!QFileInfo::exists(queuePath) && !createQueueFile(mainPath, queuePath, templatePath))
        return false;

    logStep(QStringLiteral("Start."));
    logStep(QStringLiteral("Get DB Version"));
    const long dbVersion = readVersion(mainPath);
    const long appVersion = AppInfo::versionNumber();
    logStep(QStringLiteral("Version=") + QString::number(dbVersion) + QStringLiteral(" New=")
            + QString::number(appVersion));

    if (dbVersion > appVersion && !AppInfo::isAutomated() && !acceptNewerDatabase(dbVersion, appVersion)) {
        logStep(QStringLiteral("Exiting"));
        return false;
    }
    if (dbVersion < appVersion) {
        logStep(QStringLiteral("Update DB"));
        QString failNumber;
        QString failText;
        if (!upgrade(mainPath, queuePath, templatePath, dbVersion, hooks, &failNumber, &failText)) {
            failLocked(failNumber, failText, hooks);
            return false;
        }
    }

    logStep(QStringLiteral("Set last start"));
    {
        DbFileConnection main(mainPath, DbOpenMode::ReadWrite);
        Connections::query(main.db(),
                           QStringLiteral("UPDATE [TAB]DbInfo SET DateLastStart = ?"),
                           {toDateSerial(Clock::now())});
    }
    logStep(QStringLiteral("Done."));
    return true;
}

} // namespace

bool SchemaUpgrade::acceptsFile(const QString& mainPath)
{
    // What the reading connections made goes whatever the answer: the open that may follow makes its own.
    const DbSideFiles sideFiles(mainPath);
    const bool accepted = acceptsFileAsItIs(mainPath);
    sideFiles.removeCreated();
    return accepted;
}

bool SchemaUpgrade::testVersion(const QString& mainPath,
                                const QString& templatePath,
                                const DbCheckHooks& hooks)
{
    const DbSideFiles sideFiles(mainPath);
    const bool usable = checkVersion(mainPath, templatePath, hooks);
    if (!usable)
        sideFiles.removeCreated();
    return usable;
}
