/*
 * Tests the statistics tab against a crawl test world. The tests cover choosing a report type,
 * what the tab shows when report files are missing, the format of the file date label, keeping the
 * type across a project change, and making the duplicates report. The fixture registers the tab as
 * a view of a fake project context, so m_context.select hands the project to the tab, and it reads
 * the tab's widgets by object name. Report files are written straight into a project's folder
 * through ProjectRecord.
 */
#include "ui/tabs/StatisticsTab.h"

#include <iostream>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "crawler/CrawlTestWorld.h"
#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "support/RecordingPrompter.h"
#include "ui/project/FakeProjectContext.h"

namespace {

class StatisticsTabTest : public testing::Test
{
protected:
    StatisticsTabTest()
    {
        // Registered as a view so that selecting a project in the context reaches the tab.
        m_context.views.push_back(&m_tab);
        m_tab.resize(800, 500);
        m_tab.show();
    }

    qint32 addProject(const QString& name)
    {
        const qint32 id =
            m_world.addProject(CrawlProject::at(QStringLiteral("http://%1.example/").arg(name)));
        Connections::execute(QStringLiteral("UPDATE Projects SET ProjectName = ? WHERE ProjectId = ?"),
                             {name, id});
        return id;
    }

    /// Writes a file into the project's folder.
    static QString putFile(qint32 projectId, const QString& name, const QByteArray& contents)
    {
        // The path comes from the project's record, so the file is written where that project's
        // reports are kept; the test fails if the file cannot be opened.
        const QString path = ProjectRecord::orStandIn(projectId).generalFileName(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    QString text() const
    {
        return m_tab.findChild<QPlainTextEdit*>(QStringLiteral("txtStat"))->toPlainText();
    }

    QString date() const { return m_tab.findChild<QLabel*>(QStringLiteral("lblStatDate"))->text(); }

    bool makeEnabled() const
    {
        return m_tab.findChild<QPushButton*>(QStringLiteral("cmdStatMake"))->isEnabled();
    }

    CodeComboBox* typeList() const { return m_tab.findChild<CodeComboBox*>(QStringLiteral("spcStatType")); }

    CrawlTestWorld m_world;
    RecordingPrompter m_prompter;
    FakeProjectContext m_context;
    // Declared after the context it takes, so the context is built before the tab and destroyed
    // after it.
    StatisticsTab m_tab{m_context};
};

TEST_F(StatisticsTabTest, MakeIsDisabledOnlyForTheAbortedUrls)
{
    m_context.select(addProject(QStringLiteral("a")));
    using Type = StatisticsTab::StatType;
    // Aborted appears first and again after General, so both entering and leaving the disabled
    // state are checked.
    for (const Type type :
         {Type::Aborted, Type::General, Type::Aborted, Type::Robots, Type::Speed, Type::Duplicates}) {
        SCOPED_TRACE(int(type));
        m_tab.showType(type);
        EXPECT_EQ(typeList()->value(), int(type));
        EXPECT_EQ(makeEnabled(), type != Type::Aborted);
    }
}

TEST_F(StatisticsTabTest, MissingFilesShowTheNoFileTextAndCreateNoFolder)
{
    const qint32 id = addProject(QStringLiteral("a"));
    const QString folder = ProjectRecord::orStandIn(id).projectPath(true);
    const QString projects = AppPaths::dataDir() + QStringLiteral("/Projects");

    struct Case
    {
        const char* name;
        qint32 projectId;
    };

    // Project 0 stands for no selected project; both cases must give the same result.
    const Case cases[] = {{"no project", 0}, {"project without files", id}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_context.select(c.projectId);
        // Types 1 to 5 are cast straight from their numbers to StatType.
        for (int type = 1; type <= 5; ++type) {
            SCOPED_TRACE(type);
            m_tab.showType(StatisticsTab::StatType(type));
            EXPECT_EQ(text(), Translator::text(634));
            EXPECT_EQ(date(), QString());
            // A file name is still produced even though the file is absent.
            EXPECT_FALSE(m_tab.fileName().isEmpty());
        }
    }
    // Merely showing reports must create neither the project's folder nor anything under the data
    // Projects folder.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(projects).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(StatisticsTabTest, TheDateLabelHoldsDateTwoBlanksAndTime)
{
    const qint32 id = addProject(QStringLiteral("a"));
    const QString path = putFile(id, QStringLiteral("Last_Stats.txt"), "report\r\n");
    const QDateTime modified(QDate(2026, 3, 7), QTime(9, 5));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A fixed modification time gives the date label a known value to compare.
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    m_context.select(id);

    const QLocale locale;
    // Date and time in the locale's short formats joined by exactly two spaces; the next check
    // rules out a third.
    EXPECT_EQ(date(),
              locale.toString(modified.date(), QLocale::ShortFormat) + QStringLiteral("  ")
                  + locale.toString(modified.time(), QLocale::ShortFormat));
    EXPECT_FALSE(date().contains(QStringLiteral("   ")));
    // The file's CRLF ending shows as a single newline.
    EXPECT_EQ(text(), QStringLiteral("report\n"));
}

TEST_F(StatisticsTabTest, AnotherProjectKeepsTheType)
{
    const qint32 first = addProject(QStringLiteral("a"));
    const qint32 second = addProject(QStringLiteral("b"));
    putFile(first, QStringLiteral("Robots.txt"), "Disallow: /a/");
    putFile(second, QStringLiteral("Robots.txt"), "Disallow: /b/");
    putFile(second, QStringLiteral("Last_Stats.txt"), "general of b");
    m_context.select(first);
    m_tab.showType(StatisticsTab::StatType::Robots);
    EXPECT_EQ(text(), QStringLiteral("Disallow: /a/"));

    // The second project must keep the Robots type and load its own Robots.txt.
    m_context.select(second);

    EXPECT_EQ(typeList()->value(), int(StatisticsTab::StatType::Robots));
    EXPECT_EQ(text(), QStringLiteral("Disallow: /b/"));
    // Set because the second project has a Robots.txt.
    EXPECT_FALSE(date().isEmpty());
}

TEST_F(StatisticsTabTest, DuplicateReportAnsweredNoChangesNoUrl)
{
    const qint32 id = addProject(QStringLiteral("a"));
    // Two included, crawled rows with the same PageHash form one pair of duplicates.
    for (const char* url : {"http://a.example/1.html", "http://a.example/2.html"})
        Connections::execute(
            QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl, "
                           "PageHash) VALUES (?, ?, ?, 0, -1, -1, 4711)"),
            {id, QLatin1String(url), QLatin1String(url)});
    m_context.select(id);
    m_tab.showType(StatisticsTab::StatType::Duplicates);
    ASSERT_EQ(text(), Translator::text(634));

    // Answering No to the disable prompt still makes the report but leaves Include and Crawl at -1
    // on both rows.
    m_prompter.script({Prompt::Answer::No});
    m_tab.findChild<QPushButton*>(QStringLiteral("cmdStatMake"))->click();

    EXPECT_EQ(m_prompter.texts(),
              QStringList{QStringLiteral("Disable any duplicate content automatically?")});
    // The tab commits pending changes once before making the report.
    EXPECT_EQ(m_context.commits, 1);
    EXPECT_EQ(CrawlTestWorld::mainColumn(
                  QStringLiteral("SELECT Include || '/' || Crawl FROM URLs WHERE ProjectId = ?"), {id}),
              QStringList({QStringLiteral("-1/-1"), QStringLiteral("-1/-1")}));
    EXPECT_TRUE(QFileInfo::exists(m_tab.fileName()));
    EXPECT_TRUE(text().contains(QStringLiteral("http://a.example/2.html")));
    // The date follows at the next change of type or project.
    EXPECT_EQ(date(), QString());
}

TEST_F(StatisticsTabTest, ScreenshotWithTheGeneralReport)
{
    const qint32 id = addProject(QStringLiteral("shop"));
    for (int i = 0; i < 12; ++i) {
        const QString url = QStringLiteral("http://shop.example/page%1.html").arg(i);
        Connections::execute(
            QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl, Title, "
                           "CurrentDate) VALUES (?, ?, ?, 0, -1, -1, ?, ?)"),
            {id, url, url, QStringLiteral("Page %1").arg(i), 46300 - i});
    }
    Connections::execute(
        QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (?, 'http://shop.example/cart/')"), {id});
    m_context.select(id);
    // make builds the report from the twelve URLs and the ban entry before the General type is
    // shown.
    m_tab.make();
    m_tab.showType(StatisticsTab::StatType::General);
    ASSERT_NE(text(), Translator::text(634));
    ASSERT_FALSE(date().isEmpty());
    // The layouts follow the new texts.
    QCoreApplication::processEvents();

    const QString path = QDir::temp().filePath(QStringLiteral("quarrimondel-statistics-tab.png"));
    EXPECT_TRUE(m_tab.grab().save(path));
    std::cout << "Statistics tab picture: " << qPrintable(path) << '\n';
}

} // namespace
