/*
 * Runs the ftp_server.py script from the source tree under /usr/bin/python3 as a child process and
 * passes the Options as command-line flags. The script reports on standard output: a 'PORT n' line
 * once it listens, and a 'CMD ...' line for each command it receives. readOutput splits that
 * stream into lines and keeps any partial line in m_pending. start waits for the port line,
 * commands drains what is still in the pipe, and stop kills the process and resets the parsed
 * state so the object can start again. projectSettings builds a project's FTP settings text aimed
 * at this server.
 */
#include "support/FtpTestServer.h"

#include <QDeadlineTimer>
#include <QProcess>

#include "foundation/KeyedList.h"
#include "foundation/SecretBox.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kScript = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/support/ftp_server.py");

QString modeName(FtpTestServer::Mode mode)
{
    // Plain has no case of its own: it breaks out and takes the 'plain' return after the switch.
    switch (mode) {
    case FtpTestServer::Mode::Explicit:
        return QStringLiteral("explicit");
    case FtpTestServer::Mode::Implicit:
        return QStringLiteral("implicit");
    case FtpTestServer::Mode::Silent:
        return QStringLiteral("silent");
    case FtpTestServer::Mode::Gateway:
        return QStringLiteral("gateway");
    case FtpTestServer::Mode::Truncating:
        return QStringLiteral("truncating");
    case FtpTestServer::Mode::Plain:
        break;
    }
    return QStringLiteral("plain");
}

} // namespace

FtpTestServer::FtpTestServer(QObject* parent)
    : QObject(parent)
{
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start(const Options& options, int timeoutMs)
{
    // A second start first ends the server already running.
    stop();
    // Python's -u runs the script unbuffered, so the PORT and CMD lines reach the pipe as they are
    // printed.
    QStringList arguments = {QStringLiteral("-u"),
                             kScript,
                             QStringLiteral("--mode"),
                             modeName(options.mode),
                             QStringLiteral("--home"),
                             options.home.isEmpty() ? QStringLiteral(".") : options.home,
                             QStringLiteral("--user"),
                             options.user,
                             QStringLiteral("--password"),
                             options.password,
                             QStringLiteral("--lifetime"),
                             QString::number(options.lifetimeSeconds)};
    if (!options.certificate.isEmpty())
        arguments << QStringLiteral("--cert") << options.certificate << QStringLiteral("--key")
                  << options.key;
    if (!options.clientAuthority.isEmpty())
        arguments << QStringLiteral("--client-ca") << options.clientAuthority;
    if (!options.sizeReply.isEmpty())
        arguments << QStringLiteral("--size-reply") << options.sizeReply;
    if (options.readBytesPerSecond > 0)
        arguments << QStringLiteral("--read-limit") << QString::number(options.readBytesPerSecond);
    // Milliseconds are passed as seconds with a fraction: a holdMs of 1500 gives '1.5'.
    if (!options.heldReply.isEmpty())
        arguments << QStringLiteral("--hold-reply") << options.heldReply << QStringLiteral("--hold-seconds")
                  << QString::number(options.holdMs / 1000.0);
    if (options.logIns > 0)
        arguments << QStringLiteral("--log-ins") << QString::number(options.logIns);
    if (options.idleCloseMs > 0)
        arguments << QStringLiteral("--idle-close") << QString::number(options.idleCloseMs / 1000.0);
    if (options.farPort > 0)
        arguments << QStringLiteral("--far-port") << QString::number(options.farPort);

    m_process = new QProcess(this);
    m_process->setProgram(kPython);
    m_process->setArguments(arguments);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->start();
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start ") + kPython + QStringLiteral(": ") + m_process->errorString();
        return false;
    }
    // One deadline covers every read for the port line. Each wait gets the time left, but at least
    // 1 ms.
    const QDeadlineTimer deadline(timeoutMs);
    while (m_port == 0 && !deadline.hasExpired()) {
        if (!m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        readOutput();
    }
    if (m_port == 0)
        m_error = QStringLiteral("the FTP server named no port: ") + QString::fromUtf8(m_pending)
                  + QString::fromUtf8(m_process->readAllStandardError());
    return m_port != 0;
}

void FtpTestServer::readOutput()
{
    if (!m_process)
        return;
    m_pending += m_process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        // Each complete line is removed together with its newline; a trailing partial line waits
        // for the next read.
        m_pending.remove(0, end + 1);
        if (line.startsWith(QStringLiteral("PORT ")))
            m_port = quint16(line.mid(5).toUInt());
        else if (line.startsWith(QStringLiteral("CMD ")))
            m_commands << line.mid(4);
    }
}

QStringList FtpTestServer::commands()
{
    // The server names each command before it answers it; what is still in the pipe comes in now.
    while (m_process && m_process->waitForReadyRead(50))
        readOutput();
    readOutput();
    return m_commands;
}

void FtpTestServer::stop()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    delete m_process;
    m_process = nullptr;
    // Resetting the port, the pending bytes and the commands keeps a later start from seeing the
    // old server's values.
    m_port = 0;
    m_pending.clear();
    m_commands.clear();
}

QString FtpTestServer::projectSettings(const QString& password, bool plain, bool gzip) const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    KeyedList list;
    list.add(QStringLiteral("FtpOn"), QStringLiteral("1"));
    list.add(QStringLiteral("FtpXML"), flag(plain));
    list.add(QStringLiteral("FtpGZ"), flag(gzip));
    list.add(QStringLiteral("FtpActive"), QStringLiteral("0"));
    list.add(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    // This is the port read at start; before a successful start it is 0.
    list.add(QStringLiteral("Port"), QString::number(m_port));
    list.add(QStringLiteral("Type"), QStringLiteral("0"));
    list.add(QStringLiteral("Username"), QStringLiteral("user"));
    // The password is passed through SecretBox::protect rather than written as it is.
    list.add(QStringLiteral("Password"), SecretBox::protect(password));
    list.add(QStringLiteral("Directory"), QString());
    return list.serialText();
}
