/*
 * Drives the helper program quarrimondel_db_peer, found beside the test binary, through a line
 * protocol. Its arguments name the kind and the database path, and it answers 'held' once it holds
 * the file. It then takes 'write <name>' and 'close' on standard input and answers each with one
 * line. Whatever unexpected the helper says is gathered in m_errors for failure messages, and the
 * destructor calls close(), so the helper does not outlive its object.
 */
#include "support/DbPeer.h"

#include <QCoreApplication>

namespace {

// Every wait on a helper is bounded by this, so a hung helper fails the test instead of blocking
// it.
constexpr int kWaitMs = 30000;

} // namespace

DbPeer::DbPeer(Kind kind, const QString& path)
{
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quarrimondel_db_peer"),
                    {kind == Kind::Instance  ? QStringLiteral("instance")
                     : kind == Kind::Outside ? QStringLiteral("outside")
                                             : QStringLiteral("lock"),
                     path});
    // If the helper does not start, the object stays not holding and keeps the start error.
    if (!m_process.waitForStarted(kWaitMs)) {
        m_errors = m_process.errorString();
        return;
    }
    // The first line decides isHolding: anything but 'held', including a 'no answer' from
    // readLine, is recorded as an error.
    const QString line = readLine();
    m_holding = line == QStringLiteral("held");
    if (!m_holding)
        m_errors += line;
}

QString DbPeer::ask(const QString& path)
{
    // A separate, short-lived helper answers once and exits; its trimmed output is the result.
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quarrimondel_db_peer"),
                  {QStringLiteral("ask"), path});
    if (!process.waitForFinished(kWaitMs))
        return QStringLiteral("no answer: ") + process.errorString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

DbPeer::~DbPeer()
{
    close();
}

bool DbPeer::writeProject(const QString& name)
{
    m_process.write(QStringLiteral("write %1\n").arg(name).toUtf8());
    const QString line = readLine();
    if (line == QStringLiteral("written"))
        return true;
    m_errors += line;
    return false;
}

bool DbPeer::close()
{
    // The process has already ended (killed or closed before), so the result is only how it ended
    // and nothing is written.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_process.write("close\n");
    // Closing the write channel also gives the helper end of input after 'close'.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kWaitMs)) {
        // A helper that does not end in time is killed, and close reports failure.
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
        return false;
    }
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void DbPeer::kill()
{
    m_process.kill();
    // Waited for, so that no process of that number is left, not even one that nobody has reaped.
    m_process.waitForFinished(kWaitMs);
}

QString DbPeer::readLine()
{
    // Waits until a whole line has arrived; if nothing comes in time, it returns 'no answer' with
    // the standard error text, for the caller to record.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kWaitMs))
            return QStringLiteral("no answer: ") + QString::fromUtf8(m_process.readAllStandardError());
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}
