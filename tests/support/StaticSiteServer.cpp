/*
 * Runs Python's http.server as a child process on loopback and reads the port it chose from its
 * output. start() first stops any earlier server, then launches it and waits for the line naming
 * the port, all within one deadline. stop() asks the process to end, kills it if it lingers, and
 * sets the port back to 0, so url() gives port 0 after a stop.
 */
#include "support/StaticSiteServer.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

} // namespace

StaticSiteServer::StaticSiteServer(QObject* parent)
    : QObject(parent)
{
}

StaticSiteServer::~StaticSiteServer()
{
    stop();
}

bool StaticSiteServer::start(const QString& folder, int timeoutMs)
{
    stop();
    // Parented to this object, so the process is deleted along with it even without stop().
    m_process = new QProcess(this);
    m_process->setProgram(kPython);
    // Port 0: the system picks a free one, which the server names on its first line ("-u": unbuffered).
    // HTTP/1.1 keeps connections open between requests, as any real web server does.
    m_process->setArguments({QStringLiteral("-u"),
                             QStringLiteral("-m"),
                             QStringLiteral("http.server"),
                             QStringLiteral("0"),
                             QStringLiteral("--protocol"),
                             QStringLiteral("HTTP/1.1"),
                             QStringLiteral("--bind"),
                             QStringLiteral("127.0.0.1"),
                             QStringLiteral("--directory"),
                             folder});
    // http.server writes its request lines to standard error, so that stream becomes the log;
    // appending keeps the lines from earlier starts in the same file.
    m_process->setStandardErrorFile(m_requestLog.isEmpty() ? QProcess::nullDevice() : m_requestLog,
                                    QIODevice::Append);
    m_process->start();
    // m_process stays set on failure; a later stop() or the destructor still ends and deletes it.
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start ") + kPython + QStringLiteral(": ") + m_process->errorString();
        return false;
    }
    // Output is gathered across reads until the pattern matches, since the line may arrive in
    // pieces.
    static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each wait gets only the remaining time, at least 1 ms, so the whole loop keeps to
        // timeoutMs; a wait that ends without data ends the loop.
        if (!m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        output += m_process->readAllStandardOutput();
        const QRegularExpressionMatch match = portLine.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            // A captured port of 0 counts as not started.
            return m_port != 0;
        }
    }
    m_error = QStringLiteral("the server named no port: ") + QString::fromUtf8(output);
    return false;
}

void StaticSiteServer::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    // Five seconds for a clean exit after terminate(), then a kill with another five seconds.
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    delete m_process;
    m_process = nullptr;
    m_port = 0;
}

QString StaticSiteServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}
