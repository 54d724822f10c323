/*
 * Tests how the project binder turns stored column values into the settings widgets and back, and
 * when edits reach the database. Two static helpers are checked on their own. The fixture tests
 * select projects in a test window, change widgets, then read the Projects and CrawlerQueue rows
 * to see what was stored and when. A commit, selecting another project and closing the window each
 * store the pending edits.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/Settings.h"
#include "foundation/ui/CodeComboBox.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/UrlKeys.h"
#include "ui/tabs/ProjectTabsFixture.h"

namespace {

// A stored value, as a string, a number or null, with whether its box should end up ticked.
struct FlagCase
{
    QVariant stored;
    bool ticked;
};

TEST(ProjectBinderFields, AFlagIsTickedByAnyWholeNumberButZero)
{
    // "2", "-1" and the number -1 all tick the box. "0", empty text, null and "abc" leave it
    // clear, so text that does not read as a whole number counts as not ticked.
    const FlagCase cases[] = {
        {QStringLiteral("2"), true},
        {QStringLiteral("-1"), true},
        {-1, true},
        {QStringLiteral("0"), false},
        {QString(), false},
        {QVariant(), false},
        {QStringLiteral("abc"), false},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(ProjectBinder::isTicked(c.stored), c.ticked);
    }
}

TEST(ProjectBinderFields, The404ListReadsZeroAndTheTrimmedText)
{
    // Null and empty read as 0. Blanks around a number are trimmed, so " 2 " reads 2. Text that is
    // not a number falls back to 0.
    EXPECT_EQ(ProjectBinder::action404Code(QVariant()), 0);
    EXPECT_EQ(ProjectBinder::action404Code(QString()), 0);
    EXPECT_EQ(ProjectBinder::action404Code(QStringLiteral(" 2 ")), 2);
    EXPECT_EQ(ProjectBinder::action404Code(1), 1);
    EXPECT_EQ(ProjectBinder::action404Code(QStringLiteral("x")), 0);
}

} // namespace

TEST_F(ProjectTabsTest, StoredFlagsTickTheirBoxesAndTheBoxesWriteOneOrZero)
{
    const qint32 id = addProject();
    // Stores a flag as text '2', another as non-numeric text 'abc', one as the integer -1, and the
    // 404 action as NULL.
    Connections::execute(
        QStringLiteral("UPDATE Projects SET Sitemap_DateInclude = '2', RemoveHtmlComments = 'abc', "
                       "CaseSensitive = -1, ActionError404 = NULL WHERE ProjectId = ?"),
        {id});
    m_window->select(id);
    auto* date = m_window->find<QCheckBox>("chkSiteDate");
    auto* comments = m_window->find<QCheckBox>("chkRHC");
    auto* action404 = m_window->find<CodeComboBox>("spcAction404");
    EXPECT_TRUE(date->isChecked());
    EXPECT_FALSE(comments->isChecked());
    EXPECT_TRUE(m_window->find<QCheckBox>("chkUrlCase")->isChecked());
    // The NULL 404 action shows as code 0.
    EXPECT_EQ(action404->value(), 0);
    // Only the FTP settings, rebuilt in full from an empty field, wait to be stored.
    EXPECT_EQ(m_window->binder.pendingEdits().keys(), QStringList{QStringLiteral("FtpSettings")});

    date->setChecked(false);
    comments->setChecked(true);
    action404->setValue(2);
    // The boxes are written back as 1 or 0, not as the original '2' or 'abc'. The list's code is
    // stored as 2.
    ASSERT_TRUE(m_window->commit());
    EXPECT_EQ(projectValue(id, "Sitemap_DateInclude").toInt(), 0);
    EXPECT_EQ(projectValue(id, "RemoveHtmlComments").toInt(), 1);
    EXPECT_EQ(projectValue(id, "ActionError404").toInt(), 2);
}

TEST_F(ProjectTabsTest, EditsAreStoredWhenAnotherProjectIsSelectedOrTheWindowCloses)
{
    const qint32 first = addProject({.name = QStringLiteral("A")});
    const qint32 second = addProject({.name = QStringLiteral("B")});
    m_window->select(first);
    m_window->find<QLineEdit>("Text1")->setText(QStringLiteral("A renamed"));
    m_window->find<QCheckBox>("chkRemoveSlash")->setChecked(true);
    // Selecting the second project stores the first one's edits, then fills the fields from the
    // second.
    m_window->select(second);
    EXPECT_EQ(projectValue(first, "ProjectName").toString(), QStringLiteral("A renamed"));
    EXPECT_EQ(projectValue(first, "RemoveSlash").toInt(), 1);
    EXPECT_EQ(m_window->find<QLineEdit>("Text1")->text(), QStringLiteral("B"));

    m_window->find<QLineEdit>("Text1")->setText(QStringLiteral("B renamed"));
    m_window->show();
    m_window->close();
    EXPECT_EQ(projectValue(second, "ProjectName").toString(), QStringLiteral("B renamed"));
}

TEST_F(ProjectTabsTest, ViewsFollowTheProjectAndAreLeftAloneInAnUnattendedRun)
{
    const qint32 first = addProject({.name = QStringLiteral("A")});
    const qint32 second = addProject({.name = QStringLiteral("B")});
    m_window->select(first);
    // Selecting the same project twice gives two entries that differ only by the trailing star on
    // the first, because the second selection is not a change of project.
    m_window->select(first);
    EXPECT_EQ(m_window->filters.shown,
              (QStringList{QStringLiteral("%1*").arg(first), QString::number(first)}));

    // During an automated run, selecting another project adds nothing to the filters view's list,
    // while the statistics view still receives it.
    AppInfo::setAutomated(true);
    m_window->select(second);
    AppInfo::setAutomated(false);
    EXPECT_EQ(m_window->filters.shown.size(), 2);
    EXPECT_EQ(m_window->statistics.shown.last(), QStringLiteral("%1*").arg(second));

    ASSERT_TRUE(m_window->commit());
    // The filters view writes once, at the commit.
    EXPECT_EQ(m_window->filters.writes, 1);
}

TEST_F(ProjectTabsTest, SetGivesTheQueueThePriorityAndTheRowKeepsItsOwnUntilTheCommit)
{
    // Starts at priority 100, with two queue entries for this project and one for another project,
    // to show that Set touches only this project's entries.
    const qint32 id = addProject({.crawlPriority = 100});
    const qint32 other = addProject({.name = QStringLiteral("Other")});
    for (const char* url : {"http://www.example.com/a", "http://www.example.com/b"})
        ASSERT_TRUE(CrawlerQueue::add(id, QString::fromLatin1(url), QStringLiteral("[Main URL]"), true));
    ASSERT_TRUE(
        CrawlerQueue::add(other, QStringLiteral("http://o.example/"), QStringLiteral("[Main URL]"), true));
    m_window->select(id);
    auto* priority = m_window->find<QLineEdit>("txtCrawlPriority");
    auto* set = m_window->find<QAbstractButton>("cmdCrawlPrioritySet");
    const auto queuePriorities = [this] {
        return StoreTestDb::rows(
            m_db.queuePath(),
            QStringLiteral("SELECT ProjectId, Priority FROM CrawlerQueue ORDER BY CrawlerQueueId"));
    };
    const QString before = queuePriorities();

    // Neither non-numeric text nor 40000 changes any queue row.
    for (const char* typed : {"abc", "40000"}) {
        SCOPED_TRACE(typed);
        priority->setText(QString::fromLatin1(typed));
        set->click();
        EXPECT_EQ(queuePriorities(), before);
    }

    priority->setText(QStringLiteral("250"));
    set->click();
    // Only this project's two entries take 250; the other project's entry keeps 100. The Projects
    // row keeps 100 until the commit.
    EXPECT_EQ(queuePriorities(), QStringLiteral("%1|250,%1|250,%2|100").arg(id).arg(other));
    EXPECT_EQ(projectValue(id, "CrawlPriority").toInt(), 100);
    ASSERT_TRUE(m_window->commit());
    EXPECT_EQ(projectValue(id, "CrawlPriority").toInt(), 250);
}

TEST_F(ProjectTabsTest, AutomationOffDisablesTheCommandAndTheUrlListBox)
{
    const qint32 automated = addProject({.name = QStringLiteral("A")});
    const qint32 manual = addProject({.name = QStringLiteral("B")});
    Connections::execute(QStringLiteral("UPDATE Projects SET SimpleAutomation = -1 WHERE ProjectId = ?"),
                         {automated});
    auto* automate = m_window->find<QCheckBox>("chkAutomate");
    auto* command = m_window->find<QLineEdit>("txtAutoEndCommand");
    auto* yahoo = m_window->find<QCheckBox>("chkAutoYahoo");

    m_window->select(automated);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_TRUE(yahoo->isEnabled());
    // Clearing the box disables both the command field and the URL-list box.
    automate->setChecked(false);
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(yahoo->isEnabled());
    automate->setChecked(true);
    // Selecting a project that is not automated disables both again, although the box was just
    // ticked for the previous project.
    m_window->select(manual);
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(yahoo->isEnabled());
}

TEST_F(ProjectTabsTest, TheCommitNormalisesTheMainUrlAndHashesTypedUrlRows)
{
    const qint32 id = addProject();
    m_window->select(id);
    // A main URL typed without a scheme and with a file and a query.
    m_window->find<QLineEdit>("Text2")->setText(QStringLiteral("www.example.com/shop/index.php?id=1"));
    // This URL row is inserted directly, with no hash. The commit fills UrlHash with the key built
    // case-insensitively and keeping the trailing slash.
    Connections::execute(QStringLiteral("INSERT INTO URLs (ProjectId, URL) VALUES (?, ?)"),
                         {id, QStringLiteral("http://www.example.com/Typed.html")});
    ASSERT_TRUE(m_window->commit());
    EXPECT_EQ(projectValue(id, "MainUrl").toString(), QStringLiteral("http://www.example.com/shop/"));
    const UrlKey key = UrlKeys::storeKey(
        QStringLiteral("http://www.example.com/Typed.html"), UrlCase::Insensitive, TrailingSlash::Keep, {});
    EXPECT_EQ(mainValue(QStringLiteral("SELECT UrlHash FROM URLs WHERE ProjectId = ?"), {id}).toInt(),
              key.hash);
}

TEST_F(ProjectTabsTest, DefaultsButtonsFillTheirBoxesOnly)
{
    const qint32 id = addProject();
    m_window->select(id);
    // The default buttons only fill the text fields. With no commit, the stored column stays NULL.
    m_window->find<QAbstractButton>("cmdExtentionDefault")->click();
    m_window->find<QAbstractButton>("cmdExtentionCheckDefault")->click();
    EXPECT_EQ(m_window->find<QLineEdit>("Text3")->text(),
              QStringLiteral("asp,aspx,cfm,cgi,do,htm,html,jsp,mv,mvc,php,php5,phtml,pl,py,shtml"));
    EXPECT_EQ(m_window->find<QLineEdit>("Text5")->text(),
              QStringLiteral(
                  "asx,avi,dnl,doc,gif,jpg,jpeg,log,lwp,mid,mp3,mpeg,mov,pdf,png,ppt,ram,rtf,swf,spl,tif,"
                  "txt,wav,wks,wma,wmv,wri,xls,xml,xpdf"));
    EXPECT_TRUE(projectValue(id, "ExtentionCheckList").isNull());
    // Text4 accepts at most 249 characters.
    EXPECT_EQ(m_window->find<QLineEdit>("Text4")->maxLength(), 249);
}

TEST_F(ProjectTabsTest, TheUpDownStepsThePriorityByFiveWithinZeroAndTwoHundred)
{
    struct Case
    {
        const char* typed;
        int step;
        const char* shown;
    };

    const Case cases[] = {
        {"100", 1, "105"}, {"198", 1, "200"}, {"200", 1, "200"}, {"3", -1, "0"}, {"abc", 1, "5"}};
    const qint32 id = addProject();
    m_window->select(id);
    auto* priority = m_window->find<QLineEdit>("txtCrawlPriority");
    // The first arrow steps up and the second steps down.
    const QList<QToolButton*> arrows = m_window->find<QWidget>("UpDown1")->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        priority->setText(QString::fromLatin1(c.typed));
        arrows[c.step > 0 ? 0 : 1]->click();
        EXPECT_EQ(priority->text(), QString::fromLatin1(c.shown));
    }
    ASSERT_TRUE(m_window->commit());
    EXPECT_EQ(projectValue(id, "CrawlPriority").toInt(), 5);
}
