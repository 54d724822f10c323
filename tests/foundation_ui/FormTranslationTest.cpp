/*
 * Tests FormTranslation. apply() writes numbered texts into named places of a window and notes
 * every place it cannot find in misses(). translate() runs the procedure registered under a
 * window's exact object name. languageList() reads the language files in a folder. Under the
 * fixture's SyntheticLanguage, the expectations show text number n as "#n", text 900 as markup and
 * text 5000 as empty. The fixture clears the procedures and the misses before and after each test,
 * because both outlive a single window.
 */
#include "foundation/ui/FormTranslation.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWizard>

#include <gtest/gtest.h>

#include "SyntheticLanguage.h"
#include "foundation/ui/FoundationWindowTexts.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/ProgressWindow.h"

using namespace FormTranslation;
using namespace Qt::Literals::StringLiterals;

namespace {

/// A window with one place of every kind the tables name.
class StandInWindow : public QWidget
{
public:
    StandInWindow()
    {
        // The window's object name is the prefix of every miss reported for it.
        setObjectName(QStringLiteral("frmStandIn"));
        // The "designed" wording shows whether a place was overwritten or left alone.
        named<QLabel>("lblA")->setText(QStringLiteral("designed"));
        named<QPushButton>("cmdB");
        named<QCheckBox>("chkC");
        named<QGroupBox>("fraD");
        named<QLabel>("lblMarkup");
        named<QLabel>("lblNone")->setText(QStringLiteral("designed"));
        named<QPushButton>("btnTip");
        auto* tabs = named<QTabWidget>("SSTab1");
        tabs->addTab(new QWidget, QStringLiteral("zero"));
        tabs->addTab(new QWidget, QStringLiteral("one"));
        // A three-column model, so that header column 2 exists.
        named<QTableView>("tdgUrls")->setModel(new QStandardItemModel(0, 3, this));
        named<QTableWidget>("tgbQueue")->setColumnCount(2);

        // The same key in two containers; the toolbar's item is not its child, the menu's is.
        auto* toolbar = named<QToolBar>("suiToolbar");
        // The action is owned by the window, so finding the toolbar's item means searching the
        // toolbar's actions() and not its children.
        auto* toolbarItem = new QAction(this);
        toolbarItem->setObjectName(QStringLiteral("CRAWL_MAIN"));
        toolbar->addAction(toolbarItem);
        auto* menu = named<QMenu>("suiURLs");
        menu->addAction(QString())->setObjectName(QStringLiteral("CRAWL_MAIN"));
        // Items that are widgets: a sub-menu and a label on the toolbar.
        menu->addMenu(QStringLiteral("designed"))->setObjectName(QStringLiteral("FILE"));
        auto* label = new QLabel(QStringLiteral("designed"), toolbar);
        label->setObjectName(QStringLiteral("CRAWL"));
        toolbar->addWidget(label);
    }

    // Each control is created as a child of the window, so findChild by name can find it.
    template <typename T> T* named(const char* name)
    {
        auto* control = new T(this);
        control->setObjectName(QLatin1String(name));
        return control;
    }

    template <typename T> T* control(const char* name) const { return findChild<T*>(QLatin1String(name)); }

    // Returns the first action in the container's action list with the given object name, or null;
    // the container itself must exist.
    QAction* action(const char* container, const char* key) const
    {
        const QWidget* holder = control<QWidget>(container);
        for (QAction* candidate : holder->actions()) {
            if (candidate->objectName() == QLatin1String(key))
                return candidate;
        }
        return nullptr;
    }
};

// Each entry names a place, a text number and, where needed, a tab, a column or an item key;
// entries that find no place are recorded as misses.
constexpr Assignment kStandInTexts[] = {
    windowTitle(1),
    text("lblA", 2),
    text("cmdB", 3),
    text("lblGone", 20), // missing: skipped, the rest still runs
    text("chkC", 4),
    text("fraD", 5),
    text("lblMarkup", 900),
    text("lblNone", 5000), // no language file holds it
    toolTip("btnTip", 7),
    tabTitle("SSTab1", 1, 8),
    tabTitle("SSTab1", 5, 21), // no such tab
    headerColumn("tdgUrls", 2, 9),
    headerColumn("tgbQueue", 1, 10),
    headerColumn("tgbQueue", 7, 22), // no such column
    action("suiToolbar", "CRAWL_MAIN", 11),
    action("suiURLs", "CRAWL_MAIN", 12),
    action("suiURLs", "CRAWL_STOP", 23), // no such item
    action("suiURLs", "FILE", 13),
    action("suiToolbar", "CRAWL", 14),
    action("suiToolbar", "FILE", 24), // the sub-menu is in the other container
};

class FormTranslationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearProcedures();
        clearMisses();
    }

    void TearDown() override
    {
        clearProcedures();
        clearMisses();
    }

    // Lives as long as each test, so its texts are in effect throughout the test.
    SyntheticLanguage language;
};

} // namespace

TEST_F(FormTranslationTest, SetsEveryKindOfPlaceAsPlainTextAndNotesTheMisses)
{
    StandInWindow window;
    apply(window, kStandInTexts);

    EXPECT_EQ(window.windowTitle(), u"#1"_s);
    EXPECT_EQ(window.control<QLabel>("lblA")->text(), u"#2"_s);
    EXPECT_EQ(window.control<QPushButton>("cmdB")->text(), u"#3"_s);
    EXPECT_EQ(window.control<QCheckBox>("chkC")->text(), u"#4"_s);
    EXPECT_EQ(window.control<QGroupBox>("fraD")->title(), u"#5"_s);
    const auto* markup = window.control<QLabel>("lblMarkup");
    // Text 900 holds markup; it is set as plain text, so the tags show literally.
    EXPECT_EQ(markup->text(), u"<b>bold</b>"_s);
    EXPECT_EQ(markup->textFormat(), Qt::PlainText);
    // Text 5000 is absent from the language, so the label ends up empty instead of keeping
    // "designed".
    EXPECT_EQ(window.control<QLabel>("lblNone")->text(), QString());
    EXPECT_EQ(window.control<QPushButton>("btnTip")->toolTip(), u"#7"_s);
    const auto* tabs = window.control<QTabWidget>("SSTab1");
    // Only the tab that is named is changed; tab 0 keeps its wording.
    EXPECT_EQ(tabs->tabText(0), u"zero"_s);
    EXPECT_EQ(tabs->tabText(1), u"#8"_s);
    EXPECT_EQ(window.control<QTableView>("tdgUrls")->model()->headerData(2, Qt::Horizontal).toString(),
              u"#9"_s);
    EXPECT_EQ(window.control<QTableWidget>("tgbQueue")->horizontalHeaderItem(1)->text(), u"#10"_s);
    EXPECT_EQ(window.action("suiToolbar", "CRAWL_MAIN")->text(), u"#11"_s);
    EXPECT_EQ(window.action("suiURLs", "CRAWL_MAIN")->text(), u"#12"_s);
    // The "FILE" item of the menu is a sub-menu, so its title is what takes the text.
    EXPECT_EQ(window.control<QMenu>("FILE")->title(), u"#13"_s);
    // A widget item on the toolbar takes the text on the widget itself.
    EXPECT_EQ(window.control<QLabel>("CRAWL")->text(), u"#14"_s);

    // Misses are written "window/place", with "[n]" for a tab or column index and ".key" for a
    // container item, in table order; lblNone is absent because a missing text is not a missing
    // place.
    EXPECT_EQ(misses(),
              (QStringList{u"frmStandIn/lblGone"_s,
                           u"frmStandIn/SSTab1[5]"_s,
                           u"frmStandIn/tgbQueue[7]"_s,
                           u"frmStandIn/suiURLs.CRAWL_STOP"_s,
                           u"frmStandIn/suiToolbar.FILE"_s}));
}

TEST_F(FormTranslationTest, SetsWizardButtons)
{
    QWizard wizard;
    wizard.setObjectName(QStringLiteral("frmWizardNewSite"));
    // An empty place name aims the wizard button texts at the window itself.
    const Assignment kTexts[] = {wizardButton("", QWizard::NextButton, 30),
                                 wizardButton("", QWizard::FinishButton, 31)};
    apply(wizard, kTexts);
    EXPECT_EQ(wizard.buttonText(QWizard::NextButton), u"#30"_s);
    EXPECT_EQ(wizard.buttonText(QWizard::FinishButton), u"#31"_s);
    EXPECT_TRUE(misses().isEmpty());
}

TEST_F(FormTranslationTest, RunsTheProcedureOfTheExactWindowNameOnly)
{
    QStringList ran;
    addProcedures({{u"frmStandIn"_s, [&ran](QWidget& window) { ran << window.objectName(); }}});

    // Matching is case-sensitive: only the exact name runs the procedure, and the empty name runs
    // nothing.
    const char* const kNames[] = {"frmStandIn", "frmstandin", "FRMSTANDIN", "frmGoogleURL", ""};
    for (const char* name : kNames) {
        QWidget window;
        window.setObjectName(QLatin1String(name));
        translate(window);
    }
    EXPECT_EQ(ran, QStringList{u"frmStandIn"_s});

    // Registered again, the name gets the new procedure.
    addProcedures({{u"frmStandIn"_s, [&ran](QWidget&) { ran << u"second"_s; }}});
    StandInWindow window;
    translate(window);
    EXPECT_EQ(ran.last(), u"second"_s);
}

TEST_F(FormTranslationTest, FoundationWindowsTakeTheirTextsWhileTheyAreBuilt)
{
    // Not registered: the designed wording stays.
    {
        NoticeWindow notice;
        ProgressWindow progress;
        EXPECT_EQ(notice.findChild<QPushButton*>(u"cmdOK"_s)->text(), u"&OK"_s);
        EXPECT_EQ(progress.windowTitle(), u"Importing log file ..."_s);
    }
    // Once the procedures are registered, these windows are translated while they are built: texts
    // 75 and 380 replace the designed wording.
    addProcedures(FoundationWindowTexts::procedures());
    NoticeWindow notice;
    ProgressWindow progress;
    EXPECT_EQ(notice.findChild<QPushButton*>(u"cmdOK"_s)->text(), u"#75"_s);
    EXPECT_EQ(progress.windowTitle(), u"#380"_s);
    EXPECT_TRUE(misses().isEmpty()) << misses().join(u' ').toStdString();
}

namespace {

// Writes a minimal language file with CRLF line ends: the given [General] lines, then a [Strings]
// section.
void writeLanguageFile(const QDir& folder, const QString& name, const QByteArray& general)
{
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\r\n" + general + "[Strings]\r\nString00001=x\r\n");
}

} // namespace

TEST(LanguageList, ListsTwoLetterFilesAsCodeAndNameInCodeOrder)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // An empty folder gives an empty list.
    EXPECT_TRUE(languageList(dir.path()).isEmpty());

    struct File
    {
        const char* name;
        const char* general;
    };

    // Traces: only names of the form Strings plus exactly two letters plus .INI are listed,
    // matched regardless of case, so "stringsfr.ini" appears as "fr"; the code keeps its case from
    // the file name; the name comes from Language= read as UTF-8, or is "(Unknown)" without it;
    // sorting ignores case, so DE, EN, fr, IT.
    const File kFiles[] = {
        {"StringsEN.INI", "Language=English\r\n"},
        {"StringsDE.INI", "Language=Deutsch\r\n"},
        {"Strings.INI", "Language=Index\r\n"},
        {"StringsX.INI", "Language=One letter\r\n"},
        {"StringsDEU.INI", "Language=Three letters\r\n"},
        {"stringsfr.ini",
         "Language=Fran\xc3\xa7"
         "ais\r\n"},
        {"StringsIT.INI", "Author=nobody\r\n"},
    };
    for (const File& file : kFiles)
        writeLanguageFile(folder, QLatin1String(file.name), file.general);

    EXPECT_EQ(languageList(dir.path()),
              (QStringList{u"DE Deutsch"_s, u"EN English"_s, u"fr Français"_s, u"IT (Unknown)"_s}));
}

TEST(LanguageList, KeepsTheFirstHundredFiles)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    for (int n = 0; n < 101; ++n) {
        // Two-letter codes in order: n = 0 gives AA, n = 99 gives 99/26 = 3 (D) and 99%26 = 21
        // (V), so DV; n = 100 gives DW.
        const QString code = QString(QChar(u'A' + n / 26)) + QChar(u'A' + n % 26);
        writeLanguageFile(folder, QStringLiteral("Strings%1.INI").arg(code), "Language=L\r\n");
    }
    const QStringList list = languageList(dir.path());
    ASSERT_EQ(list.size(), 100);
    EXPECT_EQ(list.first(), u"AA L"_s);
    EXPECT_EQ(list.last(), u"DV L"_s); // the 100th code; "DW" is the 101st
}
