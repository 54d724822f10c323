#pragma once
#include <QSqlDatabase>
#include <QSqlError>

/// One transaction on one connection: begun by the constructor, rolled back unless `commit` ran.
/// No event loop may run while it is open.
class DbTransaction final
{
public:
    enum class Mode
    {
        Deferred,  ///< locks when the first statement needs it
        Immediate, ///< takes the write lock now
        Exclusive, ///< takes the write lock now; in rollback-journal files also keeps readers out
    };

    explicit DbTransaction(const QSqlDatabase& db, Mode mode = Mode::Deferred);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    /// True when the transaction began and has not ended yet.
    [[nodiscard]] bool isActive() const { return m_active; }

    /// Why it could not begin or commit.
    QSqlError error() const { return m_error; }

    /// False, with the reason logged and in `error`, when there was nothing to commit or the commit failed;
    /// a failed commit leaves the transaction open for the rollback of the destructor.
    [[nodiscard]] bool commit();
    void rollback();

private:
    [[nodiscard]] bool run(const QString& sql);

    QSqlDatabase m_db;
    QSqlError m_error;
    bool m_active = false;
};
