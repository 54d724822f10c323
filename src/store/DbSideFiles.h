#pragma once
#include <QString>
#include <QStringList>

/// The side files (journal, WAL, shared memory) of a project database and of its queue database that are
/// missing when the object is made: those that an open about to happen may create.
class DbSideFiles final
{
public:
    explicit DbSideFiles(const QString& mainPath);

    /// Removes the side files on the list that have appeared since: SQLite keeps what a reading connection
    /// made, and a refused database must be left as it was. Nothing goes while another program instance has
    /// the database current (it holds the lock file): the files may be its own by now.
    void removeCreated() const;

private:
    QString m_mainPath;
    QStringList m_missing;
};
