/*
 * Checks the FTP test window against a local test server. It covers the log written for a direct
 * log-in, one test per window until it closes, a layout that fits in each text language, and
 * closing mid-run, which leaves no window and no finished signal. Each test calls makeCurrent
 * before showTest, since the window reads the current settings. TearDown closes any window still
 * open and runs deferred deletes, so the next test starts with no instance.
 */
#include "publish/ui/FtpTestWindow.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "FtpWindowTestSupport.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "publish/FtpLogin.h"
#include "publish/ui/FtpWindowTexts.h"
#include "support/FtpTestServer.h"
#include "support/LayoutCheck.h"
#include "support/ProcessStateReset.h"

using namespace FtpWindowTestSupport;

namespace {

QStringList logLines(FtpTestWindow& window)
{
    // Empty lines are dropped, but a line holding one space still counts, as the closing " " line
    // does.
    return window.findChild<QPlainTextEdit*>(QStringLiteral("txtLog"))
        ->toPlainText()
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// The window of a closed test has gone.
void letClosedWindowGo()
{
    // Runs the pending deferred deletes of every object, so a closed window is destroyed before
    // instance() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FtpTestWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void TearDown() override
    {
        if (FtpTestWindow* window = FtpTestWindow::instance())
            window->close();
        letClosedWindowGo();
    }

    bool startServer(FtpTestServer::Mode mode)
    {
        FtpTestServer::Options options;
        options.mode = mode;
        options.home = m_dir.path();
        options.password = QStringLiteral("secret");
        const bool started = m_server.start(options);
        EXPECT_TRUE(started) << qPrintable(m_server.error());
        return started;
    }

    // Each log-in a window starts sends one USER, so this counts the tests that ran.
    int userCommands() { return int(m_server.commands().filter(QStringLiteral("USER")).size()); }

    ProcessStateReset m_reset;
    QTemporaryDir m_dir;
    FtpTestServer m_server;
};

} // namespace

TEST_F(FtpTestWindowTest, ADirectTestEndsWithTheFinalReplyAndBannerAndRunsOncePerWindow)
{
    ASSERT_TRUE(startServer(FtpTestServer::Mode::Plain));
    makeCurrent(settingsText(m_server.port(), QStringLiteral("secret")));

    FtpTestWindow* window = FtpTestWindow::showTest(FtpTestWindow::Modality::Modeless);
    QSignalSpy finished(window, &FtpTestWindow::testFinished);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(finished.first().first().toBool());

    const QStringList lines = logLines(*window);
    ASSERT_GE(lines.size(), 4);
    // The first line is text 291 with the host put in.
    EXPECT_EQ(lines.first(), Strings::replaceParams(Translator::text(291), QStringLiteral("127.0.0.1")));
    // The closing line names the server's last reply and its code, not an empty reply and 0.
    const QRegularExpression finalReply(QStringLiteral("^Final reply=(2\\d\\d) .* \\(\\1\\)$"));
    EXPECT_TRUE(finalReply.match(lines.at(lines.size() - 3)).hasMatch())
        << qPrintable(lines.at(lines.size() - 3));
    // The final reply line is third from last, followed by a line of one space and the banner of a
    // successful log-in.
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({QStringLiteral(" "), FtpLogin::bannerLine(true)}));
    // Nothing is left to abort; Close window stays.
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("cmdAbort"))->isEnabled());
    // The password typed in the settings never shows in the log.
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
    // Nothing after the log-in: no transfer, no log-out.
    const QStringList commands = m_server.commands();
    EXPECT_TRUE(commands.filter(QStringLiteral("STOR")).isEmpty())
        << qPrintable(commands.join(QLatin1Char(',')));
    EXPECT_TRUE(commands.filter(QStringLiteral("QUIT")).isEmpty())
        << qPrintable(commands.join(QLatin1Char(',')));

    LayoutCheck::expectFits(*window, QStringLiteral("ftp-test-window"));

    // A second request brings up the same window and starts no test.
    EXPECT_EQ(FtpTestWindow::showTest(FtpTestWindow::Modality::Modeless), window);
    // Events are run so that a test the second call had started would show in the spy, the log and
    // the USER count.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(logLines(*window), lines);
    EXPECT_EQ(userCommands(), 1);

    // Closed and opened again: a new window runs a new test.
    window->close();
    letClosedWindowGo();
    EXPECT_EQ(FtpTestWindow::instance(), nullptr);
    // Opening modal also starts a test, which the second USER shows.
    FtpTestWindow* next = FtpTestWindow::showTest(FtpTestWindow::Modality::Modal);
    QSignalSpy nextFinished(next, &FtpTestWindow::testFinished);
    ASSERT_TRUE(nextFinished.wait(kWaitMs));
    EXPECT_EQ(userCommands(), 2);
}

TEST_F(FtpTestWindowTest, FitsItsTextsInEnglishAndNumberedTexts)
{
    ASSERT_TRUE(startServer(FtpTestServer::Mode::Plain));
    makeCurrent(settingsText(m_server.port(), QStringLiteral("secret")));
    FormTranslation::addProcedures(FtpWindowTexts::procedures());
    // Each language gets a fresh window, since the one before was closed with Esc and deleted.
    for (const LayoutLanguage::Texts texts : LayoutLanguage::kAll) {
        const LayoutLanguage language(texts);
        FtpTestWindow* window = FtpTestWindow::showTest(FtpTestWindow::Modality::Modeless);
        QSignalSpy finished(window, &FtpTestWindow::testFinished);
        ASSERT_TRUE(finished.wait(kWaitMs));
        LayoutCheck::expectFits(*window, QStringLiteral("ftp-test-window-") + LayoutLanguage::name(texts));
        // Esc closes the window as its Close button does.
        QTest::keyClick(window, Qt::Key_Escape);
        letClosedWindowGo();
        EXPECT_EQ(FtpTestWindow::instance(), nullptr);
    }
    // The procedures are cleared so later tests see no translated texts.
    FormTranslation::clearProcedures();
}

TEST_F(FtpTestWindowTest, ClosingDuringTheRunIsSafe)
{
    // The Silent server keeps the window in its run after the connect line is logged; finished
    // staying empty shows the run ended without testFinished.
    ASSERT_TRUE(startServer(FtpTestServer::Mode::Silent));
    makeCurrent(settingsText(m_server.port(), QStringLiteral("secret")));

    FtpTestWindow* window = FtpTestWindow::showTest(FtpTestWindow::Modality::Modeless);
    QSignalSpy finished(window, &FtpTestWindow::testFinished);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return logLines(*window).join(QLatin1Char('\n')).contains(QStringLiteral("Connect to 127.0.0.1"));
        },
        kWaitMs));
    window->close();
    letClosedWindowGo();
    // Events are run once more, so any late signal from the ended run would reach the spy.
    QCoreApplication::processEvents();
    EXPECT_EQ(FtpTestWindow::instance(), nullptr);
    EXPECT_TRUE(finished.isEmpty());
}
