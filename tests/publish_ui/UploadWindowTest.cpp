/*
 * Drives UploadWindow against a local FTP test server and against StallingFtpServer, which takes
 * an upload but never confirms it. The fixture makes a temporary tree whose "site" folder is the
 * server's home and whose "local" folder holds the files to send, and it builds each UploadJob
 * from settings text aimed at that server. run shows the window and waits for uploadFinished, then
 * the tests read the outcome, the files that reached the server, the log box and the log file.
 * Other tests kill, close or stall a transfer of a large file and check what the window reports
 * afterwards.
 */
#include "publish/ui/UploadWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/KeyedList.h"
#include "foundation/SecretBox.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "publish/FtpSettings.h"
#include "publish/ui/FtpWindowTexts.h"
#include "support/FtpTestServer.h"
#include "support/LayoutCheck.h"
#include "support/ProcessStateReset.h"

namespace {

// Upper bound for every wait in these tests, which talk to servers over real sockets.
constexpr int kWaitMs = 30000;

// Builds the serialized list that FtpSettings is made from, for a log-in as "user" at the loopback
// address on the given port; the password goes in only in the form SecretBox::protect gives it.
QString settingsText(quint16 port, const QString& password, const QString& directory = QString())
{
    KeyedList list;
    list.add(QStringLiteral("FtpOn"), QStringLiteral("1"));
    list.add(QStringLiteral("FtpActive"), QStringLiteral("0"));
    list.add(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    list.add(QStringLiteral("Port"), QString::number(port));
    list.add(QStringLiteral("Type"), QStringLiteral("0"));
    list.add(QStringLiteral("Username"), QStringLiteral("user"));
    list.add(QStringLiteral("Password"), SecretBox::protect(password));
    list.add(QStringLiteral("Directory"), directory);
    return list.serialText();
}

// A file that cannot be opened reads as a marker instead of as empty, so it never matches expected
// content.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// An FTP server that takes an upload's bytes and never confirms them: the transfer stalls. It runs on a
/// thread of its own, as a real server would, since libcurl waits for some replies inside its own call.
class StallingFtpServer final
{
public:
    // The blocking queued call runs listen on the worker's thread and returns only once it has
    // finished, so port() is set before the constructor returns.
    StallingFtpServer()
    {
        m_worker->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_worker, &Worker::listen, Qt::BlockingQueuedConnection);
    }

    // Deletion is posted to the worker's own thread, where its servers and sockets live, before
    // that thread's loop is asked to quit; wait then blocks until the thread has ended.
    ~StallingFtpServer()
    {
        QMetaObject::invokeMethod(m_worker, &QObject::deleteLater);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_worker->port; }

private:
    class Worker final : public QObject
    {
    public:
        // Both servers listen on ports the system picks. Each control connection gets a greeting
        // and then has its lines answered; the data server reads and discards whatever arrives, so
        // bytes flow but nothing ever finishes the transfer. The servers are children of the
        // worker, so they share its thread and go with it.
        void listen()
        {
            auto* control = new QTcpServer(this);
            m_data = new QTcpServer(this);
            control->listen(QHostAddress::LocalHost, 0);
            m_data->listen(QHostAddress::LocalHost, 0);
            port = control->serverPort();
            connect(control, &QTcpServer::newConnection, this, [this, control] {
                while (QTcpSocket* socket = control->nextPendingConnection()) {
                    socket->write("220 ready\r\n");
                    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(*socket); });
                }
            });
            connect(m_data, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = m_data->nextPendingConnection())
                    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            });
        }

        quint16 port = 0;

    private:
        // Only whole lines are handled; a partial line stays buffered until the next readyRead.
        // The first word, upper-cased, picks the reply: EPSV names the data server's port, the
        // other ways to open a data connection are refused with 502, and any verb not listed gets
        // 200.
        void answer(QTcpSocket& socket)
        {
            while (socket.canReadLine()) {
                const QByteArray verb = socket.readLine().trimmed().split(' ').first().toUpper();
                if (verb == "USER")
                    socket.write("331 password please\r\n");
                else if (verb == "PASS")
                    socket.write("230 logged in\r\n");
                else if (verb == "PWD")
                    socket.write("257 \"/\" is the current directory\r\n");
                else if (verb == "EPSV")
                    socket.write("229 Entering Extended Passive Mode (|||"
                                 + QByteArray::number(m_data->serverPort()) + "|)\r\n");
                else if (verb == "STOR")
                    socket.write("150 go ahead\r\n"); // and never "226"
                else if (verb == "QUIT")
                    socket.write("221 bye\r\n");
                else if (verb == "PASV" || verb == "EPRT" || verb == "PORT")
                    socket.write("502 not here\r\n");
                else
                    socket.write("200 ok\r\n");
            }
        }

        // Kept so that the EPSV reply can name the data server's port.
        QTcpServer* m_data = nullptr;
    };

    QThread m_thread;
    // Created without a parent, because moveToThread only moves an object that has none; the
    // destructor's deleteLater disposes of it.
    Worker* m_worker = new Worker;
};

/// A pyftpdlib server with the folder "htdocs" in its home, and local files to upload.
class UploadWindowTest : public ::testing::Test
{
protected:
    // The server's home is the "site" folder, so "htdocs" exists right after log-in, and its
    // password matches the one job puts into the settings.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("site/htdocs")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("local")));
        FtpTestServer::Options options;
        options.home = serverPath(QString());
        options.password = QStringLiteral("secret");
        ASSERT_TRUE(m_server.start(options)) << qPrintable(m_server.error());
    }

    QString serverPath(const QString& name) const { return m_dir.filePath(QStringLiteral("site/") + name); }

    // Write failures are recorded but do not stop the test; the path is returned either way.
    QString localFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("local/") + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // Each job logs in with the fixture's password, targets "htdocs" unless told otherwise and
    // writes its log file into the temporary tree.
    UploadJob job(const QStringList& files, const QString& directory = QStringLiteral("htdocs"))
    {
        UploadJob result;
        result.settings = std::make_shared<const FtpSettings>(
            settingsText(m_server.port(), QStringLiteral("secret"), directory));
        result.localFiles = files;
        result.logFile = m_dir.filePath(QStringLiteral("upload.log"));
        return result;
    }

    // The spy exists before show, so a finish signalled during show is still caught; after a
    // timed-out wait the outcome is still returned, with the failure already recorded.
    static UploadOutcome run(UploadWindow& window)
    {
        QSignalSpy done(&window, &UploadWindow::uploadFinished);
        window.show();
        EXPECT_TRUE(done.wait(kWaitMs));
        return window.outcome();
    }

    static QString logText(UploadWindow& window)
    {
        return window.findChild<QPlainTextEdit*>(QStringLiteral("txtLog"))->toPlainText();
    }

    // Members are destroyed in reverse order: the server before the temporary tree, and this one
    // last.
    ProcessStateReset m_reset;
    QTemporaryDir m_dir;
    FtpTestServer m_server;
};

} // namespace

// The window is built from a job without settings and never shown, so only addLog is at work here.
TEST(UploadWindowLog, CutsALongBoxKeepsLineEndsAndCopiesEachLineToTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UploadJob job;
    job.logFile = dir.filePath(QStringLiteral("log.txt"));
    UploadWindow window(job);
    auto* box = window.findChild<QPlainTextEdit*>(QStringLiteral("txtLog"));
    ASSERT_NE(box, nullptr);

    // A trailing line end does not double up, and an empty entry still becomes a line of its own.
    window.addLog(QStringLiteral("first\r\n"));
    window.addLog(QString());
    window.addLog(QStringLiteral("third"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("first\n\nthird\n"));
    // The log file gets each of the three lines ended by CR LF.
    EXPECT_EQ(fileBytes(job.logFile), QByteArray("first\r\n\r\nthird\r\n"));

    // 30001 characters are over the box's size, so before "next" is added the box is cut back to
    // 20000 of them.
    box->setPlainText(QString(30001, QLatin1Char('x')));
    window.addLog(QStringLiteral("next"));
    EXPECT_EQ(box->toPlainText(), QString(20000, QLatin1Char('x')) + QStringLiteral("next\n"));
}

TEST_F(UploadWindowTest, PutsFilesOfOneFolderAfterTestingItOnce)
{
    const QByteArray first("<urlset>first</urlset>\n");
    // 70000 bytes, large enough that this file is not sent in one small write.
    const QByteArray second(70000, 'z');
    UploadWindow window(job({localFile(QStringLiteral("sitemap.xml"), first),
                             localFile(QStringLiteral("sitemap.xml.gz"), second)}));
    const UploadOutcome outcome = run(window);

    EXPECT_TRUE(outcome.loggedIn);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(fileBytes(serverPath(QStringLiteral("htdocs/sitemap.xml"))), first);
    EXPECT_EQ(fileBytes(serverPath(QStringLiteral("htdocs/sitemap.xml.gz"))), second);
    const QString log = logText(window);
    // Both files share one folder, so the line for that folder appears only once.
    EXPECT_EQ(log.count(Strings::replaceParams(Translator::text(305), QStringLiteral("htdocs"))), 1)
        << qPrintable(log);
    EXPECT_EQ(log.count(Translator::text(306)), 1);
    EXPECT_FALSE(log.contains(Strings::replaceParams(Translator::text(311), 0)));
    // The password from the settings must never reach the log.
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    // The log file holds the same lines as the box.
    EXPECT_EQ(
        QString::fromUtf8(fileBytes(m_dir.filePath(QStringLiteral("upload.log")))).remove(QLatin1Char('\r')),
        log);
    EXPECT_TRUE(window.isVisible()); // not asked to close itself

    // For a look at the finished window; its bars reach across most of it.
    LayoutCheck::expectFits(window, QStringLiteral("upload-window"));
    const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("pbFiles"));
    ASSERT_TRUE(bar);
    // Checks that the bar fills more than half of the window's width.
    EXPECT_GT(bar->width(), window.width() / 2);
}

TEST_F(UploadWindowTest, FitsItsTextsInEnglishAndNumberedTexts)
{
    // The procedures are added before the loop and cleared after it, so every language in the loop
    // uses them.
    FormTranslation::addProcedures(FtpWindowTexts::procedures());
    for (const LayoutLanguage::Texts texts : LayoutLanguage::kAll) {
        const LayoutLanguage language(texts);
        // Each language gets a fresh window that runs a one-file upload, so its texts are measured
        // as they stand after a finished run.
        UploadWindow window(job({localFile(QStringLiteral("sitemap.xml"), "<urlset/>\n")}));
        (void)run(window);
        LayoutCheck::expectFits(window, QStringLiteral("upload-window-") + LayoutLanguage::name(texts));
    }
    FormTranslation::clearProcedures();
}

TEST_F(UploadWindowTest, SkipsAndCountsTheFilesOfAFolderThatCannotBeEntered)
{
    UploadJob upload =
        job({localFile(QStringLiteral("a.xml"), "a"), localFile(QStringLiteral("b.xml"), "b")});
    // Both files are mapped to a folder that does not exist on the server.
    upload.directories.insert(upload.localFiles.at(0), QStringLiteral("missing"));
    upload.directories.insert(upload.localFiles.at(1), QStringLiteral("missing"));
    UploadWindow window(upload);
    const UploadOutcome outcome = run(window);

    EXPECT_TRUE(outcome.loggedIn);
    // The count is 3: the folder that cannot be entered and each of its two files.
    EXPECT_EQ(outcome.failures, 3); // the folder and its two files
    const QString log = logText(window);
    for (const QString& line : {Strings::replaceParams(Translator::text(305), QStringLiteral("missing")),
                                Translator::text(307),
                                Strings::replaceParams(Translator::text(308), QStringLiteral("missing")),
                                Strings::replaceParams(Translator::text(311), 3)})
        EXPECT_TRUE(log.contains(line)) << qPrintable(line);
    // Nothing landed in the log-in folder instead.
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("a.xml"))));
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("b.xml"))));
}

TEST_F(UploadWindowTest, AnEmptyListLogsInAndOutAndWaitAndQuitCloses)
{
    UploadJob upload = job({});
    // With waitAndQuit set, the window is expected to hide itself once the run has finished.
    upload.waitAndQuit = true;
    UploadWindow window(upload);
    const UploadOutcome outcome = run(window);

    EXPECT_TRUE(outcome.loggedIn);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_FALSE(window.isVisible());
    const QStringList commands = m_server.commands();
    // An empty list must send no STOR at all.
    EXPECT_FALSE(commands.filter(QStringLiteral("STOR")).size() > 0);
    EXPECT_FALSE(QString::fromUtf8(fileBytes(m_dir.filePath(QStringLiteral("upload.log"))))
                     .contains(Strings::replaceParams(Translator::text(311), 0)));
}

TEST_F(UploadWindowTest, AFailedLogInClosesTheWindowOnlyInAnUnattendedRun)
{
    for (bool automated : {false, true}) {
        SCOPED_TRACE(automated);
        // Sets process-wide state, switched for each pass of the loop.
        AppInfo::setAutomated(automated);
        UploadJob upload = job({localFile(QStringLiteral("a.xml"), "a")});
        // The password does not match the server's, so the log-in fails.
        upload.settings =
            std::make_shared<const FtpSettings>(settingsText(m_server.port(), QStringLiteral("wrong")));
        UploadWindow window(upload);
        const UploadOutcome outcome = run(window);
        EXPECT_FALSE(outcome.loggedIn);
        // Only the unattended pass is expected to hide the window.
        EXPECT_EQ(window.isVisible(), !automated);
        EXPECT_TRUE(logText(window).contains(Translator::text(292)));
    }
}

TEST_F(UploadWindowTest, KillEndsTheSessionAndCountsTheRemainingFiles)
{
    // 64 MiB keeps the first transfer running long enough for the kill to land while it is in
    // progress.
    const QByteArray big(64 * 1024 * 1024, 'k');
    UploadWindow window(
        job({localFile(QStringLiteral("big.bin"), big), localFile(QStringLiteral("small.xml"), "s")}));
    QSignalSpy done(&window, &UploadWindow::uploadFinished);
    // Kill as soon as the first bytes of the big file are on their way.
    auto* info = window.findChild<QLabel*>(QStringLiteral("lblThisFileInfo"));
    window.show();
    // Also ends if the run finishes before the label is filled, so the wait cannot hang on a fast
    // finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->text().isEmpty() || !done.isEmpty(); }, kWaitMs));
    window.findChild<QPushButton*>(QStringLiteral("cmdKill"))->click();
    // The finish may already have been signalled before the click.
    ASSERT_TRUE(!done.isEmpty() || done.wait(kWaitMs));
    // The interrupted big file and the small file that was never sent are both counted.
    EXPECT_EQ(window.outcome().failures, 2);
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("htdocs/small.xml"))));
}

TEST_F(UploadWindowTest, ClosingDuringATransferEndsTheRunWithoutFurtherLines)
{
    const QByteArray big(64 * 1024 * 1024, 'c');
    // Made on the heap so that it can be closed while a transfer runs and deleted only after the
    // checks.
    auto* window = new UploadWindow(job({localFile(QStringLiteral("big.bin"), big)}));
    QSignalSpy done(window, &UploadWindow::uploadFinished);
    window->show();
    auto* info = window->findChild<QLabel*>(QStringLiteral("lblThisFileInfo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->text().isEmpty(); }, kWaitMs));
    window->close();
    // The log file as it stood at close, to compare with what it holds after queued events have
    // run.
    const QString logAtClose = QString::fromUtf8(fileBytes(m_dir.filePath(QStringLiteral("upload.log"))));
    // Whatever the dropped connection still reports reaches no window.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(QString::fromUtf8(fileBytes(m_dir.filePath(QStringLiteral("upload.log")))), logAtClose);
    // Closing must not signal uploadFinished.
    EXPECT_TRUE(done.isEmpty());
    delete window;
}

TEST(UploadWindowWatchdog, ClosesAStalledTransfer)
{
    ProcessStateReset reset;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString local = dir.filePath(QStringLiteral("sitemap.xml"));
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 200 KiB, so that some bytes of the file flow before the transfer stalls.
        file.write(QByteArray(200 * 1024, 's'));
    }
    StallingFtpServer server;
    UploadJob job;
    job.settings = std::make_shared<const FtpSettings>(settingsText(server.port(), QStringLiteral("pw")));
    job.localFiles = {local};
    UploadWindow window(job);
    // A short watchdog time makes the stall close within the wait's bound.
    window.setWatchdogMs(500);
    QSignalSpy done(&window, &UploadWindow::uploadFinished);
    window.show();
    ASSERT_TRUE(done.wait(kWaitMs));

    const QString log = window.findChild<QPlainTextEdit*>(QStringLiteral("txtLog"))->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Timeout!: Closing Connections"))) << qPrintable(log);
    // The stalling server accepts any password, so the log-in succeeds and only the one file is
    // counted as failed.
    EXPECT_TRUE(window.outcome().loggedIn);
    EXPECT_EQ(window.outcome().failures, 1);
}
