/*
 * Tests the page-tools menu of the URL list tab and the links in its detail labels. Setup sets
 * every tool host in the current settings, so the built addresses are predictable. The addresses
 * the tab opens are read back from m_desktop. Tests trigger menu actions by object name, call
 * PageTools::address directly for the address rules, and click the detail labels with QTest. The
 * last test composes a picture of the tab with the open menu and its Validation sub-menu beside
 * it.
 */
#include "ui/urllist/PageTools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "store/Connections.h"
#include "ui/urllist/UrlListTabFixture.h"

namespace {

class PageToolsTest : public UrlListTabTest
{
protected:
    void SetUp() override
    {
        UrlListTabTest::SetUp();
        Settings& settings = Settings::current();
        settings.PageToolsAnalysisHost = QStringLiteral("https://www.analysis.example");
        settings.PageToolsGoogleHost = QStringLiteral("https://www.google.com");
        settings.PageToolsHtmlValidatorHost = QStringLiteral("https://validator.w3.org");
        settings.PageToolsCssValidatorHost = QStringLiteral("https://jigsaw.w3.org");
        settings.PageToolsAccessibilityHost = QStringLiteral("https://access.example");
        settings.PageToolsGrayscaleHost = QStringLiteral("https://www.gray.example");
        // The spell host has no scheme and the speed host ends in "/", so the address rules
        // checked later have something to act on.
        settings.PageToolsSpellCheckHost = QStringLiteral("spell.example");
        settings.PageToolsSpeedHost = QStringLiteral("https://speed.example/");
    }

    QToolButton* toolsButton() const { return m_tab->findChild<QToolButton*>(QStringLiteral("suiTools")); }

    QAction* tool(const QString& key) const
    {
        // Actions and sub-menus are found by object name anywhere below the top menu; a missing
        // key fails the test and returns null.
        auto* found = toolsButton()->menu()->findChild<QAction*>(key);
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    }

    DesktopRecorder m_desktop;
};

// The page's query holds "&" and a space, so a tool must encode it as one value rather than let it
// split.
const QString kPage = QStringLiteral("http://www.example.com/shop/list.php?id=5&sort=a b");

TEST_F(PageToolsTest, ToolsOpenTheCurrentUrlAsOneEncodedValue)
{
    addUrl(TestUrl{kPage});
    openTab();

    tool(QStringLiteral("VALID_HTML"))->trigger();
    ASSERT_EQ(m_desktop.opened.size(), 1);
    const QUrl opened = m_desktop.opened.first();
    EXPECT_EQ(opened.host(), QStringLiteral("validator.w3.org"));
    EXPECT_EQ(opened.path(), QStringLiteral("/check"));
    const QUrlQuery query(opened);
    // Exactly two items, so the "&" inside the page did not add a third.
    EXPECT_EQ(query.queryItems().size(), 2);
    // Decoding and turning "+" back into a space must give the page unchanged.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("uri"), QUrl::FullyDecoded)
                  .replace(QLatin1Char('+'), QLatin1Char(' ')),
              kPage);

    // The two accessibility checks differ only in their report mode.
    m_desktop.opened.clear();
    tool(QStringLiteral("VALID_S508"))->trigger();
    tool(QStringLiteral("VALID_WCAG"))->trigger();
    ASSERT_EQ(m_desktop.opened.size(), 2);
    QString s508 = m_desktop.opened[0].toString(QUrl::FullyEncoded);
    const QString wcag = m_desktop.opened[1].toString(QUrl::FullyEncoded);
    EXPECT_TRUE(
        s508.startsWith(QStringLiteral("https://access.example/mynewtester/cynthia.exe?rptmode=-1&url1=")));
    // Swapping the mode value in the S508 address must give the WCAG address exactly.
    EXPECT_EQ(s508.replace(QStringLiteral("rptmode=-1"), QStringLiteral("rptmode=2")), wcag);

    // Hosts without a scheme get https; a final "/" of the host is not doubled.
    EXPECT_TRUE(PageTools::address(QStringLiteral("OTHER_SPELL"), kPage)
                    .startsWith(QStringLiteral("https://spell.example/spell-checker/")));
    EXPECT_TRUE(PageTools::address(QStringLiteral("OTHER_SPEED"), kPage)
                    .startsWith(QStringLiteral("https://speed.example/services/")));

    // The menu button and its sub-menus open nothing; keys compare exactly.
    m_desktop.opened.clear();
    for (const char* key : {"MAIN", "GOOGLE", "TUVAK", "VALID", "OTHER"})
        tool(QString::fromLatin1(key))->trigger();
    EXPECT_TRUE(m_desktop.opened.isEmpty());
    // A lower-case key matches no tool and gives an empty address.
    EXPECT_TRUE(PageTools::address(QStringLiteral("valid_html"), kPage).isEmpty());
}

TEST_F(PageToolsTest, MenuIsBuiltOnceWithItsCaptionsAndHidesToolsWithoutHost)
{
    Settings::current().PageToolsGrayscaleHost.clear();
    Settings::current().PageToolsSpellCheckHost.clear();
    Settings::current().PageToolsSpeedHost.clear();
    openTab();
    // After two more builds there are still five menus, so the repeated builds added none.
    m_tab->buildPageTools();
    m_tab->buildPageTools();
    EXPECT_EQ(toolsButton()->findChildren<QMenu*>().size(), 5);
    // The caption keeps its three trailing spaces.
    EXPECT_EQ(toolsButton()->text(), QStringLiteral("Page Tools   "));
    EXPECT_EQ(tool(QStringLiteral("TUVAK"))->text(), QStringLiteral("analysis.example Tools"));
    // VALID_GREY lost its host and is hidden; OTHER, whose spell and speed hosts were cleared, is
    // hidden too, while VALID_HTML keeps its host.
    EXPECT_FALSE(tool(QStringLiteral("VALID_GREY"))->isVisible());
    EXPECT_TRUE(tool(QStringLiteral("VALID_HTML"))->isVisible());
    EXPECT_FALSE(tool(QStringLiteral("OTHER"))->isVisible());
    QStringList keys;
    for (QAction* action : toolsButton()->menu()->findChild<QMenu*>(QStringLiteral("GOOGLE"))->actions())
        keys << action->objectName();
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("GOOGLE_PR"),
                           QStringLiteral("GOOGLE_PRDC"),
                           QStringLiteral("GOOGLE_CACHE"),
                           QStringLiteral("GOOGLE_CACHEDC")}));

    // Without a current URL nothing opens.
    tool(QStringLiteral("VALID_HTML"))->trigger();
    // No rows were added, so there is no current URL to open.
    EXPECT_TRUE(m_desktop.opened.isEmpty());
}

TEST_F(PageToolsTest, DetailLinksOpenOnlyWebAddresses)
{
    QFile local(m_db.file(QStringLiteral("local.txt")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.close();
    const QString fileAddress = QUrl::fromLocalFile(local.fileName()).toString();
    addUrl(TestUrl{kPage});
    addUrl(TestUrl{fileAddress});
    // Both rows get the same non-web source value.
    ASSERT_GE(Connections::execute(QStringLiteral("UPDATE URLs SET FullSourceUrl = ?"),
                                   {QStringLiteral("[URL-List]")}),
              1);
    openTab();

    auto click = [this](const char* name) {
        auto* label = m_tab->findChild<QLabel*>(QString::fromLatin1(name));
        QTest::mouseClick(label, Qt::LeftButton);
    };
    // Three labels are clicked for each row; of the six clicks only one opens an address, the web
    // page, while the file: URL and the [URL-List] source open nothing.
    for (const QString& url : {kPage, fileAddress}) {
        selectUrls({url});
        click("lblData(4)");
        click("lblData(3)");
        click("lblData(5)");
    }
    ASSERT_EQ(m_desktop.opened.size(), 1);
    EXPECT_EQ(m_desktop.opened.first().toString(), QUrl(kPage).toString());
}

TEST_F(PageToolsTest, ScreenshotOfTheTabWithRowsAndThePageToolsMenu)
{
    for (int i = 0; i < 6; ++i) {
        TestUrl url{QStringLiteral("http://www.example.com/catalogue/page%1.html").arg(i)};
        // Row 2 is manual and priorities cycle through 0, 0.25, 0.5 and 0.75, so the columns vary
        // in the picture.
        url.manual = i == 2 ? -1 : 0;
        url.priority = 0.25 * (i % 4);
        url.title = QStringLiteral("Catalogue page %1").arg(i);
        addUrl(url);
    }
    ASSERT_GE(Connections::execute(
                  QStringLiteral("UPDATE URLs SET Description = 'Our catalogue of garden tools', Keywords = "
                                 "'garden, tools', DateLastChange = 39453.5, RobotsTag = 'index,follow', "
                                 "FullSourceUrl = 'http://www.example.com/'")),
              1);
    openTab();
    m_tab->resize(980, 640);
    selectUrls({QStringLiteral("http://www.example.com/catalogue/page1.html")});
    QApplication::processEvents();

    // The tab, and beside it the open menu with its Validation sub-menu, in one picture.
    QMenu* menu = toolsButton()->menu();
    // The menu pops up under the button and the sub-menu to its right, so both are shown and laid
    // out before they are grabbed.
    menu->popup(m_tab->mapToGlobal(toolsButton()->geometry().bottomLeft()));
    QMenu* valid = menu->findChild<QMenu*>(QStringLiteral("VALID"));
    valid->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
    QApplication::processEvents();
    const QPixmap tab = m_tab->grab();
    const QPixmap menuShot = menu->grab();
    const QPixmap validShot = valid->grab();
    // Width holds the tab, both menus and two 10-pixel gaps; height follows the tab.
    QPixmap picture(tab.width() + menuShot.width() + validShot.width() + 20, tab.height());
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, tab);
        const QPoint at = toolsButton()->mapTo(m_tab.get(), QPoint(0, toolsButton()->height()));
        // Both menus share one top edge: the button's lower edge in tab coordinates minus the main
        // menu's height.
        painter.drawPixmap(tab.width() + 10, at.y() - menuShot.height(), menuShot);
        painter.drawPixmap(tab.width() + menuShot.width() + 20, at.y() - menuShot.height(), validShot);
    }
    const QString dir = QDir::temp().filePath(QStringLiteral("quarrimondel-screenshots"));
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("UrlListTab.png"))));
    valid->hide();
    menu->hide();
    // The title label shows the selected row's title.
    EXPECT_EQ(m_tab->findChild<QLabel*>(QStringLiteral("lblData(5)"))->text(),
              QStringLiteral("Catalogue page 1"));
}

} // namespace
