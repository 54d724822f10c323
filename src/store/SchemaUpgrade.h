#pragma once
#include <array>
#include <functional>

#include <QSqlDatabase>
#include <QString>

/// The structure check run before a project database is used (at start-up and at every switch): creates
/// a missing queue database, compares the version stamped in `DbInfo` with the program's, upgrades an
/// older file (template structure into both files, then the data steps, then the stamp), asks before
/// using a file of a newer program, and stamps the start date. Works on connections of its own while the
/// shared ones are closed.

/// A data upgrade step: runs on every database whose version is below its threshold.
struct DbUpdateStep
{
    long threshold;
    const char* name;
    void (*run)(const QSqlDatabase& db);
};

namespace SchemaUpgrade {

void updateTo1160000(const QSqlDatabase& db);
void updateTo99000(const QSqlDatabase& db);
void updateTo93000(const QSqlDatabase& db);
void updateTo87000(const QSqlDatabase& db);
void updateTo82000(const QSqlDatabase& db);
void updateTo75000(const QSqlDatabase& db);
void updateTo73000(const QSqlDatabase& db);

} // namespace SchemaUpgrade

/// The steps, highest threshold first: the order in which they run.
inline constexpr std::array<DbUpdateStep, 7> kDbUpdateSteps = {{
    {1160000, "Db_Update_1160000", &SchemaUpgrade::updateTo1160000},
    {99000, "Db_Update_99000", &SchemaUpgrade::updateTo99000},
    {93000, "Db_Update_93000", &SchemaUpgrade::updateTo93000},
    {87000, "Db_Update_87000", &SchemaUpgrade::updateTo87000},
    {82000, "Db_Update_82000", &SchemaUpgrade::updateTo82000},
    {75000, "Db_Update_75000", &SchemaUpgrade::updateTo75000},
    {73000, "Db_Update_73000", &SchemaUpgrade::updateTo73000},
}};

namespace SchemaUpgrade {

/// Runs every step whose threshold is above `versionBefore`, in table order, each logged.
void update(const QSqlDatabase& db, long versionBefore);

/// "v" major "." minor (two digits) " Rev " revision, for a stamped version number.
QString versionText(long version);

} // namespace SchemaUpgrade

/// What the caller's world offers the check.
struct DbCheckHooks
{
    /// Shows a status text while a file is upgraded (the splash window's label at start-up).
    std::function<void(const QString&)> showStatus;
    /// Ends the program when the file cannot be taken for an upgrade; the default exits at once.
    std::function<void()> endProgram;
};

namespace SchemaUpgrade {

/// False, after a message (only logged in an unattended run), when the file must not be used here and is
/// left exactly as it is: it cannot be written where it lies (read-only media), it is another program's
/// SQLite file (tables, none of ours, no version row) or no database at all, it or its queue file holds
/// objects our schema never makes (triggers, views in place of tables, virtual tables), or it cannot be
/// read (the error is shown). Reads the files without changing them and removes the side files (WAL,
/// shared memory) that its reading made; a missing file is left to `testVersion`.
[[nodiscard]] bool acceptsFile(const QString& mainPath);

/// True: the database may be opened and used. False: it must not be (the queue database could not be
/// created, or the user declined a database of a newer program); the side files that the check made beside
/// either file are removed then. A file that cannot be taken for an upgrade ends the program
/// (`hooks.endProgram`; the check returns False if that returns).
[[nodiscard]] bool
testVersion(const QString& mainPath, const QString& templatePath, const DbCheckHooks& hooks = {});

} // namespace SchemaUpgrade
