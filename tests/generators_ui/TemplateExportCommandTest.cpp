/*
 * Runs TemplateExportCommand::run end to end. A project holds two URLs and the test home holds a
 * user template, "aaa-first.txt", whose name puts it first in the chooser. SaveHost answers the
 * save dialog with a fixed path. run() polls every 10 ms for the modal chooser and presses OK or
 * the close box once. The output file, the proposal, the filter and the prompter's messages are
 * then checked.
 */
#include "generators/ui/TemplateExportCommand.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/Translator.h"
#include "generators/ProjectDbFixture.h"
#include "generators/ui/TemplateChooserDialog.h"
#include "store/Connections.h"
#include "store/StoreHost.h"
#include "support/ReadOnlyMount.h"
#include "support/TestHome.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Answers the save dialog with a fixed path and remembers the proposal.
class SaveHost final : public StoreHost
{
public:
    // Returns the test's answer and keeps the proposal and filter for the checks.
    QString pickSaveFile(const QString& proposedPath, const QString& filter) override
    {
        proposed = proposedPath;
        filters = filter;
        return answer;
    }

    QString answer;
    QString proposed;
    QString filters;
};

/// The export command from the chooser to the message, with a user template that sorts first.
class TemplateExportCommandTest : public ProjectDbTest
{
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        StoreHost::install(&m_host);
        m_project = addProject(u"https://www.example.com/"_s);
        addUrl(m_project, u"https://www.example.com/b"_s);
        addUrl(m_project, u"https://www.example.com/"_s);
        ASSERT_TRUE(QDir().mkpath(m_home.file(u"templates"_s)));
        QFile file(m_home.file(u"templates/aaa-first.txt"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The default name "../list.txt" tests that only the file name is proposed; the data block
        // writes each URL followed by ";".
        file.write("<!--default-file-name-->../list.txt<!--/default-file-name--><data>[URL];</data>");
    }

    void TearDown() override
    {
        // The host is removed before the base fixture tears down.
        StoreHost::install(nullptr);
        ProjectDbTest::TearDown();
    }

    /// Runs the command, pressing OK (or the close box) in the chooser once it shows.
    void run(bool pressOk)
    {
        // The timer keeps firing while the chooser is up, so seen makes sure it is pressed only
        // once.
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* chooser = qobject_cast<TemplateChooserDialog*>(QApplication::activeModalWidget());
            if (!chooser || seen)
                return;
            seen = true;
            if (pressOk)
                chooser->findChild<QPushButton*>(u"cmdOK"_s)->click();
            else
                chooser->close();
        });
        poll.start(10);
        // The command blocks in the chooser's modal loop; the timer's handler runs inside that
        // loop.
        TemplateExportCommand::run(nullptr, m_project);
        EXPECT_TRUE(seen);
    }

    TestHome m_home;
    SaveHost m_host;
    qint32 m_project = 0;
};

TEST_F(TemplateExportCommandTest, WritesTheChosenTemplateAndSaysDoneWithTheFile)
{
    m_host.answer = output(u"list.txt"_s);
    run(true);

    // The proposal keeps only the file name from the template's default, "list.txt".
    EXPECT_EQ(QFileInfo(m_host.proposed).fileName(), u"list.txt"_s);
    EXPECT_TRUE(m_host.filters.endsWith(u" (*.*)|*.*"_s));
    QFile file(m_host.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // URLs are written in the order they were added, "/b" before "/", not alphabetically.
    EXPECT_EQ(file.readAll(), "https://www.example.com/b;https://www.example.com/;");
    // "Done!" names the file it wrote.
    EXPECT_EQ(m_prompter.texts(),
              QStringList({Translator::text(279) + u'\n' + Translator::text(161) + u'\n' + m_host.answer}));
}

TEST_F(TemplateExportCommandTest, CancelledChooserAsksNothingMore)
{
    m_host.answer = output(u"list.txt"_s);
    run(false);

    // Closing the chooser skips the save dialog and the message, and writes no file.
    EXPECT_TRUE(m_host.proposed.isEmpty());
    EXPECT_TRUE(m_prompter.texts().isEmpty());
    EXPECT_FALSE(QFile::exists(m_host.answer));
}

TEST_F(TemplateExportCommandTest, AReadOnlyFolderShowsTheFailureNotDone)
{
    const QString folder = output(u"media"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const ReadOnlyMount readOnly(folder);
    if (!readOnly.isActive())
        GTEST_SKIP() << "cannot mount read-only here: " << qPrintable(readOnly.problem());
    m_host.answer = folder + u"/list.txt"_s;
    run(true);

    ASSERT_EQ(m_prompter.texts().size(), 1);
    // A single message that is not text 279, naming the folder; the folder stays without even a
    // hidden leftover.
    EXPECT_NE(m_prompter.texts()[0], Translator::text(279));
    EXPECT_TRUE(m_prompter.texts()[0].contains(folder)) << qPrintable(m_prompter.texts()[0]);
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
