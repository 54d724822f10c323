#pragma once
#include <QList>
#include <QString>
#include <QStringList>

/// The side files (journal, WAL, shared memory) of a project database and of its queue database that are
/// missing when the object is made: those that an open about to happen may create.
class DbSideFiles final
{
public:
    explicit DbSideFiles(const QString& mainPath);

    /// Removes the side files on the list that have appeared since: SQLite keeps what a reading connection
    /// made, and a refused database must be left as it was. A log that holds data stays, with its
    /// shared-memory file: it may hold another connection's commits. A database's files stay while any other
    /// connection of any process holds it (they may be its own by now, its log with rows it committed) or
    /// when that cannot be told, and all of them stay while another program instance has the database
    /// current or that cannot be told.
    void removeCreated() const;

private:
    /// One database file (links resolved) and the side files it lacked.
    struct Database
    {
        QString file;
        QStringList missing;
    };

    QString m_mainPath;
    QList<Database> m_databases;
};
