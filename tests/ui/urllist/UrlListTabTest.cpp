/*
 * Drives the URL list tab through its widgets, bulk menu actions, grid model and header. The
 * results are checked in the grid, the URLs table, the saved settings, the recorded prompts and
 * the timed notices. Each test adds its rows with addUrl before openTab, because the tab reads the
 * project when it opens; rows added later appear only after refresh(). Prompts are answered by the
 * fixture's recorder, which is scripted before the action that asks.
 */
#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/UrlKeys.h"
#include "ui/urllist/UrlListModel.h"
#include "ui/urllist/UrlListTabFixture.h"

namespace {

/// The user's locale for a test.
class LocaleScope
{
public:
    // Remembers the current default locale and installs the given one, so the tab parses and shows
    // numbers in that locale until the scope ends.
    explicit LocaleScope(const QLocale& locale)
        : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
    }

    // Restores the previous default so later tests are unaffected.
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// The three addresses sort as kA, kB, kC by URL, which the order checks below depend on.
const QString kA = QStringLiteral("http://www.example.com/a.html");
const QString kB = QStringLiteral("http://www.example.com/b.html");
const QString kC = QStringLiteral("http://www.example.com/c.html");

// The same text box feeds both "First"/"Next" (cmdSearchUrl(0)/(1)) and the select-all search
// (cmdSearchUrl(3)).
TEST_F(UrlListTabTest, SearchTextIsALikePattern)
{
    const QString apostrophe = QStringLiteral("http://www.example.com/it's.html");
    const QString percent = QStringLiteral("http://www.example.com/100%.html");
    const QString underscore = QStringLiteral("http://www.example.com/a_b.html");
    const QString hundredX = QStringLiteral("http://www.example.com/100x.html");
    const QString axb = QStringLiteral("http://www.example.com/axb.html");
    const QString its = QStringLiteral("http://www.example.com/its.html");
    const QString bracket = QStringLiteral("http://www.example.com/[ab.html");
    const QString page1 = QStringLiteral("http://www.example.com/page1.html");
    const QString page12 = QStringLiteral("http://www.example.com/page12.html");
    for (const QString& url : {apostrophe, percent, underscore, hundredX, axb, its, bracket, page1, page12})
        addUrl(TestUrl{url});
    openTab();

    struct Case
    {
        QString text;
        QStringList selected;
    };

    // The database's own pattern characters keep their meaning; those of other databases are literal.
    const Case cases[] = {
        {QStringLiteral("IT'S"), {apostrophe}},
        {QStringLiteral("100%"), {percent}},
        {QStringLiteral("a_b"), {underscore}},
        {QStringLiteral("A?B"), {underscore, axb}},
        {QStringLiteral("it*s."), {apostrophe, its}},
        {QStringLiteral("page#.html"), {page1}},
        {QStringLiteral("100[%y]"), {percent}},
        {QStringLiteral("/a[!_]b"), {axb}},
        {QStringLiteral("/[ab"), {bracket}},
        {QStringLiteral("nowhere"), {}},
    };
    auto* box = m_tab->findChild<QLineEdit*>(QStringLiteral("txtSearchUrl"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each case starts with the first shown row selected, so a search with no match
        // ("nowhere") must clear that selection rather than keep it.
        selectUrls({shownUrls().first()});
        box->setText(c.text);
        // The select-all search selects every match and posts one notice carrying the number of
        // matches, which is 0 for the last case.
        button(QStringLiteral("cmdSearchUrl(3)"))->click();
        EXPECT_EQ(selectedUrls(), c.selected);
        EXPECT_EQ(takeNotices(),
                  QStringList{Strings::replaceParams(Translator::text(617), int(c.selected.size()))});
    }

    // First finds the row; a further Next finds none and says so.
    box->setText(QStringLiteral("it's"));
    button(QStringLiteral("cmdSearchUrl(0)"))->click();
    EXPECT_EQ(currentUrl(), apostrophe);
    EXPECT_TRUE(takeNotices().isEmpty());
    button(QStringLiteral("cmdSearchUrl(1)"))->click();
    // After Next finds nothing, the current row stays on the only match.
    EXPECT_EQ(currentUrl(), apostrophe);
    EXPECT_EQ(takeNotices(), QStringList{Translator::text(614)});

    // Blanks only: nothing moves, nothing is shown.
    selectUrls({percent});
    box->setText(QStringLiteral("   "));
    // Both First and select-all are tried with blanks only.
    for (const char* name : {"cmdSearchUrl(0)", "cmdSearchUrl(3)"})
        button(QString::fromLatin1(name))->click();
    EXPECT_EQ(selectedUrls(), QStringList{percent});
    EXPECT_TRUE(takeNotices().isEmpty());
}

TEST_F(UrlListTabTest, BulkValuesAreWrittenAsNumbersToEachSelectedRow)
{
    // Under the German locale, a comma is the decimal separator that the typed answer "0,8" relies
    // on.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    addUrl(TestUrl{kA, -1});
    addUrl(TestUrl{kB, 0});
    addUrl(TestUrl{kC, -1});
    const QString untouched = QStringLiteral("http://www.example.com/d.html");
    addUrl(TestUrl{untouched, 0});
    openTab();
    selectUrls({kA, kB, kC});

    // The fixed-value actions set every selected row alike. MANUAL_SWAP flips each row on its own,
    // so kA and kC go from -1 to 0 and kB goes from 0 to -1.
    bulkAction(QStringLiteral("PRIORITY_V075"))->trigger();
    bulkAction(QStringLiteral("MANUAL_SWAP"))->trigger();
    bulkAction(QStringLiteral("FREQUENCY_V365"))->trigger();
    for (const QString& url : {kA, kB, kC}) {
        EXPECT_DOUBLE_EQ(urlValue(url, QStringLiteral("Priority")).toDouble(), 0.75) << url.toStdString();
        EXPECT_EQ(urlValue(url, QStringLiteral("Frequency")).toInt(), 365) << url.toStdString();
    }
    EXPECT_EQ(urlValue(kA, QStringLiteral("Manual")).toInt(), 0);
    EXPECT_EQ(urlValue(kB, QStringLiteral("Manual")).toInt(), -1);
    EXPECT_EQ(urlValue(kC, QStringLiteral("Manual")).toInt(), 0);
    // The unselected row keeps the priority it was added with.
    EXPECT_DOUBLE_EQ(urlValue(untouched, QStringLiteral("Priority")).toDouble(), 0.5);
    // The grid shows what was stored.
    EXPECT_EQ(grid()->model()->index(0, UrlListModel::Priority).data().toString(), QStringLiteral("0.75"));

    // Typed values: (key, answer, stored afterwards).
    struct Case
    {
        const char* key;
        const char* answer;
        const char* column;
        double stored;
    };

    // Each case runs on what the previous case stored. For priority, "abc" keeps 0.75, "0,8"
    // stores 0.8 and an empty answer keeps 0.8. For frequency, "7.6" stores 8, an empty answer
    // keeps 8 and "abc" stores 0.
    const Case cases[] = {
        {"PRIORITY_SET", "abc", "Priority", 0.75},
        {"PRIORITY_SET", "0,8", "Priority", 0.8},
        {"PRIORITY_SET", "", "Priority", 0.8},
        {"FREQUENCY_SET", "7.6", "Frequency", 8},
        {"FREQUENCY_SET", "", "Frequency", 8},
        {"FREQUENCY_SET", "abc", "Frequency", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.answer);
        // The scripted text is the recorder's answer to the next input prompt the action opens.
        m_prompter.scriptInput(QString::fromUtf8(c.answer));
        bulkAction(QString::fromLatin1(c.key))->trigger();
        for (const QString& url : {kA, kB, kC})
            EXPECT_DOUBLE_EQ(urlValue(url, QString::fromLatin1(c.column)).toDouble(), c.stored)
                << url.toStdString();
    }
    // There is one input prompt per case; the first (priority) and the last (frequency) carry
    // different texts.
    ASSERT_EQ(m_prompter.requests.size(), 6);
    EXPECT_EQ(m_prompter.requests.first().text, Translator::text(639));
    EXPECT_EQ(m_prompter.requests.last().text, Translator::text(640));
    // The five menus themselves do nothing.
    for (const char* key : {"MANUAL_MAIN", "PRIORITY_MAIN", "FREQUENCY_MAIN"})
        bulkAction(QString::fromLatin1(key))->trigger();
    // kA's Manual stays 0, as MANUAL_SWAP left it.
    EXPECT_EQ(urlValue(kA, QStringLiteral("Manual")).toInt(), 0);
}

TEST_F(UrlListTabTest, EditedUrlGetsItsHashUnlessTheProjectHasItAlready)
{
    const QString mixed = QStringLiteral("http://www.example.com/Big.html");
    addUrl(TestUrl{kA});
    addUrl(TestUrl{mixed});
    openTab();
    QAbstractItemModel* model = grid()->model();
    const int mixedRow = int(shownUrls().indexOf(mixed));
    // The original hash is kept, to show it survives an edit that doesn't touch the URL.
    const qint64 mixedHash = urlValue(mixed, QStringLiteral("UrlHash")).toLongLong();

    // Only Include changes: the hash stays.
    EXPECT_TRUE(
        model->setData(model->index(mixedRow, UrlListModel::Include), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(urlValue(mixed, QStringLiteral("Include")).toInt(), 0);
    EXPECT_EQ(urlValue(mixed, QStringLiteral("UrlHash")).toLongLong(), mixedHash);

    // The URL that another row has (other letter case): one message, the row as before.
    EXPECT_FALSE(model->setData(model->index(mixedRow, UrlListModel::Url),
                                QStringLiteral("HTTP://www.example.com/A.html")));
    QApplication::processEvents();
    EXPECT_EQ(m_prompter.texts(),
              QStringList{Translator::text(641) + QStringLiteral("\n\n") + Translator::text(642)
                          + QStringLiteral("\n\n") + Translator::text(643)});
    EXPECT_EQ(urlValue(mixed, QStringLiteral("UrlHash")).toLongLong(), mixedHash);
    EXPECT_EQ(model->index(mixedRow, UrlListModel::Url).data().toString(), mixed);

    // A new URL: URL, FullURL and hash together.
    const QString renamed = QStringLiteral("http://www.example.com/New.html");
    // The hash is that of the lower-cased address ("New.html" becomes "new.html"), while URL and
    // FullURL keep the typed case.
    EXPECT_TRUE(model->setData(model->index(mixedRow, UrlListModel::Url), renamed));
    EXPECT_EQ(urlValue(renamed, QStringLiteral("URL")).toString(), renamed);
    EXPECT_EQ(urlValue(renamed, QStringLiteral("UrlHash")).toLongLong(),
              UrlKeys::hash(QStringLiteral("http://www.example.com/new.html")));

    // An editor still open when the project's edits are committed: its text is written, or refused.
    const QModelIndex cell = model->index(mixedRow, UrlListModel::Url);
    grid()->setCurrentIndex(cell);
    // kA is typed into an open editor but never confirmed, so when commit runs the text exists
    // only in the editor.
    grid()->edit(cell);
    auto* editor = grid()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(kA);
    // The commit picks up the editor's text, finds it collides with kA, refuses it with a second
    // prompt and returns false. The row keeps its renamed URL.
    EXPECT_FALSE(m_context.commit());
    QApplication::processEvents();
    EXPECT_EQ(m_prompter.requests.size(), 2);
    EXPECT_EQ(urlValue(renamed, QStringLiteral("URL")).toString(), renamed);
    // The next commit returns true after the refused edit.
    EXPECT_TRUE(m_context.commit());
}

TEST_F(UrlListTabTest, HeaderClicksSortAndAreSaved)
{
    addUrl(TestUrl{kA, 0, -1, -1, 0.25});
    addUrl(TestUrl{kB, -1, -1, -1, 1.0});
    addUrl(TestUrl{kC, 0, -1, -1, 0.5});
    openTab();
    QHeaderView* header = grid()->horizontalHeader();
    // The default fields "Manual,Url" put kB (Manual -1) first, then kA and kC by URL.
    EXPECT_EQ(shownUrls(), (QStringList{kB, kA, kC}));

    struct Step
    {
        int column;
        const char* fields;
        int order;
        QStringList urls;
    };

    // Each step starts from the previous step's order. A second click on the same column reverses
    // the order, and every saved field flips except UrlId, which stays last. A click on another
    // column moves that column's field to the front and keeps the current direction, so Priority
    // joins as "-Priority" while the order is -1.
    const Step steps[] = {
        {UrlListModel::Url, "Url, Priority, UrlId", 1, {kA, kB, kC}},
        {UrlListModel::Url, "Url DESC, -Priority, UrlId", -1, {kC, kB, kA}},
        {UrlListModel::Priority, "-Priority, Url DESC, UrlId", -1, {kB, kC, kA}},
        {UrlListModel::Priority, "Priority, Url, UrlId", 1, {kA, kC, kB}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.fields);
        // kC is made current before each click, so the check that it stays current after
        // re-sorting means something.
        selectUrls({kC});
        emit header->sectionClicked(step.column);
        EXPECT_EQ(shownUrls(), step.urls);
        EXPECT_EQ(currentUrl(), kC);
        EXPECT_TRUE(
            grid()->model()->headerData(step.column, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        const QString section = QStringLiteral("Settings");
        // One click saves the fields, the column and the order together in the Settings section.
        EXPECT_EQ(Settings::readKey(section, QStringLiteral("UrlSortFields"), {}),
                  QString::fromLatin1(step.fields));
        EXPECT_EQ(Settings::readKey(section, QStringLiteral("UrlSortColumn"), {}),
                  QString::number(step.column));
        EXPECT_EQ(Settings::readKey(section, QStringLiteral("UrlSortOrder"), {}),
                  QString::number(step.order));
    }
    // Once Priority is the sort column, the Url header is no longer bold.
    EXPECT_FALSE(
        grid()->model()->headerData(UrlListModel::Url, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

TEST_F(UrlListTabTest, UnknownStoredSortFieldsGiveTheDefaultOrder)
{
    addUrl(TestUrl{kB, 0});
    addUrl(TestUrl{kA, -1});
    // A stored value that isn't a list of known sort fields is not used. The default order puts kA
    // (Manual -1) before kB, and the table still holds both rows.
    Settings::current().UrlSortFields = QStringLiteral("Url; DROP TABLE URLs");
    openTab();
    EXPECT_EQ(shownUrls(), (QStringList{kA, kB}));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs")).toInt(), 2);
}

TEST_F(UrlListTabTest, ShowCountLimitsTheListUntilShowAll)
{
    Settings::current().UrlShowCount = 11;
    for (int i = 0; i < 12; ++i)
        addUrl(TestUrl{QStringLiteral("http://www.example.com/%1.html").arg(i, 2, 10, QLatin1Char('0'))});
    openTab();
    // With a limit of 11 and 12 rows, 11 are shown and the Show all box is offered.
    EXPECT_EQ(shownUrls().size(), 11);
    auto* showAll = m_tab->findChild<QCheckBox*>(QStringLiteral("chkShowAll"));
    EXPECT_FALSE(showAll->isHidden());
    showAll->setChecked(true);
    // Checking the box takes effect only on refresh().
    m_tab->refresh();
    EXPECT_EQ(shownUrls().size(), 12);

    // Ten or fewer: every row, and nothing to offer.
    showAll->setChecked(false);
    // With a limit of 10, all 12 rows are shown even with Show all unchecked.
    Settings::current().UrlShowCount = 10;
    m_tab->refresh();
    EXPECT_EQ(shownUrls().size(), 12);
    EXPECT_TRUE(showAll->isHidden());
}

TEST_F(UrlListTabTest, LongListsShowEveryRowInItsPlace)
{
    // More rows than two blocks, listed in an order unlike their ids.
    QStringList expected;
    // Using 2 * kBlockSize + 50 rows makes the grid fill a third block. Priority cycles through 0,
    // 0.25, 0.5, 0.75 and 1.0 by i % 5.
    for (int i = 0; i < 2 * UrlListModel::kBlockSize + 50; ++i) {
        const QString url = QStringLiteral("http://www.example.com/%1.html").arg(i, 4, 10, QLatin1Char('0'));
        addUrl(TestUrl{url, 0, -1, -1, (i % 5) / 4.0});
        expected << url;
    }
    // Descending string order matches "Url DESC" because the numbers are zero-padded to four
    // digits. The last row is i = 0 (0.00) and the one before it is i = 1 (0.25).
    std::sort(expected.begin(), expected.end(), std::greater<>());
    Settings::current().UrlSortFields = QStringLiteral("Url DESC, -Priority, UrlId");
    openTab();
    EXPECT_EQ(shownUrls(), expected);
    const int last = int(expected.size()) - 1;
    EXPECT_EQ(grid()->model()->index(last, UrlListModel::Priority).data().toString(), QStringLiteral("0.00"));
    EXPECT_EQ(grid()->model()->index(last - 1, UrlListModel::Priority).data().toString(),
              QStringLiteral("0.25"));
}

TEST_F(UrlListTabTest, DeleteMakesTheNeighbourCurrent)
{
    addUrl(TestUrl{kA});
    addUrl(TestUrl{kB});
    openTab();

    selectUrls({kB});
    // Only the first confirmation is scripted, and it answers No, so both rows stay. The next
    // delete has no script and goes ahead.
    m_prompter.script({Prompt::Answer::No});
    button(QStringLiteral("cmdUrl(1)"))->click();
    EXPECT_EQ(shownUrls(), (QStringList{kA, kB}));

    button(QStringLiteral("cmdUrl(1)"))->click();
    EXPECT_EQ(shownUrls(), QStringList{kA});
    // Deleting kB, the last row, makes its neighbour kA current.
    EXPECT_EQ(currentUrl(), kA);
    EXPECT_EQ(m_prompter.texts(), (QStringList{Translator::text(2), Translator::text(2)}));

    button(QStringLiteral("cmdUrl(1)"))->click();
    EXPECT_TRUE(shownUrls().isEmpty());
    EXPECT_TRUE(currentUrl().isEmpty());
}

TEST_F(UrlListTabTest, DeletingSeveralRowsAsksWithTheirNumber)
{
    addUrl(TestUrl{kA});
    addUrl(TestUrl{kB});
    addUrl(TestUrl{kC});
    openTab();
    selectUrls({kA, kB});
    button(QStringLiteral("cmdUrl(1)"))->click();
    // Deleting two selected rows asks once, with the count 2 put into the message. The remaining
    // row becomes current.
    EXPECT_EQ(m_prompter.texts(), QStringList{Strings::replaceParams(Translator::text(618), 2)});
    EXPECT_EQ(shownUrls(), QStringList{kC});
    EXPECT_EQ(currentUrl(), kC);
}

TEST_F(UrlListTabTest, DeleteNonManualKeepsManualRowsAndTheQueue)
{
    addUrl(TestUrl{kA, -1});
    addUrl(TestUrl{kB, 0});
    // kB also has a crawler queue entry.
    ASSERT_TRUE(CrawlerQueue::add(m_project, kB, QStringLiteral("[URL-List]"), true));
    openTab();
    // cmdUrl(2) removes only rows whose Manual is not set: kB goes and kA stays. The queue still
    // holds its one entry.
    button(QStringLiteral("cmdUrl(2)"))->click();
    EXPECT_EQ(shownUrls(), QStringList{kA});
    EXPECT_EQ(queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toInt(), 1);
}

TEST_F(UrlListTabTest, KeyboardGoesWhereTheUserExpects)
{
    addUrl(TestUrl{kA});
    openTab();
    QApplication::setActiveWindow(m_tab.get());
    // Key clicks reach the widgets only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_tab.get()));

    auto* box = m_tab->findChild<QLineEdit*>(QStringLiteral("txtSearchUrl"));
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Tab focus selects the box's whole text, which equals translated text 633.
    EXPECT_EQ(box->selectedText(), Translator::text(633));

    // Add: a new manual row, current, its URL typed straight in.
    button(QStringLiteral("cmdUrl(0)"))->click();
    // Adding first commits pending edits through the context, exactly once.
    EXPECT_EQ(m_context.commits, 1);
    const QString typed = QStringLiteral("http://www.example.com/typed.html");
    // The first key goes to the grid and opens an editor on the new row; the remaining keys go to
    // whatever has focus, which is that editor.
    QTest::keyClick(grid(), Qt::Key_H);
    QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The grid writes the row from the event loop.
    QApplication::processEvents();
    EXPECT_EQ(currentUrl(), typed);
    // A typed row defaults to Manual -1, Crawl 0 and Frequency 30. Its hash equals that of the
    // typed text, which is already all lower case.
    EXPECT_EQ(urlValue(typed, QStringLiteral("Manual")).toInt(), -1);
    EXPECT_EQ(urlValue(typed, QStringLiteral("Crawl")).toInt(), 0);
    EXPECT_EQ(urlValue(typed, QStringLiteral("Frequency")).toInt(), 30);
    EXPECT_EQ(urlValue(typed, QStringLiteral("UrlHash")).toLongLong(), UrlKeys::hash(typed));
}

TEST_F(UrlListTabTest, RefreshKeepsTheCurrentRowAndShowsNewRows)
{
    addUrl(TestUrl{kA});
    addUrl(TestUrl{kB});
    openTab();
    selectUrls({kB});
    addUrl(TestUrl{kC});
    // refresh() rereads the rows, shows kC, which was added after openTab, and keeps kB current.
    m_tab->refresh();
    EXPECT_EQ(shownUrls(), (QStringList{kA, kB, kC}));
    EXPECT_EQ(currentUrl(), kB);
}

} // namespace
