#pragma once
#include <QProcess>
#include <QString>

/// Another process that holds a project database beside the test, in WAL mode: another instance of the
/// program (its lock file taken, the database and its queue file open), any other SQLite process (the
/// database alone), or an instance that has the database current while its connections are closed (the
/// lock file alone). Started holding the file; closed when the object goes, if not before.
class DbPeer final
{
public:
    enum class Kind
    {
        Instance,
        Outside,
        LockOnly,
    };

    DbPeer(Kind kind, const QString& path);
    ~DbPeer();
    DbPeer(const DbPeer&) = delete;
    DbPeer& operator=(const DbPeer&) = delete;

    /// True once the process holds the file (it has read it).
    bool isHolding() const { return m_holding; }

    /// Adds a project of that name through the process's own connection; true when it was committed.
    bool writeProject(const QString& name);

    /// Closes its connections and ends the process; true when it ended well.
    bool close();

    /// Ends the process at once, as a crash does: nothing is closed, its lock file stays behind.
    void kill();

    /// What an instance that starts now finds, in a process of its own: "alone", "held elsewhere" or
    /// "cannot tell: " with the reason.
    static QString ask(const QString& path);

    /// What the process said that it should not have (for failure messages).
    QString errors() const { return m_errors; }

private:
    QString readLine();

    QProcess m_process;
    bool m_holding = false;
    QString m_errors;
};
