/*
 * Runs the project-list commands of the test window: adding a project with or without the new-site
 * wizard, deleting a project's rows and the folder files it is allowed to remove, adding the main
 * URL to the URL list, testing the end-of-run command and opening the URL index check.
 * RecordingPrompter answers the message boxes from a script and records each request, so each case
 * picks its path through the dialogs by its answers. rowCounts reads six counts in a fixed order,
 * so a deleted project reads all zeros.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlTestWorld.h"
#include "foundation/AppPaths.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/PageRecord.h"
#include "store/ProjectRows.h"
#include "store/UrlStore.h"
#include "support/RecordingPrompter.h"
#include "support/TestHttpServer.h"
#include "ui/tabs/ProjectTabsFixture.h"

namespace {

using Prompt::Answer;

// Writes one byte. The ASSERT only returns from this helper, so the calling test goes on after a
// failed open.
void writeFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

/// Rows of the project in each of the six tables that hold a project's rows.
QStringList rowCounts(qint32 projectId)
{
    QStringList counts;
    // The five main-database tables come first and the queue table last. Callers compare the
    // joined string, so this order matters.
    for (const char* table : {"URLs", "UrlBan", "ParamDrop", "ParamRemove", "Projects"})
        counts << Connections::scalar(Connections::main(),
                                      QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)
                                          + QStringLiteral(" WHERE ProjectId = ?"),
                                      {projectId})
                      .toString();
    counts << Connections::scalar(Connections::queue(),
                                  QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue WHERE ProjectId = ?"),
                                  {projectId})
                  .toString();
    return counts;
}

class ProjectCommandsTest : public ProjectTabsTest
{
protected:
    /// A project with a row in each table.
    qint32 projectWithRows(const QString& name)
    {
        // A row in each of the five main tables plus one queue entry makes rowCounts read
        // "1,1,1,1,1,1".
        const qint32 id = addProject({.name = name});
        Connections::execute(
            QStringLiteral("INSERT INTO URLs (ProjectId, URL) VALUES (?, 'http://www.example.com/')"), {id});
        for (const char* sql : {"INSERT INTO UrlBan (ProjectId, Url) VALUES (?, 'x')",
                                "INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (?, 'x')",
                                "INSERT INTO ParamRemove (ProjectId, ParamText) VALUES (?, 'x')"})
            Connections::execute(QString::fromLatin1(sql), {id});
        EXPECT_TRUE(CrawlerQueue::add(
            id, QStringLiteral("http://www.example.com/"), QStringLiteral("[Main URL]"), true));
        return id;
    }
};

} // namespace

TEST_F(ProjectCommandsTest, AddWithoutTheWizardMakesABlankProjectWithTheDefaults)
{
    const qint32 existing = addProject({.name = QStringLiteral("Shop")});
    m_window->reloadProjects(existing);
    m_window->show();
    // The window must be active so that the focus check at the end sees Text1.
    QApplication::setActiveWindow(m_window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get(), 10000));
    m_window->showTab(MainTab::Settings);
    RecordingPrompter prompter;
    // Answering No to the single question, text 610, skips the wizard and leads to the blank
    // project.
    prompter.script({Answer::No});

    m_window->commands.add();

    EXPECT_EQ(prompter.texts(), QStringList{Translator::text(610)});
    const qint32 added = m_window->currentProjectId();
    ASSERT_NE(added, existing);
    ASSERT_GT(added, 0);
    EXPECT_EQ(m_window->find<QLineEdit>("Text1")->text(), QString());
    for (const char* box : {"chkSiteDate", "chkSitePrio", "chkSiteFreq", "chkRHC", "chkRemoveSlash"})
        EXPECT_TRUE(m_window->find<QCheckBox>(box)->isChecked()) << box;
    EXPECT_EQ(m_window->find<QLineEdit>("Text3")->text(), SettingsTab::kDefaultCrawlExtensions);
    EXPECT_EQ(m_window->find<QLineEdit>("Text5")->text(), SettingsTab::kDefaultCheckExtensions);
    EXPECT_EQ(m_window->find<QLineEdit>("txtCrawlPriority")->text(), QStringLiteral("100"));
    // The first tab is shown, although Settings was current before Add.
    EXPECT_EQ(m_window->tabs->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), m_window->find<QLineEdit>("Text1"));

    ASSERT_TRUE(m_window->commit());
    // The commit stores the defaults: each flag as 1, priority 100 and the default crawl
    // extensions. The name stays empty.
    EXPECT_EQ(
        StoreTestDb::rows(m_db.mainPath(),
                          QStringLiteral("SELECT Sitemap_DateInclude, Sitemap_PriorityInclude, "
                                         "Sitemap_FrequencyInclude, RemoveHtmlComments, RemoveSlash, "
                                         "CrawlPriority, ExtentionList FROM Projects WHERE ProjectId = ")
                              + QString::number(added)),
        QStringLiteral("1|1|1|1|1|100|") + SettingsTab::kDefaultCrawlExtensions);
    EXPECT_TRUE(projectValue(added, "ProjectName").toString().isEmpty());
}

TEST_F(ProjectCommandsTest, ACancelledWizardKeepsTheProject)
{
    const qint32 existing = addProject();
    m_window->reloadProjects(existing);
    RecordingPrompter prompter;
    // Yes starts the wizard. Its run here counts as cancelled, so the current project and the
    // project count stay as they were.
    prompter.script({Answer::Yes});
    m_window->commands.add();
    EXPECT_EQ(m_window->wizard.runs, 1);
    EXPECT_EQ(m_window->currentProjectId(), existing);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM Projects")).toInt(), 1);
}

TEST_F(ProjectCommandsTest, OnlyTheWizardRunThatAsksStartsTheCrawl)
{
    const qint32 first = ProjectRows::newProject();
    const qint32 second = ProjectRows::newProject();
    // The first outcome asks for a crawl and the second does not. Only the first adds the "watch"
    // call, starts the driver and adds a notice.
    m_window->wizard.outcomes = {{true, first, true}, {true, second, false}};

    m_window->commands.addViaWizard();
    EXPECT_EQ(m_window->currentProjectId(), first);
    EXPECT_EQ(m_window->windows.calls, QStringList{QStringLiteral("watch")});
    EXPECT_TRUE(CrawlDriver::isRunning());
    EXPECT_EQ(m_services.notices.size(), 1);

    // The driver is paused so that the second run can show it does not start the crawl again.
    CrawlDriver::pause();
    m_window->commands.addViaWizard();
    EXPECT_EQ(m_window->currentProjectId(), second);
    EXPECT_EQ(m_window->windows.calls.size(), 1);
    EXPECT_FALSE(CrawlDriver::isRunning());
    EXPECT_EQ(m_services.notices.size(), 1);
}

TEST_F(ProjectCommandsTest, TheMainUrlBoxIsNormalisedWhenItLosesTheFocus)
{
    m_window->select(addProject());
    auto* box = m_window->find<QLineEdit>("Text2");
    box->setText(QStringLiteral("b.c/shop"));
    // Sending FocusOut directly runs the normalisation without moving the real focus.
    QFocusEvent left(QEvent::FocusOut);
    QApplication::sendEvent(box, &left);
    EXPECT_EQ(box->text(), QStringLiteral("http://b.c/shop/"));
}

TEST_F(ProjectCommandsTest, DeleteRemovesTheRowsAndOnlyTheFolderFilesItWasAllowedTo)
{
    struct Case
    {
        const char* name;
        std::initializer_list<Answer> answers;
        bool rowsGone;
        bool filesGone;
    };

    // Answers come in order: to the deletion, to the folder, then to the confirmation. No to the
    // first keeps everything. Yes to the first removes the rows whatever follows. Files go only
    // when all three answers are Yes.
    const Case cases[] = {
        {"no to the deletion", {Answer::No}, false, false},
        {"no to the folder", {Answer::Yes, Answer::No}, true, false},
        {"no to the confirmation", {Answer::Yes, Answer::Yes, Answer::No}, true, false},
        {"folder too", {Answer::Yes, Answer::Yes, Answer::Yes}, true, true},
    };
    const QString target = m_db.file(QStringLiteral("target.txt"));
    writeFile(target);
    const qint32 other = projectWithRows(QStringLiteral("Other"));
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Shop%1").arg(++number);
        const qint32 id = projectWithRows(name);
        const QString folder = AppPaths::projectsDir() + QLatin1Char('/') + name;
        // The folder holds a file with an extension, one without, a file in a subfolder, and a
        // link to a file outside the folder.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
        writeFile(folder + QStringLiteral("/sitemap.xml"));
        writeFile(folder + QStringLiteral("/noextension"));
        writeFile(folder + QStringLiteral("/sub/kept.txt"));
        ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/link")));
        m_window->select(id);

        RecordingPrompter prompter;
        prompter.script(c.answers);
        m_window->commands.remove();

        EXPECT_EQ(rowCounts(id).join(QLatin1Char(',')),
                  c.rowsGone ? QStringLiteral("0,0,0,0,0,0") : QStringLiteral("1,1,1,1,1,1"));
        EXPECT_EQ(rowCounts(other).join(QLatin1Char(',')), QStringLiteral("1,1,1,1,1,1"));
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/sitemap.xml")), !c.filesGone);
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/noextension")), !c.filesGone);
        // isSymLink is checked instead of exists, because exists follows the link to the target,
        // which is meant to survive.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/link")).isSymLink(), !c.filesGone);
        // Files in a subfolder stay, and so does the link's target outside the folder.
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sub/kept.txt")));
        EXPECT_TRUE(QFileInfo::exists(target));
        if (c.rowsGone) {
            // Once the rows are gone, the window no longer has the deleted project as current.
            EXPECT_NE(m_window->currentProjectId(), id);
        }
    }
}

TEST_F(ProjectCommandsTest, AnEmptiedFolderGoesWithItsFiles)
{
    const qint32 id = projectWithRows(QStringLiteral("Shop"));
    const QString folder = AppPaths::projectsDir() + QStringLiteral("/Shop");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/sitemap.xml"));
    m_window->select(id);
    RecordingPrompter prompter;
    prompter.script({Answer::Yes, Answer::Yes, Answer::Yes});
    m_window->commands.remove();
    // With all three answers Yes, the folder that held only sitemap.xml is removed as well.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ProjectCommandsTest, AFolderOutsideTheProjectsFolderIsAskedForByItsExactPath)
{
    const qint32 id = projectWithRows(QStringLiteral("Shop"));
    const QString outside = m_db.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(outside + QStringLiteral("/important.doc"));
    Connections::execute(QStringLiteral("UPDATE Projects SET ProjectPath = ? WHERE ProjectId = ?"),
                         {outside, id});
    m_window->select(id);

    RecordingPrompter prompter;
    // A fourth question asks about the folder outside the projects folder. The No keeps its files,
    // although the rows were already removed after the first Yes.
    prompter.script({Answer::Yes, Answer::Yes, Answer::Yes, Answer::No});
    m_window->commands.remove();

    ASSERT_EQ(prompter.requests.size(), 4);
    // The question ends with the folder's canonical path and defaults to No.
    EXPECT_TRUE(prompter.requests[3].text.endsWith(QFileInfo(outside).canonicalFilePath()));
    EXPECT_EQ(prompter.requests[3].defaultAnswer, Answer::No);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/important.doc")));
    EXPECT_EQ(rowCounts(id).join(QLatin1Char(',')), QStringLiteral("0,0,0,0,0,0"));
}

TEST_F(ProjectCommandsTest, DeleteNeverEmptiesTheDataFolderOrAnotherProjectsFolderWhateverTheAnswers)
{
    struct Case
    {
        const char* name;
        QString projectPath;
    };

    const qint32 other = projectWithRows(QStringLiteral("Other"));
    const QString otherFolder = AppPaths::projectsDir() + QStringLiteral("/Other");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    writeFile(otherFolder + QStringLiteral("/sitemap.xml"));
    Connections::execute(
        QStringLiteral("UPDATE Projects SET ProjectPath = 'Projects/Other' WHERE ProjectId = ?"), {other});
    // A file beside the databases in the data folder that must survive every case.
    writeFile(AppPaths::dataDir() + QStringLiteral("/Quarrimondel.db3.lock"));
    const QStringList kept = {m_db.mainPath(),
                              m_db.queuePath(),
                              AppPaths::dataDir() + QStringLiteral("/Quarrimondel.db3.lock"),
                              otherFolder + QStringLiteral("/sitemap.xml")};

    // Paths that name the data folder, the folder above it, the projects folder with blanks around
    // it, another project's folder directly or by an absolute path after a tab, or reach it
    // through "..". Even with every answer Yes, the rows go and every kept file survives.
    const Case cases[] = {
        {"the data folder", QStringLiteral(".")},
        {"above the data folder", QStringLiteral("..")},
        {"the projects folder", QStringLiteral(" Projects ")},
        {"another project's folder", QStringLiteral("Projects/Other")},
        {"another project's folder by an absolute path", QStringLiteral("\t") + otherFolder},
        {"the folder above another project's", QStringLiteral("Projects/../Projects")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 id = projectWithRows(QStringLiteral("Imported"));
        Connections::execute(QStringLiteral("UPDATE Projects SET ProjectPath = ? WHERE ProjectId = ?"),
                             {c.projectPath, id});
        m_window->reloadProjects(id);
        m_window->select(id);

        RecordingPrompter prompter;
        prompter.script({Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes});
        m_window->commands.remove();

        EXPECT_EQ(rowCounts(id).join(QLatin1Char(',')), QStringLiteral("0,0,0,0,0,0"));
        ASSERT_EQ(prompter.requests.size(), 4);
        // Compares only the part of message 6370 before its first single quote, since the rest of
        // the shown text varies with the path.
        EXPECT_TRUE(
            prompter.requests[3].text.startsWith(Translator::text(6370).section(QLatin1Char('\''), 0, 0)))
            << prompter.requests[3].text.toStdString();
        for (const QString& file : kept)
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
    EXPECT_EQ(rowCounts(other).join(QLatin1Char(',')), QStringLiteral("1,1,1,1,1,1"));
}

TEST_F(ProjectCommandsTest, AddToListStoresTheMainUrlOnceAsTypedAndTheCrawlFindsThatRow)
{
    const qint32 id = addProject({.mainUrl = QStringLiteral("http://www.example.com/")});
    m_window->select(id);
    // Capitals and an apostrophe test that the URL is stored exactly as typed. The second click
    // adds no second row and shows no prompt, while refresh is still called twice.
    m_window->find<QLineEdit>("Text2")->setText(QStringLiteral("http://www.Example.com/O'Brien/"));
    RecordingPrompter prompter;
    auto* addUrl = m_window->find<QAbstractButton>("cmdMainAddUrl");
    addUrl->click();
    addUrl->click();

    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_EQ(
        StoreTestDb::rows(m_db.mainPath(),
                          QStringLiteral("SELECT URL, FullURL, Manual, Include, Crawl, Priority, Frequency "
                                         "FROM URLs")),
        QStringLiteral("http://www.Example.com/O'Brien/|http://www.Example.com/O'Brien/|-1|-1|-1|1|1"));
    EXPECT_EQ(m_services.calls.count(QStringLiteral("refresh")), 2);

    PageRecord page;
    page.projectId = id;
    // A crawled page with the same URL in lower case updates the typed row, keeping Manual -1 and
    // setting its title, instead of adding a row.
    page.url = QStringLiteral("http://www.example.com/o'brien/");
    page.title = QStringLiteral("Crawled");
    ASSERT_TRUE(UrlStore::save(page));
    EXPECT_EQ(StoreTestDb::rows(m_db.mainPath(), QStringLiteral("SELECT Manual, Title FROM URLs")),
              QStringLiteral("-1|Crawled"));
}

TEST_F(ProjectCommandsTest, TheTestButtonStartsTheProgramWithItsWordsAndShowsWhyOneDidNotStart)
{
    m_window->select(addProject());
    auto* command = m_window->find<QLineEdit>("txtAutoEndCommand");
    auto* test = m_window->find<QAbstractButton>("cmdTestAutoEndCommand");
    RecordingPrompter prompter;
    const QString folder = m_db.file(QStringLiteral("cmd"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString notExecutable = folder + QStringLiteral("/notes.sh");
    writeFile(notExecutable);
    // Read and write for the owner only, with no execute bit, so starting the file gives error 13.
    ASSERT_TRUE(QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner));

    struct Case
    {
        QString commandLine;
        /// The error box, or empty when the program started.
        QString shown;
        /// Files the started program made in the folder.
        QStringList made;
    };

    // An error shows as the error code and its text. A command holding a control character reports
    // -1 and starts nothing.
    const Case kCases[] = {
        {QStringLiteral("/no/such/program --now"),
         QStringLiteral("Error: 2 - No such file or directory"),
         {}},
        {QStringLiteral("no-such-program-on-the-path %1/x").arg(folder),
         QStringLiteral("Error: 2 - No such file or directory"),
         {}},
        {notExecutable, QStringLiteral("Error: 13 - Permission denied"), {}},
        // The field shows a control character as a blank, while the program would get it as it is (here a
        // file name holding a line break, in the second case): nothing starts.
        {QStringLiteral("/usr/bin/touch %1/first\n/usr/bin/touch %1/hidden").arg(folder),
         QStringLiteral("Error: -1 - The command holds a line break or a control character; not started"),
         {}},
        {QStringLiteral("/usr/bin/touch \"%1/first\nline\"").arg(folder),
         QStringLiteral("Error: -1 - The command holds a line break or a control character; not started"),
         {}},
        // Quotes group words; "&" and ";" are plain characters of the arguments.
        {QStringLiteral("/usr/bin/touch \"%1/quoted name\" %1/a&b %1/c;d").arg(folder),
         {},
         {QStringLiteral("a&b"),
          QStringLiteral("c;d"),
          QStringLiteral("notes.sh"),
          QStringLiteral("quoted name")}},
        // Shell features through a shell as the program, its command line in double quotes.
        {QStringLiteral("sh -c \"echo abc | tr a x > '%1/piped file'\"").arg(folder),
         {},
         {QStringLiteral("a&b"),
          QStringLiteral("c;d"),
          QStringLiteral("notes.sh"),
          QStringLiteral("piped file"),
          QStringLiteral("quoted name")}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.commandLine.toStdString());
        prompter.requests.clear();
        command->setText(c.commandLine);
        test->click();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(prompter.requests.isEmpty());
            // The program runs on its own: wait for its files.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return QDir(folder).entryList(QDir::Files).size() == c.made.size(); }, 30000));
        } else {
            ASSERT_EQ(prompter.requests.size(), 1);
            EXPECT_EQ(prompter.requests[0].text, c.shown);
            EXPECT_EQ(prompter.requests[0].icon, Prompt::Icon::Critical);
        }
        // A short pause lets any stray file appear before the folder is listed by name. An empty
        // list of made files means only notes.sh is present.
        QTest::qWait(50);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
                  c.made.isEmpty() ? QStringList{QStringLiteral("notes.sh")} : c.made);
    }
    // The shell writes the file on its own schedule. "abc" piped through tr a x gives "xbc" and a
    // line break, 4 bytes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(folder + QStringLiteral("/piped file")).size() == 4; },
                                30000));
    QFile piped(folder + QStringLiteral("/piped file"));
    ASSERT_TRUE(piped.open(QIODevice::ReadOnly));
    EXPECT_EQ(piped.readAll(), QByteArray("xbc\n"));
}

TEST_F(ProjectCommandsTest, TheUrlIndexCheckCommitsAndOpensForTheProject)
{
    const qint32 id = addProject();
    m_window->select(id);
    m_window->find<QLineEdit>("Text1")->setText(QStringLiteral("Renamed"));
    auto* check = m_window->find<QAbstractButton>("cmdGoogleCheck");
    // The button is not visible on the project tab, yet a click still commits the edits and opens
    // the check for the project.
    EXPECT_FALSE(check->isVisibleTo(m_window->projectTab));
    check->click();
    EXPECT_EQ(m_window->windows.calls, QStringList{QStringLiteral("check %1").arg(id)});
    EXPECT_EQ(projectValue(id, "ProjectName").toString(), QStringLiteral("Renamed"));
}

/// A page in work when its project goes brings no row back.
TEST(ProjectDeleteDuringCrawl, LeavesNoRowOfTheProject)
{
    CrawlTestWorld world;
    TestHttpServer server;
    const qint32 id = world.crawlSlowStartPage(
        server,
        1500,
        "<html><head><title>Slow</title></head><body><a href=\"/a.html\">a</a></body></html>",
        1);
    ASSERT_NE(id, 0);
    TabsWindow window;
    window.reloadProjects(id);
    ASSERT_EQ(window.currentProjectId(), id);
    RecordingPrompter prompter;
    // Yes to the deletion and No to the folder, while a page of the project is still in work.
    prompter.script({Answer::Yes, Answer::No});

    window.commands.remove();

    // After the crawl ends, the page that was in work must not have written any row of the deleted
    // project back.
    ASSERT_TRUE(CrawlTestWorld::waitForCrawlEnd(0));
    EXPECT_EQ(rowCounts(id).join(QLatin1Char(',')), QStringLiteral("0,0,0,0,0,0"));
    CrawlTestWorld::unloadPool();
}
