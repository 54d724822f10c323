// Uploads a folder of files in one log-in to a loopback pyftpdlib server, plain and with explicit TLS, and
// the same files with `curl -T`; prints MB/s, CPU seconds and peak memory.
#include <cstdio>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "publish/FtpClient.h"
#include "support/CpuTime.h"
#include "support/FtpTestServer.h"
#include "support/TestCertificates.h"

namespace {

// Uploads a set of files over FTP in one log-in, first plain and then with explicit TLS, and times
// each pass. Each pass starts a loopback FtpTestServer with its own home folder and drives
// FtpClient through log-in, one put per file and log-out. wait() turns each asynchronous step into
// a blocking call. curl then uploads the same files to the same server for comparison. ru_maxrss
// is in kilobytes on Linux, so dividing by 1024 gives megabytes; it covers this process only, not
// curl.
double peakMegabytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

/// 52 files of about 3.5 MB (the size of a 1,000,000-URL sitemap output), when no folder is given.
QStringList makeFiles(const QString& folder)
{
    QStringList files;
    // One random mebibyte is made once and reused. Each file is three blocks plus half a block,
    // 3,670,016 bytes, so the 52 files come to about 190.8 MB.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (char& byte : block)
        byte = char(QRandomGenerator::global()->bounded(256));
    for (int i = 1; i <= 52; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("sitemap%1.xml.gz").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        for (int j = 0; j < 3; ++j)
            file.write(block);
        file.write(block.left(512 * 1024));
        files << path;
    }
    return files;
}

// Blocks in a local event loop until the client reports the step started by `start`. The
// connection is made before `start` runs and removed afterwards, so a later finished signal cannot
// reach this lambda and its references to the ended locals.
FtpResult wait(FtpClient& client, const std::function<void()>& start)
{
    FtpResult result;
    QEventLoop loop;
    const auto connection = QObject::connect(&client, &FtpClient::finished, &loop, [&](const FtpResult& r) {
        result = r;
        loop.quit();
    });
    start();
    loop.exec();
    QObject::disconnect(connection);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    QStringList files;
    if (argc > 1) {
        // Only plain files of the given folder are uploaded, in name order; subfolders are
        // skipped.
        const QDir folder(QString::fromLocal8Bit(argv[1]));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            files << folder.filePath(name);
    } else {
        // An empty name gives the temporary folder itself.
        files = makeFiles(work.filePath(QString()));
    }
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    const double megabytes = double(bytes) / 1e6;
    std::printf("Files: %lld, %.1f MB\n", qlonglong(files.size()), megabytes);

    TestCertificates certificates(work.filePath(QStringLiteral("tls")));
    const TestCertificates::Files server =
        certificates.make(TestCertificates::Kind::Good, QStringLiteral("server"));
    // Each pass gets a fresh server and home folder, so the TLS uploads never land beside the
    // plain ones.
    for (const bool tls : {false, true}) {
        const QString home = work.filePath(tls ? QStringLiteral("home-tls") : QStringLiteral("home"));
        QDir().mkpath(home);
        FtpTestServer ftp;
        FtpTestServer::Options options;
        options.mode = tls ? FtpTestServer::Mode::Explicit : FtpTestServer::Mode::Plain;
        options.home = home;
        options.certificate = server.certificate;
        options.key = server.key;
        options.lifetimeSeconds = 3600;
        if (!ftp.start(options)) {
            std::fprintf(stderr, "No FTP server: %s\n", qPrintable(ftp.error()));
            return 1;
        }

        FtpClient client;
        // The test authority's file lets the client verify the server certificate made above
        // during the TLS handshake.
        client.setTrustedCertificates(certificates.authorityFile());
        FtpLoginRequest request;
        request.host = QStringLiteral("127.0.0.1");
        request.port = ftp.port();
        request.user = options.user;
        request.password = options.password;
        request.security = tls ? FtpSecurity::Explicit : FtpSecurity::Plain;
        QElapsedTimer clock;
        clock.start();
        // Wall time and CPU cover log-in, every upload and log-out. The CPU figure is this
        // process's own, while curl's time below is wall time only.
        const double cpuBefore = cpuSeconds();
        if (!wait(client, [&] { client.login(request); }).ok) {
            std::fprintf(stderr, "Log-in failed\n");
            return 1;
        }
        for (const QString& file : files) {
            const FtpResult put = wait(client, [&] { client.put(QFileInfo(file).fileName(), file); });
            if (!put.ok) {
                std::fprintf(stderr, "Upload failed: %s\n", qPrintable(put.errorText));
                return 1;
            }
        }
        (void)wait(client, [&] { client.logout(); });
        const double seconds = double(clock.elapsed()) / 1000.0;
        const double cpu = cpuSeconds() - cpuBefore;

        // The same files with curl, one connection for all of them.
        QStringList arguments = {QStringLiteral("-sS"),
                                 QStringLiteral("-u"),
                                 options.user + QLatin1Char(':') + options.password,
                                 QStringLiteral("-T"),
                                 QLatin1Char('{') + files.join(QLatin1Char(',')) + QLatin1Char('}')};
        if (tls)
            arguments << QStringLiteral("--ssl-reqd") << QStringLiteral("--cacert")
                      << certificates.authorityFile();
        arguments << QStringLiteral("ftp://127.0.0.1:%1/").arg(ftp.port());
        QElapsedTimer curlClock;
        curlClock.start();
        // A nonzero exit, including failure to start curl, is only noted in the output and does
        // not stop the benchmark.
        const int curlExit = QProcess::execute(QStringLiteral("curl"), arguments);
        const double curlSeconds = double(curlClock.elapsed()) / 1000.0;

        // A ratio above 1 means the client was slower than curl; for example, 4.0 s against 2.0 s
        // prints 2.00.
        std::printf("%s: %.2f s, %.1f MB/s, CPU %.2f s; curl -T %.2f s (%.1f MB/s%s); ratio %.2f\n",
                    tls ? "Explicit TLS" : "Plain FTP   ",
                    seconds,
                    megabytes / seconds,
                    cpu,
                    curlSeconds,
                    megabytes / curlSeconds,
                    curlExit == 0 ? "" : ", curl failed",
                    seconds / curlSeconds);
    }
    // The peak spans both passes, since it is read only once at the end.
    std::printf("Peak memory: %.1f MB\n", peakMegabytes());
    return 0;
}
