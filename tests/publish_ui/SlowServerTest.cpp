// The FTP windows against a server on a slow line: the windows keep answering, and Abort, Kill and closing
// act on the call that waits for the server.
#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "FtpWindowTestSupport.h"
#include "foundation/Files.h"
#include "foundation/Translator.h"
#include "publish/FtpSettings.h"
#include "publish/ui/FtpTestWindow.h"
#include "publish/ui/UploadWindow.h"
#include "support/FtpTestServer.h"
#include "support/ProcessStateReset.h"
#include "support/QtMessageLog.h"

using namespace FtpWindowTestSupport;

namespace {

/// The longest the user-interface thread went without running its timers, and what a label showed on
/// each run.
class UiPulse final
{
public:
    explicit UiPulse(const QLabel* watched = nullptr)
        : m_watched(watched)
    {
        m_clock.start();
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestGapMs = std::max(m_longestGapMs, now - m_last);
            m_last = now;
            if (m_watched)
                m_shown.insert(m_watched->text());
        });
        m_timer.start();
    }

    /// Measures the gaps from now on.
    void restart()
    {
        m_last = m_clock.elapsed();
        m_longestGapMs = 0;
    }

    qint64 longestGapMs() const { return m_longestGapMs; }

    QSet<QString> shown() const { return m_shown; }

private:
    const QLabel* m_watched;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longestGapMs = 0;
    QSet<QString> m_shown;
};

constexpr qint64 kLongestGapMs = 500;

enum class Press
{
    Nothing,
    Abort,
    Kill,
    CloseWindow,
};

QString logText(QWidget& window)
{
    return window.findChild<QPlainTextEdit*>(QStringLiteral("txtLog"))->toPlainText();
}

void press(QWidget& window, Press what)
{
    if (what == Press::Abort)
        window.findChild<QPushButton*>(QStringLiteral("cmdAbort"))->click();
    else if (what == Press::Kill)
        window.findChild<QPushButton*>(QStringLiteral("cmdKill"))->click();
}

class SlowServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("site/htdocs")));
    }

    bool startServer(int readBytesPerSecond, const QString& heldReply, int holdMs)
    {
        FtpTestServer::Options options;
        options.home = m_dir.filePath(QStringLiteral("site"));
        options.password = QStringLiteral("secret");
        options.readBytesPerSecond = readBytesPerSecond;
        options.heldReply = heldReply;
        options.holdMs = holdMs;
        const bool started = m_server.start(options);
        EXPECT_TRUE(started) << qPrintable(m_server.error());
        return started;
    }

    QString localFile(const QString& name, qsizetype size)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(QByteArray(size, 'u')), size);
        return path;
    }

    QString serverFile(const QString& name) const
    {
        return m_dir.filePath(QStringLiteral("site/htdocs/") + name);
    }

    bool serverGot(const QString& command) { return m_server.commands().contains(command); }

    ProcessStateReset m_reset;
    QTemporaryDir m_dir;
    FtpTestServer m_server;
};

} // namespace

TEST_F(SlowServerTest, TheUploadWindowAnswersAndItsButtonsActWhileTheServerIsSlow)
{
    struct Case
    {
        const char* name;
        int readBytesPerSecond; ///< 0: as fast as it can
        int holdMs;             ///< the "226" that ends the first upload comes this late
        qsizetype firstFileBytes;
        Press press; ///< a second after the first upload began
        int failures;
        bool secondFileUp;
    };

    const Case kCases[] = {
        {"the final reply comes late", 0, 3000, 2000, Press::Nothing, 0, true},
        // On the loopback the system takes several MB into its buffers at once; the rest leaves as the
        // server reads.
        {"the server reads slowly", 2 * 1024 * 1024, 0, 16 * 1024 * 1024, Press::Nothing, 0, true},
        {"Abort while the final reply is held", 0, 30000, 2000, Press::Abort, 1, true},
        {"Abort while the server reads slowly", 1024 * 1024, 0, 16 * 1024 * 1024, Press::Abort, 1, true},
        {"Kill while the final reply is held", 0, 30000, 2000, Press::Kill, 2, false},
        {"closing the window while the final reply is held", 0, 30000, 2000, Press::CloseWindow, 0, false},
    };
    // A notifier that outlived its socket says "Invalid socket".
    const QtMessageLog messages;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(serverFile(QStringLiteral("first.xml")));
        QFile::remove(serverFile(QStringLiteral("second.xml")));
        ASSERT_TRUE(startServer(c.readBytesPerSecond, QStringLiteral("226"), c.holdMs));
        UploadJob job;
        job.settings = std::make_shared<const FtpSettings>(
            settingsText(m_server.port(), QStringLiteral("secret"), 0, QStringLiteral("htdocs")));
        job.localFiles = {localFile(QStringLiteral("first.xml"), c.firstFileBytes),
                          localFile(QStringLiteral("second.xml"), 100)};
        auto* window = new UploadWindow(job);
        QSignalSpy finished(window, &UploadWindow::uploadFinished);
        UiPulse pulse(window->findChild<QLabel*>(QStringLiteral("lblThisFileInfo")));
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return serverGot(QStringLiteral("STOR first.xml")); }, kWaitMs));
        pulse.restart();
        QTest::qWait(1000);

        QElapsedTimer sincePress;
        sincePress.start();
        if (c.press == Press::CloseWindow) {
            window->close();
            delete window; // never waits for the server
            EXPECT_LT(sincePress.elapsed(), 1000);
            EXPECT_TRUE(finished.isEmpty());
            EXPECT_LE(pulse.longestGapMs(), kLongestGapMs);
            continue;
        }
        press(*window, c.press);
        const QString failed = Translator::text(310) + QStringLiteral(" Error 42: ");
        if (c.press != Press::Nothing) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return logText(*window).contains(failed); }, kWaitMs));
            // Abort ends the waiting call within libcurl's next look at it (once a second); Kill at once.
            EXPECT_LT(sincePress.elapsed(), c.press == Press::Kill ? 1000 : 2000);
            EXPECT_TRUE(logText(*window).contains(
                failed
                + (c.press == Press::Kill ? QStringLiteral("connection closed") : QStringLiteral("aborted"))))
                << qPrintable(logText(*window));
        }
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(kWaitMs));

        EXPECT_LE(pulse.longestGapMs(), kLongestGapMs);
        EXPECT_EQ(window->outcome().failures, c.failures) << qPrintable(logText(*window));
        EXPECT_EQ(QFile::exists(serverFile(QStringLiteral("second.xml"))), c.secondFileUp);
        EXPECT_EQ(serverGot(QStringLiteral("STOR second.xml")), c.secondFileUp);
        if (c.press == Press::Nothing) {
            EXPECT_EQ(QFileInfo(serverFile(QStringLiteral("first.xml"))).size(), c.firstFileBytes);
            // "This file" showed the bytes on their way while the first upload was under way: all of them
            // while the server held its reply, one figure after another while it read slowly.
            const QString whole = Files::formatSize(double(c.firstFileBytes));
            QSet<QString> sent;
            for (const QString& text : pulse.shown()) {
                if (text.contains(QStringLiteral(" / ") + whole + QStringLiteral(" at ")))
                    sent.insert(text.section(QStringLiteral(" / "), 0, 0));
            }
            const QString seen = QStringList(pulse.shown().values()).join(u'|');
            if (c.holdMs > 0) {
                EXPECT_TRUE(sent.contains(whole)) << qPrintable(seen);
            } else {
                EXPECT_GE(sent.size(), 3) << qPrintable(seen);
            }
        }
        delete window;
        m_server.stop();
    }
    EXPECT_EQ(messages.holding(QStringLiteral("QSocketNotifier")), QStringList());
}

TEST_F(SlowServerTest, TheTestWindowAnswersAndItsButtonsActWhileTheLogInWaits)
{
    struct Case
    {
        const char* name;
        int holdMs; ///< the "230" that ends the log-in comes this late
        Press press;
        bool ok;
    };

    const Case kCases[] = {
        {"the log-in's reply comes late", 3000, Press::Nothing, true},
        {"Abort while the reply is held", 30000, Press::Abort, false},
        {"Kill while the reply is held", 30000, Press::Kill, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startServer(0, QStringLiteral("230"), c.holdMs));
        makeCurrent(settingsText(m_server.port(), QStringLiteral("secret")));
        FtpTestWindow* window = FtpTestWindow::showTest(FtpTestWindow::Modality::Modeless);
        QSignalSpy finished(window, &FtpTestWindow::testFinished);
        UiPulse pulse;
        ASSERT_TRUE(QTest::qWaitFor([&] { return serverGot(QStringLiteral("PASS secret")); }, kWaitMs));
        pulse.restart();
        QTest::qWait(1000);

        QElapsedTimer sincePress;
        sincePress.start();
        press(*window, c.press);
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(kWaitMs));
        if (c.press != Press::Nothing) {
            EXPECT_LT(sincePress.elapsed(), c.press == Press::Kill ? 1000 : 2000);
        }
        EXPECT_EQ(finished.first().first().toBool(), c.ok) << qPrintable(logText(*window));
        EXPECT_LE(pulse.longestGapMs(), kLongestGapMs);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.stop();
    }
}

namespace {

/// The reply codes a command may get, by its verb; 220 greets a new connection, whatever came before.
bool replyFits(const QString& verb, int code)
{
    static const QHash<QString, QList<int>> kFits = {
        {QStringLiteral("USER"), {331, 230}},
        {QStringLiteral("PASS"), {230}},
        {QStringLiteral("PWD"), {257}},
        {QStringLiteral("CWD"), {250}},
        {QStringLiteral("TYPE"), {200}},
        {QStringLiteral("EPSV"), {229}},
        {QStringLiteral("PASV"), {227}},
        {QStringLiteral("STOR"), {125, 150, 226}},
        {QStringLiteral("SIZE"), {213}},
        {QStringLiteral("QUIT"), {221}},
    };
    return code == 220 || kFits.value(verb).contains(code);
}

/// The replies in a window's log that are not what the command before them gets.
QStringList foreignReplies(const QString& log)
{
    static const QRegularExpression command(QStringLiteral("^([A-Z]{3,4})( |$)"));
    static const QRegularExpression reply(QStringLiteral("^([1-5][0-9][0-9]) "));
    QStringList foreign;
    QString verb;
    for (const QString& line : log.split(u'\n')) {
        if (const QRegularExpressionMatch sent = command.match(line); sent.hasMatch())
            verb = sent.captured(1);
        else if (const QRegularExpressionMatch got = reply.match(line); got.hasMatch()) {
            if (!replyFits(verb, got.captured(1).toInt()))
                foreign << verb + QStringLiteral(" -> ") + line;
        }
    }
    return foreign;
}

} // namespace

// The reply that ends an aborted upload comes while the next file goes up: it reaches no later step.
TEST_F(SlowServerTest, AfterAbortWhileTheReplyIsHeldTheOtherFilesGoUpWhole)
{
    // The server reads slowly, so that the second file is still on its way when the held reply comes.
    ASSERT_TRUE(startServer(4096, QStringLiteral("226"), 2500));
    UploadJob job;
    job.settings = std::make_shared<const FtpSettings>(
        settingsText(m_server.port(), QStringLiteral("secret"), 0, QStringLiteral("htdocs")));
    const QStringList names = {
        QStringLiteral("first.xml"), QStringLiteral("second.xml"), QStringLiteral("third.xml")};
    const QList<qsizetype> sizes = {1000, 12000, 2000};
    for (int i = 0; i < names.size(); ++i)
        job.localFiles << localFile(names[i], sizes[i]);
    UploadWindow window(job);
    QSignalSpy finished(&window, &UploadWindow::uploadFinished);
    UiPulse pulse;
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverGot(QStringLiteral("STOR first.xml")); }, kWaitMs));
    pulse.restart();
    QTest::qWait(1000);
    press(window, Press::Abort);
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(kWaitMs));

    const QString log = logText(window);
    EXPECT_TRUE(log.contains(Translator::text(310) + QStringLiteral(" Error 42: aborted")))
        << qPrintable(log);
    EXPECT_EQ(window.outcome().failures, 1) << qPrintable(log);
    for (int i = 1; i < names.size(); ++i)
        EXPECT_EQ(QFileInfo(serverFile(names[i])).size(), sizes[i]) << qPrintable(names[i]);
    EXPECT_EQ(foreignReplies(log), QStringList()) << qPrintable(log);
    EXPECT_LE(pulse.longestGapMs(), kLongestGapMs);
}

// When the last file's step ends before its reply came, the log-out has no connection left: it ends the
// session at once, with no new connection only for the goodbye.
TEST_F(SlowServerTest, AfterTheLastFileLostItsConnectionTheLogOutClosesAtOnce)
{
    struct Case
    {
        const char* name;
        const char* heldReply;
        int holdMs;
        int timeoutMs; ///< the client's reply time-out; 0: Abort a second after the upload began
        const char* failure;
    };

    const Case kCases[] = {
        {"Abort while the upload's reply is held", "226", 30000, 0, " Error 42: aborted"},
        {"the size check's reply comes after the time-out", "213", 2500, 1000, " Error 28: "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startServer(0, QString::fromLatin1(c.heldReply), c.holdMs));
        UploadJob job;
        job.settings = std::make_shared<const FtpSettings>(
            settingsText(m_server.port(), QStringLiteral("secret"), 0, QStringLiteral("htdocs")));
        job.localFiles = {localFile(QStringLiteral("only.xml"), 2000)};
        UploadWindow window(job);
        if (c.timeoutMs > 0)
            window.findChild<FtpClient*>()->setTimeoutMs(c.timeoutMs);
        QSignalSpy finished(&window, &UploadWindow::uploadFinished);
        window.show();
        if (c.timeoutMs == 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return serverGot(QStringLiteral("STOR only.xml")); }, kWaitMs));
            QTest::qWait(1000);
            press(window, Press::Abort);
        }
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(kWaitMs));

        const QString log = logText(window);
        EXPECT_TRUE(log.contains(Translator::text(310) + QString::fromLatin1(c.failure))) << qPrintable(log);
        EXPECT_EQ(window.outcome().failures, 1) << qPrintable(log);
        EXPECT_EQ(log.trimmed().section(u'\n', -1), QStringLiteral("Connection Closed.")) << qPrintable(log);
        const QStringList commands = m_server.commands();
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^USER "))).size(), 1)
            << qPrintable(commands.join(u'\n'));
        EXPECT_FALSE(commands.contains(QStringLiteral("QUIT")));
        m_server.stop();
    }
}
