/*
 * Tests the filters tab's three lists (banned URLs, dropped parameters, removed parameters) by
 * driving its buttons, grids and keyboard as a user would, then checking the rows stored in the
 * database. Each test creates a project in a CrawlTestWorld and selects it through a
 * FakeProjectContext that holds the tab as a view, which fills the tab's grids. Results are read
 * back with SQL queries or through ProjectRows. A RecordingPrompter answers prompts, and its
 * recorded texts show which messages appeared. kLists maps each FiltersTab::List value to its
 * table, text column, grid and button names.
 */
#include "ui/tabs/FiltersTab.h"

#include <iostream>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "crawler/CrawlTestWorld.h"
#include "foundation/TextList.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlControl.h"
#include "store/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestHttpServer.h"
#include "ui/project/FakeProjectContext.h"

namespace {

/// The names of one list's table and controls.
struct ListNames
{
    FiltersTab::List list;
    const char* table;
    // Column that holds the entry text: Url for bans, ParamText for both parameter lists.
    const char* textColumn;
    const char* grid;
    // Prefix of the list's buttons; button N is named "prefix(N)". In these tests, 0 adds a row
    // and 1 deletes the current one.
    const char* buttons;
};

// Tests index this array by the FiltersTab::List value and use that value as the tab page index,
// so the entries must stay in enum order.
const ListNames kLists[] = {
    {FiltersTab::List::BanUrls, "UrlBan", "Url", "tdgBanUrls", "cmdBanUrls"},
    {FiltersTab::List::ParamDrop, "ParamDrop", "ParamText", "tdgParamDrop", "cmdParamDrop"},
    {FiltersTab::List::ParamRemove, "ParamRemove", "ParamText", "tdgParamRemove", "cmdParamRemove"},
};

/// A crawl that is switched on, as the re-filter sees it.
class CrawlingOn final : public CrawlControl
{
public:
    // Installs itself so that CrawlControl reports a running crawl for as long as the object
    // lives; the destructor installs nullptr again.
    CrawlingOn() { CrawlControl::install(this); }

    ~CrawlingOn() override { CrawlControl::install(nullptr); }

    // A copy would uninstall itself on destruction while the original is still installed, so
    // copying is disabled.
    CrawlingOn(const CrawlingOn&) = delete;
    CrawlingOn& operator=(const CrawlingOn&) = delete;

    bool isCrawling() override { return true; }
};

class FiltersTabTest : public testing::Test
{
protected:
    // Registers the tab as a view of the context so that selecting a project refills it. The tab
    // is shown and activated because type() sends keys to QApplication::focusWidget(), which needs
    // an active window.
    FiltersTabTest()
    {
        m_context.views.push_back(&m_tab);
        m_tab.resize(800, 500);
        m_tab.show();
        m_tab.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_tab));
    }

    qint32 addProject(const QString& mainUrl, const QStringList& banned = {})
    {
        // The banned URLs become the project's initial UrlBan entries; for example, one banned URL
        // gives ProjectRows::banUrls a count of 1 before any edit.
        CrawlProject options = CrawlProject::at(mainUrl);
        options.banned = banned;
        return m_world.addProject(options);
    }

    QTableView* grid(const ListNames& names)
    {
        return m_tab.findChild<QTableView*>(QString::fromLatin1(names.grid));
    }

    QPushButton* button(const QString& name) { return m_tab.findChild<QPushButton*>(name); }

    QPushButton* button(const ListNames& names, int index)
    {
        // For example, BanUrls with index 0 gives "cmdBanUrls(0)".
        return button(QStringLiteral("%1(%2)").arg(QString::fromLatin1(names.buttons)).arg(index));
    }

    /// The texts of the grid's rows, top to bottom.
    static QStringList shown(QTableView* view)
    {
        QStringList texts;
        // Only column 0 is read, which is the entry text in each grid.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, 0).data().toString();
        return texts;
    }

    /// Types the text where the keyboard focus is, as a user would.
    static void type(const QString& text)
    {
        // Each character is a separate key click, so the text goes through the focused editor
        // exactly as typing would.
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }

    static void addUrl(qint32 projectId, const QString& url)
    {
        // UrlHash is fixed at 0. The insert must report exactly one affected row, or the setup has
        // failed.
        EXPECT_EQ(
            Connections::execute(
                QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash) VALUES (?, ?, ?, 0)"),
                {projectId, url, url}),
            1);
    }

    CrawlTestWorld m_world;
    RecordingPrompter m_prompter;
    FakeProjectContext m_context;
    // Declared last so it is built from an already constructed m_context and destroyed before it.
    FiltersTab m_tab{m_context};
};

// Each list starts with one non-empty entry. Two clicks on Add give two empty rows above it, all
// three stored at once, while ProjectRows still returns only the non-empty entry.
TEST_F(FiltersTabTest, AddTwiceLeavesTwoEmptyRowsOnTopThatTheListReadersSkip)
{
    const qint32 id = addProject(QStringLiteral("http://a.example/"));
    for (const char* table : {"ParamDrop", "ParamRemove"})
        Connections::execute(QStringLiteral("INSERT INTO %1 (ProjectId, ParamText) VALUES (?, 'sid')")
                                 .arg(QLatin1String(table)),
                             {id});
    Connections::execute(
        QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (?, 'http://a.example/x')"), {id});
    m_context.select(id);

    for (const ListNames& names : kLists) {
        SCOPED_TRACE(names.table);
        button(names, 0)->click();
        button(names, 0)->click();
        const QStringList texts = shown(grid(names));
        ASSERT_EQ(texts.size(), 3);
        EXPECT_EQ(texts.mid(0, 2), QStringList({QString(), QString()}));
        EXPECT_FALSE(texts[2].isEmpty());
        // The second new row is the current one.
        EXPECT_EQ(grid(names)->currentIndex().row(), 1);
        EXPECT_EQ(
            CrawlTestWorld::mainValue(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ProjectId = ?").arg(QLatin1String(names.table)),
                {id})
                .toInt(),
            3);
    }
    EXPECT_EQ(ProjectRows::banUrls(id).count(), 1);
    EXPECT_EQ(ProjectRows::paramDrop(id).count(), 1);
    EXPECT_EQ(ProjectRows::paramRemove(id).count(), 1);
}

TEST_F(FiltersTabTest, KeysTypedAfterAddLandInTheNewRow)
{
    const qint32 id =
        addProject(QStringLiteral("http://a.example/"), {QStringLiteral("http://a.example/old")});
    m_context.select(id);

    for (const ListNames& names : kLists) {
        SCOPED_TRACE(names.table);
        // The page index equals the enum value, so the list being edited is the one shown and can
        // take the keyboard focus.
        m_tab.findChild<QTabWidget*>(QStringLiteral("SSTab2"))->setCurrentIndex(int(names.list));
        button(names, 0)->click();
        type(QStringLiteral("typed"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor hands its text over once the key press is done.
        QCoreApplication::processEvents();
        // Only rows with a TempKey are read; the expected result is the single typed row and not
        // the preset "old" ban.
        EXPECT_EQ(
            CrawlTestWorld::mainColumn(QStringLiteral("SELECT %1 FROM %2 WHERE ProjectId = ? AND TempKey "
                                                      "IS NOT NULL")
                                           .arg(QLatin1String(names.textColumn), QLatin1String(names.table)),
                                       {id}),
            QStringList{QStringLiteral("typed")});
    }
}

// Two rows share the text "same". Deleting must remove the one at the current row by its key, not
// every row with that text.
TEST_F(FiltersTabTest, DeleteRemovesExactlyTheCurrentRowAfterYes)
{
    const qint32 id = addProject(QStringLiteral("http://a.example/"));
    for (int i = 0; i < 2; ++i)
        Connections::execute(
            QStringLiteral("INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (?, 'same')"), {id});
    Connections::execute(QStringLiteral("INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (?, 'other')"),
                         {id});
    m_context.select(id);
    const ListNames& names = kLists[size_t(FiltersTab::List::ParamDrop)];
    const QStringList keys =
        CrawlTestWorld::mainColumn(QStringLiteral("SELECT ParamDropId FROM ParamDrop ORDER BY ParamDropId"));
    ASSERT_EQ(keys.size(), 3);
    // Sorted by text, then key: "other", then the first and the second "same".
    grid(names)->setCurrentIndex(grid(names)->model()->index(2, 0));
    ASSERT_EQ(grid(names)->currentIndex().data().toString(), QStringLiteral("same"));

    // Answering No must leave all three keys in place after prompt text 2 has been shown.
    m_prompter.script({Prompt::Answer::No});
    button(names, 1)->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(2)});
    EXPECT_EQ(
        CrawlTestWorld::mainColumn(QStringLiteral("SELECT ParamDropId FROM ParamDrop ORDER BY ParamDropId")),
        keys);

    m_prompter.script({Prompt::Answer::Yes});
    button(names, 1)->click();
    EXPECT_EQ(
        CrawlTestWorld::mainColumn(QStringLiteral("SELECT ParamDropId FROM ParamDrop ORDER BY ParamDropId")),
        QStringList({keys[0], keys[2]}));
    // The Yes round adds one more prompt, so two prompts in all.
    EXPECT_EQ(m_prompter.texts().size(), 2);
    EXPECT_EQ(shown(grid(names)), QStringList({QStringLiteral("other"), QStringLiteral("same")}));
}

TEST_F(FiltersTabTest, RobotsTxtImportedTwiceAddsNoDuplicate)
{
    TestHttpServer server;
    // Only the "User-agent: *" group applies, so only /private/ is imported, as a full URL; the
    // other agent's /x/ is ignored.
    server.addPage("/robots.txt",
                   "User-agent: *\nDisallow: /private/\n\nUser-agent: other\nDisallow: /x/\n",
                   "text/plain");
    const qint32 id = addProject(server.url(QStringLiteral("/")));
    m_context.select(id);

    button(QStringLiteral("cmdBanImport"))->click();
    button(QStringLiteral("cmdBanImport"))->click();

    const QStringList expected{server.url(QStringLiteral("/private/"))};
    EXPECT_EQ(shown(grid(kLists[size_t(FiltersTab::List::BanUrls)])), expected);
    EXPECT_EQ(CrawlTestWorld::mainColumn(QStringLiteral("SELECT Url FROM UrlBan WHERE ProjectId = ?"), {id}),
              expected);
    // Each import commits first and asks for the address, proposing the site's root robots.txt.
    EXPECT_EQ(m_context.commits, 2);
    EXPECT_EQ(m_prompter.texts(), QStringList({Translator::text(136), Translator::text(136)}));
    // Both imports fetched the file, so the second import sees /private/ again and must skip it
    // because it is already listed.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(FiltersTabTest, RefilterWhileCrawlingShowsTheRefusalAndChangesNothing)
{
    const qint32 id =
        addProject(QStringLiteral("http://a.example/"), {QStringLiteral("http://a.example/private")});
    addUrl(id, QStringLiteral("http://a.example/private/page.html"));
    m_context.select(id);
    // The re-filter runs while this object is alive, so it sees a running crawl.
    const CrawlingOn crawling;

    button(QStringLiteral("cmdRefilter"))->click();

    // Text 730 is the only prompt, and the URL under the banned prefix is still stored.
    EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(730)});
    EXPECT_EQ(CrawlTestWorld::mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs WHERE ProjectId = ?"), {id})
                  .toInt(),
              1);
}

TEST_F(FiltersTabTest, RefilterAppliesAnEntryTypedButNotYetLeft)
{
    const qint32 id = addProject(QStringLiteral("http://a.example/"));
    addUrl(id, QStringLiteral("http://a.example/private/page.html"));
    addUrl(id, QStringLiteral("http://a.example/public.html"));
    m_context.select(id);

    button(kLists[size_t(FiltersTab::List::BanUrls)], 0)->click();
    type(QStringLiteral("private"));
    // Still in the editor: nothing of it is stored yet.
    ASSERT_EQ(CrawlTestWorld::mainColumn(QStringLiteral("SELECT Url FROM UrlBan WHERE ProjectId = ?"), {id}),
              QStringList{QString()});
    // The re-filter must first take over the text still open in the editor, store it, and only
    // then delete the URLs that match it.
    button(QStringLiteral("cmdRefilter"))->click();

    EXPECT_EQ(CrawlTestWorld::mainColumn(QStringLiteral("SELECT Url FROM UrlBan WHERE ProjectId = ?"), {id}),
              QStringList{QStringLiteral("private")});
    // "private" matches only the first URL, so just public.html remains. No prompt is expected for
    // this run.
    EXPECT_EQ(
        CrawlTestWorld::mainColumn(QStringLiteral("SELECT FullURL FROM URLs WHERE ProjectId = ?"), {id}),
        QStringList{QStringLiteral("http://a.example/public.html")});
    EXPECT_TRUE(m_prompter.texts().isEmpty());
}

TEST_F(FiltersTabTest, AnotherProjectShowsItsOwnLists)
{
    const qint32 first =
        addProject(QStringLiteral("http://a.example/"), {QStringLiteral("http://a.example/a")});
    const qint32 second =
        addProject(QStringLiteral("http://b.example/"), {QStringLiteral("http://b.example/b")});
    m_context.select(first);
    button(kLists[size_t(FiltersTab::List::BanUrls)], 0)->click();
    // The editor is left open with "typed" while the selection changes.
    type(QStringLiteral("typed"));

    // The entry being typed goes to the project it was typed for.
    m_context.select(second);
    EXPECT_EQ(shown(grid(kLists[size_t(FiltersTab::List::BanUrls)])),
              QStringList{QStringLiteral("http://b.example/b")});
    // The first project now has its preset ban plus the typed entry, and the second keeps only its
    // own entry.
    EXPECT_EQ(ProjectRows::banUrls(first).count(), 2);
    EXPECT_EQ(ProjectRows::banUrls(second).count(), 1);
}

TEST_F(FiltersTabTest, AnEntryTheDatabaseRefusesStaysShownUntilItIsStored)
{
    const qint32 id =
        addProject(QStringLiteral("http://a.example/"), {QStringLiteral("http://a.example/old")});
    m_context.select(id);
    // The trigger aborts every update on UrlBan, so changing an existing entry cannot be stored.
    // Connections::execute returns -1 when the statement fails.
    ASSERT_NE(Connections::execute(QStringLiteral("CREATE TRIGGER RefuseBan BEFORE UPDATE ON UrlBan "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")),
              -1);
    QAbstractItemModel* model = grid(kLists[size_t(FiltersTab::List::BanUrls)])->model();

    // setData still reports success: the refused text is kept and shown in the grid, and a message
    // is shown instead.
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("http://a.example/new")));
    // section(..., 0, 0) keeps the text before the first "%1%" placeholder, so the check does not
    // depend on the error detail inserted there.
    const QString refused = Translator::text(6281).section(QStringLiteral("%1%"), 0, 0);
    ASSERT_EQ(m_prompter.texts().size(), 1);
    EXPECT_TRUE(m_prompter.texts()[0].startsWith(refused));
    EXPECT_EQ(shown(grid(kLists[size_t(FiltersTab::List::BanUrls)])),
              QStringList{QStringLiteral("http://a.example/new")});
    // While the trigger exists, the pending entry cannot be committed either.
    EXPECT_FALSE(m_context.commit());

    Connections::execute(QStringLiteral("DROP TRIGGER RefuseBan"));
    // With the trigger gone, the same pending entry is stored at the next commit.
    EXPECT_TRUE(m_context.commit());
    EXPECT_EQ(CrawlTestWorld::mainColumn(QStringLiteral("SELECT Url FROM UrlBan WHERE ProjectId = ?"), {id}),
              QStringList{QStringLiteral("http://a.example/new")});
    EXPECT_EQ(m_prompter.texts().size(), 2);
}

TEST_F(FiltersTabTest, ScreenshotOfEachList)
{
    const qint32 id =
        addProject(QStringLiteral("http://a.example/"),
                   {QStringLiteral("http://a.example/cgi-bin/"), QStringLiteral("http://a.example/tmp/")});
    Connections::execute(
        QStringLiteral("INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (?, '&print=1')"), {id});
    Connections::execute(
        QStringLiteral("INSERT INTO ParamRemove (ProjectId, ParamText) VALUES (?, 'PHPSESSID')"), {id});
    m_context.select(id);
    auto* tabs = m_tab.findChild<QTabWidget*>(QStringLiteral("SSTab2"));
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Each picture is for a list that holds the project's entries.
        const auto* grid = tabs->currentWidget()->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
        EXPECT_GT(grid->model()->rowCount(), 0);
        // The page index in the file name gives each page its own file in the temporary directory.
        // The path is printed so the pictures can be found.
        const QString path = QDir::temp().filePath(QStringLiteral("quarrimondel-filters-tab-%1.png").arg(i));
        EXPECT_TRUE(m_tab.grab().save(path));
        std::cout << "Filters tab picture: " << qPrintable(path) << '\n';
    }
}

} // namespace
