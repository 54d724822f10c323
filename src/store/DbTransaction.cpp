#include "store/DbTransaction.h"

#include "foundation/Log.h"
#include "foundation/SqlDatabase.h"

DbTransaction::DbTransaction(const QSqlDatabase& db, Mode mode)
    : m_db(db)
{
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
    QSqlQuery query = SqlDatabase::run(m_db, sql);
    if (query.isActive())
        return true;
    m_error = query.lastError();
    return false;
}
