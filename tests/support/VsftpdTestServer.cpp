/*
 * Runs vsftpd as a child process for FTPS tests. start takes a free loopback port, prepares an
 * anonymous root whose "up" folder belongs to the ftp user, writes a config file, launches vsftpd
 * and waits until the port accepts a connection. stop kills and deletes the process; start calls
 * it first and the destructor calls it too, so each object runs at most one vsftpd. Failures leave
 * a message in m_error, read through error(); unavailableReason checks the prerequisites before
 * any start.
 */
#include "support/VsftpdTestServer.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString kProgram = QStringLiteral("/usr/sbin/vsftpd");

} // namespace

VsftpdTestServer::VsftpdTestServer(QObject* parent)
    : QObject(parent)
{
}

VsftpdTestServer::~VsftpdTestServer()
{
    stop();
}

QString VsftpdTestServer::unavailableReason()
{
    // The checks run in this order and only the first failing one is reported; an empty string
    // means every check passed.
    if (!QFileInfo(kProgram).isExecutable())
        return QStringLiteral("vsftpd is not installed");
    if (geteuid() != 0)
        return QStringLiteral("vsftpd runs only as root (as in CI)");
    if (!getpwnam("ftp"))
        return QStringLiteral("there is no user \"ftp\" for vsftpd's anonymous sessions");
    if (!QFileInfo(QStringLiteral("/var/run/vsftpd/empty")).isDir())
        return QStringLiteral("vsftpd's secure folder /var/run/vsftpd/empty is missing");
    return QString();
}

bool VsftpdTestServer::start(const Options& options, int timeoutMs)
{
    stop();
    // A free port: taken from the system, then handed to vsftpd.
    {
        // The probe is closed at the end of this block, which frees the port for vsftpd to bind.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_error = probe.errorString();
            return false;
        }
        m_port = probe.serverPort();
    }

    // The anonymous root may not be writable; its "up" folder belongs to the ftp user.
    const QString root = QDir(options.folder).filePath(QStringLiteral("root"));
    const QString upload = QDir(root).filePath(QStringLiteral("up"));
    QDir().mkpath(upload);
    const passwd* ftp = getpwnam("ftp");
    // chown needs root, which unavailableReason already demands; without it the upload folder
    // stays unusable for anonymous sessions.
    if (!ftp || chown(QFile::encodeName(upload).constData(), ftp->pw_uid, ftp->pw_gid) != 0) {
        m_error = QStringLiteral("cannot give the upload folder to the ftp user");
        return false;
    }
    // This is mode 0755; the root below gets the same minus owner write, 0555.
    const auto traversable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                             | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Each ancestor of the folder, up to but not including the filesystem root, gains execute for
    // others, so the ftp user can pass through them to reach the anonymous root.
    for (QDir dir(options.folder); !dir.isRoot(); dir.cdUp())
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
    QFile::setPermissions(options.folder, traversable);
    QFile::setPermissions(root, traversable & ~QFile::WriteOwner);

    const QString config = QDir(options.folder).filePath(QStringLiteral("vsftpd.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // implicit_ssl selects implicit or explicit TLS; the other settings force TLS on the control
    // and data connections of anonymous sessions and fix passive mode to 127.0.0.1.
    const QString text =
        QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                       "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                       "anon_upload_enable=YES\nno_anon_password=YES\nanon_root=%2\n"
                       "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                       "force_anon_data_ssl=YES\nimplicit_ssl=%3\nrsa_cert_file=%4\n"
                       "rsa_private_key_file=%5\nssl_tlsv1=YES\nssl_sslv2=NO\nssl_sslv3=NO\n"
                       "ssl_ciphers=HIGH\nrequire_ssl_reuse=NO\nseccomp_sandbox=NO\npasv_enable=YES\n"
                       "pasv_address=127.0.0.1\nconnect_from_port_20=NO\nxferlog_enable=NO\n")
            .arg(m_port)
            .arg(root, options.implicitTls ? QStringLiteral("YES") : QStringLiteral("NO"))
            .arg(options.certificate, options.key);
    file.write(text.toUtf8());
    file.close();

    m_process = new QProcess(this);
    m_process->setProgram(kProgram);
    m_process->setArguments({config});
    // Merging stdout and stderr lets the failure message below carry whatever vsftpd printed on
    // either.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start();
    // waitForStarted only says the program launched; vsftpd may not yet listen, hence the
    // connection attempts that follow.
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = m_process->errorString();
        return false;
    }
    // Ready when it accepts a connection.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        // Each attempt waits up to 200 ms for the connection to be accepted.
        if (socket.waitForConnected(200))
            return true;
        // Once vsftpd has exited, for instance over its config, no later attempt can succeed, so
        // the loop ends and its output explains why.
        if (m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForFinished(50); // also the pause before the next attempt
    }
    // The process is not killed here; it stays until stop runs, from the next start or from the
    // destructor.
    m_error = QStringLiteral("vsftpd did not come up: ") + QString::fromUtf8(m_process->readAll());
    return false;
}

void VsftpdTestServer::stop()
{
    if (!m_process)
        return;
    // kill sends SIGKILL on Unix, and the wait of up to 5 seconds reaps the process before it is
    // deleted.
    m_process->kill();
    m_process->waitForFinished(5000);
    delete m_process;
    m_process = nullptr;
    // A zero port tells callers that no server is running.
    m_port = 0;
}
