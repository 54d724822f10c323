#pragma once
#include <vector>

#include <QList>
#include <QString>

#include "generators/SqliteRows.h"
#include "generators/TemplateRowReader.h"

/// Reads whole rows of `URLs` by their ids on one SQLite connection: the selected rows among the ids, in
/// the order of the ids. The connection may be one of another thread's own (`SqliteRows::openReadOnlyTwin`).
class TemplateRowFetcher final
{
public:
    TemplateRowFetcher(const TemplateSelection& selection, sqlite3* connection);

    /// Prepares the reading, which reads the schema: false when the database cannot be read on this
    /// connection (then `error` is set).
    bool ready();

    /// Replaces `rows` by the rows of `ids` that exist and are selected; false on failure (then `error` is
    /// set).
    bool fetch(const std::vector<qint64>& ids, QList<TemplateRow>& rows);

    QString error() const { return m_error; }

private:
    bool fetchInTransaction(const std::vector<qint64>& ids, QList<TemplateRow>& rows);
    bool fail();

    sqlite3* m_connection;
    TemplateSelection m_selection;
    SqliteAccess::Statement m_statement;
    /// The ids with their places, sorted by id: rows close in the table are read one after the other.
    std::vector<std::pair<qint64, qsizetype>> m_byId;
    std::vector<bool> m_found;
    QString m_error;
};
