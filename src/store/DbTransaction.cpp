#include "store/DbTransaction.h"

#include <sqlite3.h>

#include <QSqlDriver>

#include "foundation/Log.h"
#include "store/Connections.h"

namespace {

/// True when the SQLite connection under `db` is inside a transaction already; false when it is not, or is
/// no SQLite connection (then BEGIN itself decides).
bool insideTransaction(const QSqlDatabase& db)
{
    if (!db.isOpen() || db.driver() == nullptr)
        return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection != nullptr && sqlite3_get_autocommit(connection) == 0;
}

} // namespace

DbTransaction::DbTransaction(const QSqlDatabase& db, Mode mode)
    : m_db(db)
{
    // A nested one stays inactive and leaves the commit to the outer one. Asking SQLite is much cheaper than
    // a BEGIN that fails, which matters on the crawl path (a page is saved inside the worker's transaction).
    if (insideTransaction(m_db)) {
        m_error = QSqlError(QStringLiteral("cannot start a transaction within a transaction"),
                            QString(),
                            QSqlError::TransactionError,
                            QString::number(SQLITE_ERROR));
        return;
    }
    switch (mode) {
    case Mode::Deferred:
        m_active = run(QStringLiteral("BEGIN"));
        break;
    case Mode::Immediate:
        m_active = run(QStringLiteral("BEGIN IMMEDIATE"));
        break;
    case Mode::Exclusive:
        m_active = run(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    }
}

DbTransaction::~DbTransaction()
{
    rollback();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    if (!run(QStringLiteral("COMMIT"))) {
        // A full disk or a lock shows here first: the caller decides, the log keeps the reason.
        Log::write(QStringLiteral("DbTransaction_Commit"),
                   m_db.connectionName() + QStringLiteral(": ") + m_error.text());
        return false;
    }
    m_active = false;
    return true;
}

void DbTransaction::rollback()
{
    if (!m_active)
        return;
    if (!run(QStringLiteral("ROLLBACK")))
        Log::write(QStringLiteral("DbTransaction_Rollback"),
                   m_db.connectionName() + QStringLiteral(": ") + m_error.text());
    m_active = false;
}

bool DbTransaction::run(const QString& sql)
{
    // On the shared connections the statement is prepared once and kept (two per page while crawling).
    const StoreStatement statement(m_db, sql);
    if (statement.isActive())
        return true;
    m_error = statement.lastError();
    return false;
}
