#pragma once
#include <QString>

class StoreProgress;
class KeyedList;

/// A complete copy of a project inside the same project database: a new `Projects` row with every
/// setting of the source and the name followed by " (copy)", and copies of its ban list, ParamDrop and
/// ParamRemove rows and URL rows, each with a fresh `TempKey`. Queue entries and files are not copied.

namespace ProjectCopy {

/// Copies the project; the new project's `ProjectId`, or 0 when the source does not exist or the new
/// row could not be made (then nothing is copied).
qint32 run(qint32 sourceProjectId);

void copyProjectRow(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress);
void copyBanList(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress);
void copyParamDrop(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress);
void copyParamRemove(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress);
void copyUrls(qint32 sourceProjectId, qint32 newProjectId, StoreProgress& progress);

/// Copies the source project's rows of the table to the new project: every column except those of the
/// comma-separated skip list and `TempKey` (names in any letter case), then the fixed values, then a
/// fresh `TempKey`. `edit`: the new project's one row is updated; otherwise a row is added per source row.
/// A row that cannot be written is reported with the database's error text and the copy goes on.
void copyRows(const QString& table,
              qint32 sourceProjectId,
              qint32 newProjectId,
              const KeyedList& fixedValues,
              const QString& skipList,
              StoreProgress& progress,
              bool edit);

} // namespace ProjectCopy
