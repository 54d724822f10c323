#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "store/Connections.h"

/// The start-up regeneration of the shared databases: waiting again for queue entries that a worker batch
/// held when the program last ran, dropping the queues of finished projects (both only when this instance
/// holds the database's instance lock: not beside a running instance that has it current), refreshing the
/// queue file's saved queries (views) from the template, and hashing URL rows that have no hash.

namespace StartupRepair {

/// Gives every URLs row without UrlHash its FullURL (copied from URL when missing) and the CRC-32 of it.
void rehashUrls();

/// Makes the view `name` of the database hold exactly `createSql` (its CREATE VIEW statement): left
/// alone when it does, created anew otherwise.
void ensureQueryDef(const QSqlDatabase& db, const QString& name, const QString& createSql);

/// Puts the template's views `CW_Open`, `CQ_Next` and `CQ_Last` into the queue database.
void savedQueries();

/// The whole regeneration, each step logged under "run"; opens the shared connections.
void run();

} // namespace StartupRepair
