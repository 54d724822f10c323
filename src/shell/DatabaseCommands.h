#pragma once
#include <QString>

class StoreProgress;

/// The database-file lifecycle: a new project database, opening another one (dialog or recent list),
/// checking and compacting a file before it is opened, the structure check, moving the shared
/// connections and the main window's views to the file, and the caption that names it.
///
/// Compaction never leaves a moment without a database file: the file is checked (`PRAGMA
/// integrity_check`), copied compacted into a work file ("Shop.$" for "Shop.db3"), the old file is kept
/// as "Shop.BAK", and the work file replaces the database file in one rename.

namespace DatabaseCommands {

/// Asks for the name of a new database file, creates it empty and opens it (the structure check gives it
/// its tables and queue file); falls back to the current file when that fails.
void newDatabase();

/// Opens the file chosen in the open dialog (index -1) or recent entry 1 to 10; falls back to the current
/// file when the new one fails its structure check.
void open(int index);

/// Hands the queue's prefetch buffer back (and has the queue forget the database's URLs), releases the main
/// window's views and closes the connections.
void closeCurrent();

/// Makes the file current (recent list, optional compaction, structure check, connections, views,
/// caption); false when it failed the structure check (the connections stay closed).
bool openDatabase(const QString& path);

/// Checks and compacts the file and its queue file when the setting `CompressMode` says so (0 asks,
/// except in an unattended run; 2 always; anything else never).
void compactOnOpen(const QString& path);

/// What became of a file given to `repairCompact`.
enum class CompactOutcome
{
    Compacted,
    /// Missing or empty: nothing to compact.
    NoFile,
    /// Another connection, of this process or another one, holds the file: left alone (logged).
    InUse,
    /// Not compacted, and said why (reported): the file cannot be written here, is not a database, could
    /// not be taken for another reason, failed its check, or the compaction failed. The file is unchanged.
    Failed,
};

/// Checks one closed database file and, when it is sound and this process can take it for itself,
/// compacts it, keeping the old content as backup. A path through a link stands for the file it leads to:
/// the work file and the backup lie beside that file. A missing or empty file is left alone; so is a file
/// that cannot be taken (another connection holds it, or that cannot be told), and the reason is reported
/// unless another connection holds it.
CompactOutcome repairCompact(const QString& chosenPath, StoreProgress& progress);

/// The compact command: closes the current database, compacts it and its queue file, opens it again and
/// tells the user what became of it (compacted, or left alone because another program holds it; failures
/// are reported as they happen). The caller makes sure that the crawler is not at work.
void compactCurrent();

/// The work file and the backup of a compaction: the path without its last three characters followed by
/// "$" or "BAK".
QString compactWorkFile(const QString& path);
QString compactBackupFile(const QString& path);

/// "Quarrimondel " + version + " [" + the file name of the database path + "]".
QString captionText(const QString& databasePath);

/// Puts the caption of the current database on the main window.
void setCaption();

} // namespace DatabaseCommands
