/*
 * Checks that the program's windows take their captions from the numbered texts of a language
 * file. Each test writes its own file, in which text n reads as a prefix plus n, so a caption such
 * as "#511" shows that the control took number 511. The fixture clears and reinstalls the
 * translation procedures and gives the test a database holding one project. It also gives the test
 * a temporary language folder holding the chosen language ZZ and an English file beside it.
 * loadMainWindow saves the settings and then loads the main window from them. The tests cover
 * fixed English captions, the fallback to English, access keys, the show-all tooltip, language
 * changes after a window is open, and layout pictures.
 */
#include <map>
#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWizard>

#include <gtest/gtest.h>

#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "shell/StartupSequence.h"
#include "store/StoreTestDb.h"
#include "support/LayoutCheck.h"
#include "support/ProcessStateReset.h"
#include "support/RecordingPrompter.h"
#include "ui/project/NoWizardLauncher.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramPublishing.h"
#include "ui/window/ProgramTranslations.h"
#include "ui/wizard/NewSiteFtpActions.h"
#include "ui/wizard/NewSiteWizard.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Texts of a language file: every number from 1 to 999 is `prefix` + number, except the ones given,
/// which read as given or, without a value, are left out.
struct LanguageText
{
    QString prefix;
    // A key that maps to nullopt omits that number from the file, and a key that maps to a string
    // replaces the prefix-plus-number text.
    std::map<int, std::optional<QString>> changed;
};

void writeLanguageFile(const QString& path, const LanguageText& language)
{
    // Lines end in CRLF; the keys are written under the [Strings] section.
    QString content = u"[General]\r\nLanguage=Test\r\n[Strings]\r\n"_s;
    for (int n = 1; n < 1000; ++n) {
        const auto changed = language.changed.find(n);
        // An omitted number writes no line at all, so the translator must fall back or leave the
        // text empty.
        if (changed != language.changed.end() && !changed->second)
            continue;
        const QString value =
            changed != language.changed.end() ? *changed->second : language.prefix + QString::number(n);
        // The number is padded to five digits, so 7 gives "String00007=#7". The value is put in by
        // the second arg, and arg does not scan the text it inserts, so markers such as "%1%" in a
        // value are written as they stand.
        content += u"String%1=%2\r\n"_s.arg(n, 5, 10, QLatin1Char('0')).arg(value);
    }
    QFile file(path);
    // ASSERT_TRUE returns from this void function on failure, so no content is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.toUtf8());
}

// The program's own English file in the source tree, copied in when a test gives no English of its
// own.
const QString kEnglishFile = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/lang/StringsEN.INI");

/// The text a control, group box or item shows.
QString textOf(const QWidget& window, const QString& name)
{
    // Searches by object name through all descendants and takes the first match.
    const QObject* control = window.findChild<QObject*>(name);
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    // A missing name, or a control of any other type, fails the test and gives an empty string.
    ADD_FAILURE() << "no control " << name.toStdString();
    return {};
}

/// The caption of the item of that key inside its toolbar or menu: an action, a sub-menu or a label.
QString itemText(const QWidget& window, const char* container, const char* key)
{
    // The key is searched only inside the named container, so a key that appears in two
    // containers, such as CRAWL_MAIN, resolves to each container's own item.
    const auto* holder = window.findChild<QWidget*>(QLatin1String(container));
    if (holder == nullptr) {
        ADD_FAILURE() << "no " << container;
        return {};
    }
    // An action is looked for first, then a menu, then a label; the first match decides which text
    // is returned.
    if (const auto* action = holder->findChild<QAction*>(QLatin1String(key)))
        return action->text();
    if (const auto* menu = holder->findChild<QMenu*>(QLatin1String(key)))
        return menu->title();
    if (const auto* label = holder->findChild<QLabel*>(QLatin1String(key)))
        return label->text();
    ADD_FAILURE() << "no " << key << " in " << container;
    return {};
}

QString tabText(const QWidget& window, const char* tabs, int tab)
{
    const auto* widget = window.findChild<QTabWidget*>(QLatin1String(tabs));
    // A missing tab widget gives an empty string without a failure; QTabWidget::tabText also gives
    // an empty string for an index out of range.
    return widget ? widget->tabText(tab) : QString();
}

// Both FTP actions do nothing, so the wizard's FTP buttons have no effect in these tests.
class IgnoredFtpActions final : public NewSiteFtpActions
{
public:
    void testSettings(QWidget*) override {}

    void uploadVerification(VerificationEngine, QWidget*) override {}
};

/// The program's windows with every procedure registered, in a language folder of the test's own: the
/// chosen language "ZZ" and the English fallback beside it.
class WindowTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts every test with only the program's own translation procedures and no misses left
        // over from an earlier test.
        FormTranslation::clearProcedures();
        FormTranslation::clearMisses();
        ProgramTranslations::install();
        // The test database gets project 1, "Alpha".
        m_db.makePair(u"INSERT INTO Projects (ProjectId, ProjectName, MainUrl) "
                      "VALUES (1, 'Alpha', 'http://alpha.example.com/');"_s);
        Translator::current().setFolder(m_languages.path());
        // By default every ZZ text is "#" plus its number, and English is the program's own file.
        useLanguage({u"#"_s, {}});
    }

    void TearDown() override
    {
        // Puts the translator back to English with no folder, so that later tests do not read this
        // test's temporary files.
        FormTranslation::clearProcedures();
        FormTranslation::clearMisses();
        Translator::current().setFolder(QString());
        Translator::current().setLanguageCode(u"EN"_s);
    }

    /// The chosen language; English is the program's own file unless given.
    void useLanguage(const LanguageText& chosen, const std::optional<LanguageText>& english = std::nullopt)
    {
        writeLanguageFile(m_languages.filePath(u"StringsZZ.INI"_s), chosen);
        const QString englishPath = m_languages.filePath(u"StringsEN.INI"_s);
        // QFile::copy does not overwrite an existing file, so any English file from an earlier
        // call is removed first.
        QFile::remove(englishPath);
        if (english)
            writeLanguageFile(englishPath, *english);
        else
            ASSERT_TRUE(QFile::copy(kEnglishFile, englishPath));
        // Switching the code and reloading the cache affects only windows that are built
        // afterwards.
        setLanguageCode(u"ZZ"_s);
    }

    // Reads the StringsEN.INI that the last useLanguage call put into the folder.
    void useEnglish() { setLanguageCode(u"EN"_s); }

    /// The main window as the program loads it, with the settings file naming the language.
    std::unique_ptr<MainWindow> loadMainWindow(qint32 urlShowCount = 5000)
    {
        Settings& settings = Settings::current();
        // Points the settings at the test database, keeps the crawler from starting, and sets the
        // row count that the show-all tooltip reports.
        settings.DatabaseFileNow = m_db.mainPath();
        settings.CrawlerOnStart = false;
        settings.UrlShowCount = urlShowCount;
        settings.LanguageCode = Translator::current().languageCode();
        // The settings are saved before the window is built, so that load reads these values.
        EXPECT_TRUE(Settings::save());
        auto window = std::make_unique<MainWindow>(m_wizard, m_publishing);
        // The window's endProgram hook is replaced by a no-op.
        window->hooks().endProgram = [] {};
        StartupSteps steps;
        steps.arguments = {u"quarrimondel"_s};
        // The database check is made to pass every time.
        steps.checkDatabase = [](const DbCheckHooks&) { return true; };
        EXPECT_TRUE(window->load(steps));
        return window;
    }

    std::unique_ptr<NewSiteWizard> openWizard() { return std::make_unique<NewSiteWizard>(m_ftpActions); }

    static void expectNoMisses()
    {
        // On failure, the missed names are printed separated by blanks.
        EXPECT_TRUE(FormTranslation::misses().isEmpty())
            << FormTranslation::misses().join(u' ').toStdString();
    }

    // Declared first, so it is constructed before every other member and destroyed after all of
    // them.
    ProcessStateReset m_reset;
    StoreTestDb m_db;
    RecordingPrompter m_prompter;
    NoWizardLauncher m_wizard;
    ProgramPublishing m_publishing;
    IgnoredFtpActions m_ftpActions;
    // The folder and its language files are removed when the fixture is destroyed.
    QTemporaryDir m_languages;

private:
    void setLanguageCode(const QString& code)
    {
        Translator::current().setLanguageCode(code);
        // The cache is reloaded so that the new language's texts are the ones windows read.
        Translator::current().loadCache();
    }
};

} // namespace

TEST_F(WindowTextsTest, EveryWindowReachesEveryPlaceOfItsTable)
{
    const auto main = loadMainWindow();
    const auto wizard = openWizard();
    const CrawlWatchWindow watch;
    // Building all three windows must record no miss for any of them.
    expectNoMisses();
    // One caption per window shows that each took its number from the ZZ file.
    EXPECT_EQ(tabText(*main, "SSTab1", 0), u"#511"_s);
    EXPECT_EQ(wizard->windowTitle(), u"#390"_s);
    EXPECT_EQ(watch.windowTitle(), u"#202"_s);
}

TEST_F(WindowTextsTest, MainWindowPlacesTakeTheirNumbers)
{
    const auto window = loadMainWindow();

    struct Case
    {
        const char* container; ///< nullptr: a control of the window
        const char* name;
        const char* text;
    };

    // Several controls share one number, for example the paired buttons that read 44 and 45; the
    // cases with plain text must stay English under the ZZ file.
    const Case kCases[] = {
        {nullptr, "cmdBanUrls(0)", "#44"},
        {nullptr, "cmdBanUrls(1)", "#45"},
        {nullptr, "cmdParamDrop(0)", "#44"},
        {nullptr, "cmdParamDrop(1)", "#45"},
        {nullptr, "cmdParamRemove(0)", "#44"},
        {nullptr, "cmdParamRemove(1)", "#45"},
        {nullptr, "cmdUrl(0)", "#44"},
        {nullptr, "cmdUrl(1)", "#45"},
        {nullptr, "cmdProjectDb(0)", "#248"},
        {nullptr, "cmdProjectDb(1)", "#249"},
        {nullptr, "cmdExtentionDefault", "#527"},
        {nullptr, "cmdExtentionCheckDefault", "#527"},
        {nullptr, "Label1(6)", "#636"},
        {nullptr, "Label1(5)", "#408"},
        {nullptr, "fraFTP", "#402"},
        {nullptr, "Label2(2)", "#537"},
        // Fixed English in every language.
        {nullptr, "chkFtpActive", "Use 'active' transfer type if possible"},
        {nullptr, "cmdFtpUpload", "Upload sitemap.xml/.gz now"},
        {nullptr, "cmdTestAutoEndCommand", "Test"},
        {"suiURLs", "MANUAL_SELE", "#805"},
        {"suiURLs", "INCLUDE_SELE", "#805"},
        {"suiURLs", "CRAWL_SELE", "#805"},
        {"suiURLs", "MANUAL_UNSE", "#806"},
        {"suiURLs", "INCLUDE_UNSE", "#806"},
        {"suiURLs", "CRAWL_UNSE", "#806"},
        {"suiURLs", "MANUAL_SWAP", "#807"},
        {"suiURLs", "INCLUDE_SWAP", "#807"},
        {"suiURLs", "CRAWL_SWAP", "#807"},
        {"suiURLs", "PRIORITY_SET", "#808"},
        {"suiURLs", "FREQUENCY_SET", "#808"},
        {"suiURLs", "PRIORITY_V075", "0.75"},
        // The same key in two places: each item its own text.
        {"suiURLs", "CRAWL_MAIN", "#802"},
        {"suiToolbarItems", "CRAWL_MAIN", "#586"},
        {"suiToolbarItems", "CRAWL", "#574"},
        {"suiToolbarItems", "PROJECT_C", "#578"},
        {"suiToolbarItems", "GEN_YAHOO", "Yahoo! urllist.txt"},
        {"suiToolbarItems", "GEN_ROBOTS", "Robots.txt from Ban URLs filter"},
        {"suiToolbarItems", "GEN_COOP1", "Google Co-op subscription feed"},
        {"suiToolbar", "FILE", "#563"},
        {"suiToolbar", "DB_SUBMENU", "#655"},
        {"suiToolbar", "HELP_ABOUT", "#573"},
        {"suiToolbar", "PROJ_EXPORT_FIL", "Export project filters"},
        {"suiToolbar", "PROJ_IMPORT_ALL", "Import new project"},
        {"suiToolbar", "PROJ_IMPORT_EDIT", "Import project settings / filters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cases without a container name a control of the window directly.
        const QString shown =
            c.container ? itemText(*window, c.container, c.name) : textOf(*window, QLatin1String(c.name));
        EXPECT_EQ(shown, QString::fromUtf8(c.text));
    }
    // The CRAWL_MAIN tool button shows the same number as its toolbar item, 586.
    EXPECT_EQ(window->findChild<QToolButton*>(u"CRAWL_MAIN"_s)->text(), u"#586"_s);
    EXPECT_EQ(tabText(*window, "SSTab2", 2), u"#535"_s);
    EXPECT_EQ(tabText(*window, "SSTab3", 1), u"#521"_s);
    const auto* grid = window->findChild<QAbstractItemView*>(u"tdgUrls"_s);
    // The header of column 5 of the URL grid also takes its text from a number.
    EXPECT_EQ(grid->model()->headerData(5, Qt::Horizontal).toString(), u"#545"_s);
    // The recent database items are the settings store's, not the table's.
    EXPECT_EQ(window->item(u"DB_01"_s)->text(), Settings::recentDatabaseCaption(1));
    // The second recent database item stays hidden.
    EXPECT_FALSE(window->item(u"DB_02"_s)->isVisible());
    // A tooltip that no number sets.
    EXPECT_EQ(window->findChild<QWidget*>(u"cmdUrlQuery"_s)->toolTip(), u"Refresh this list"_s);
}

TEST_F(WindowTextsTest, ShowAllToolTipCarriesTheRowCountOfTheLoad)
{
    struct Case
    {
        const char* text508;
        qint32 count;
        const char* toolTip;
    };

    // "%1%" becomes the row count wherever it appears, "%2%" becomes empty, and a text without
    // markers is used as it stands.
    const Case kCases[] = {
        {"Show all, not only the first %1%", 2000, "Show all, not only the first 2000"},
        {"%1% of %1%; %2%", 70000, "70000 of 70000; "},
        {"Show all URLs", 2000, "Show all URLs"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text508);
        // Only number 508 differs from the default "#" texts.
        useLanguage({u"#"_s, {{508, QString::fromUtf8(c.text508)}}});
        const auto window = loadMainWindow(c.count);
        auto* showAll = window->findChild<QWidget*>(u"chkShowAll"_s);
        EXPECT_EQ(showAll->toolTip(), QString::fromUtf8(c.toolTip));
        // The checkbox's own caption comes from 509, not from the tooltip text 508.
        EXPECT_EQ(textOf(*window, u"chkShowAll"_s), u"#509"_s);
        // Showing the project again keeps the tooltip of the load.
        window->reloadProjects(1);
        EXPECT_EQ(showAll->toolTip(), QString::fromUtf8(c.toolTip));
    }
}

TEST_F(WindowTextsTest, AMissingTextComesFromEnglishElseStaysEmpty)
{
    // With 515 left out of ZZ, tab 4 falls back to the English text.
    useLanguage({u"#"_s, {{515, std::nullopt}}});
    {
        const auto window = loadMainWindow();
        EXPECT_EQ(tabText(*window, "SSTab1", 4), u"Statistics"_s);
        EXPECT_EQ(tabText(*window, "SSTab1", 3), u"#514"_s);
    }
    // With 515 left out of both files, the tab stays empty while its neighbours keep their
    // numbers.
    useLanguage({u"#"_s, {{515, std::nullopt}}}, LanguageText{u"en"_s, {{515, std::nullopt}}});
    // Misses from the first window are cleared, so that the check below covers only the second
    // load.
    FormTranslation::clearMisses();
    const auto window = loadMainWindow();
    EXPECT_EQ(tabText(*window, "SSTab1", 4), QString());
    EXPECT_EQ(tabText(*window, "SSTab1", 3), u"#514"_s);
    EXPECT_EQ(itemText(*window, "suiToolbarItems", "STAT_MAIN"), u"#591"_s);
    // A text missing from both files leaves the caption empty without recording a miss.
    expectNoMisses();
}

TEST_F(WindowTextsTest, EnglishMenusKeepTheirAccessKeys)
{
    useEnglish();
    const auto window = loadMainWindow();
    // English keeps the '&', so the File menu still opens with Alt+F.
    const QString file = itemText(*window, "suiToolbar", "FILE");
    EXPECT_EQ(file, u"&File"_s);
    EXPECT_EQ(QKeySequence::mnemonic(file), QKeySequence(Qt::ALT | Qt::Key_F));
    EXPECT_EQ(itemText(*window, "suiToolbar", "FILE_EXIT"), u"E&xit"_s);
    // The blanks after a heading of the URL action menu are part of its text.
    EXPECT_EQ(itemText(*window, "suiURLs", "PRIORITY_MAIN"), u"Priority  "_s);
    EXPECT_EQ(textOf(*window, u"Label2(2)"_s),
              u"Wherever these parts are specified in the parameters of a URL, they are removed. "_s);
    EXPECT_EQ(textOf(*window, u"cmdProjectDb(0)"_s), u"Add"_s);
    EXPECT_EQ(textOf(*window, u"cmdProjectDb(1)"_s), u"Delete"_s);
}

TEST_F(WindowTextsTest, WizardTextsAndItsExtensionGroups)
{
    useEnglish();
    {
        const auto wizard = openWizard();
        // The English extension group captions read as a group name, a colon and the extension
        // list.
        EXPECT_EQ(textOf(*wizard, u"chkCheckExt(0)"_s), u"Images: gif,jpeg,jpg,png,tif"_s);
        EXPECT_EQ(textOf(*wizard, u"chkCheckExt(3)"_s), u"Others: log,mid,mp3,txt,wav"_s);
        EXPECT_EQ(textOf(*wizard, u"cmd404OK"_s), u"&OK"_s);
        EXPECT_EQ(wizard->windowTitle(), u"Quarrimondel - New Site Wizard"_s);
    }

    // With 494 left out of both files, the first group's name is empty and only ": " and its
    // extensions remain.
    useLanguage({u"#"_s, {{494, std::nullopt}}}, LanguageText{u"en"_s, {{494, std::nullopt}}});
    const auto wizard = openWizard();
    EXPECT_EQ(textOf(*wizard, u"chkCheckExt(0)"_s), u": gif,jpeg,jpg,png,tif"_s);
    // The second group shows its number 495 in front of its extension list.
    EXPECT_EQ(textOf(*wizard, u"chkCheckExt(1)"_s), u"#495: asx,avi,mpeg,mov,ram,swf,spl,wma,wmv"_s);
    EXPECT_EQ(textOf(*wizard, u"cmd404OK"_s), u"#75"_s);
    EXPECT_EQ(textOf(*wizard, u"lbl404a"_s), u"#426"_s);
    // The wizard's four navigation buttons take their numbers 391 to 394.
    const std::pair<QWizard::WizardButton, const char*> kButtons[] = {{QWizard::BackButton, "#391"},
                                                                      {QWizard::NextButton, "#392"},
                                                                      {QWizard::FinishButton, "#393"},
                                                                      {QWizard::CancelButton, "#394"}};
    for (const auto& [button, text] : kButtons)
        EXPECT_EQ(wizard->buttonText(button), QString::fromUtf8(text));
    // Fixed English in every language.
    EXPECT_EQ(textOf(*wizard, u"cmdExtentDefault"_s), u"Reset to default"_s);
    EXPECT_EQ(textOf(*wizard, u"lblSetting(14)"_s), u"FTP"_s);
}

TEST_F(WindowTextsTest, WizardFtpPageShowsTheTextsOfTheMainWindowsFtpTab)
{
    const auto main = loadMainWindow();
    const auto wizard = openWizard();

    struct Case
    {
        const char* wizard;
        const char* main;
    };

    // Each wizard control is paired with the main window control that shows the same text; some
    // are named differently, such as Label1(7) and Label1(4).
    const Case kCases[] = {
        {"chkFtpOn", "chkFtpOn"},
        {"fraFTP", "fraFTP"},
        {"chkFtpXml", "chkFtpXml"},
        {"chkFtpGz", "chkFtpGz"},
        {"Label1(7)", "Label1(4)"},
        {"Label2(0)", "Label2(4)"},
        {"Label2(5)", "Label2(5)"},
        {"Label2(3)", "Label2(3)"},
        {"Label3(7)", "Label3(7)"},
        {"Label1(6)", "Label1(5)"},
        {"cmdTestFTP", "cmdTestFTP"},
        {"Frame1", "Frame1"},
        {"optFtpNoProxy", "optFtpNoProxy"},
        {"optFtpUserProxy", "optFtpUserProxy"},
        {"optFtpLoginProxy", "optFtpLoginProxy"},
        {"optFtpOpenProxy", "optFtpOpenProxy"},
        {"optFtpSiteProxy", "optFtpSiteProxy"},
        {"Label4", "Label4"},
        {"Label5", "Label5"},
        {"Label6", "Label6"},
        {"Label7(2)", "Label7"},
        {"cmdFtpValid", "cmdFtpValid"},
        {"cmdFtpValidY", "cmdFtpValidY"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.wizard);
        const QString shown = textOf(*wizard, QLatin1String(c.wizard));
        // The leading '#' shows that both captions came from a number and not from fixed English.
        EXPECT_TRUE(shown.startsWith(u'#'));
        EXPECT_EQ(shown, textOf(*main, QLatin1String(c.main)));
    }
}

TEST_F(WindowTextsTest, ALanguageChangeReachesOnlyWindowsOpenedAfterwards)
{
    // The main and watch windows are built under the "#" texts before the language switches to
    // "@".
    const auto main = loadMainWindow();
    const CrawlWatchWindow watch;
    useLanguage({u"@"_s, {}});
    const auto wizard = openWizard();
    // The wizard, built after the switch, shows "@" texts.
    EXPECT_EQ(wizard->windowTitle(), u"@390"_s);
    EXPECT_EQ(textOf(*wizard, u"chkFtpOn"_s), u"@401"_s);
    // Windows built before the switch keep their "#" texts.
    EXPECT_EQ(itemText(*main, "suiToolbar", "FILE"), u"#563"_s);
    EXPECT_EQ(textOf(*main, u"chkFtpOn"_s), u"#401"_s);
    EXPECT_EQ(watch.windowTitle(), u"#202"_s);
    EXPECT_EQ(textOf(watch, u"cmdPause"_s), u"#204"_s);
}

/// Under numbered and English texts, at the default size, every tab and sub-tab of the main window and the
/// wizard's pages show their captions whole and no control over another; the pictures stay for a look.
TEST_F(WindowTextsTest, ScreenshotsUnderNumberedAndEnglishTexts)
{
    // Uploads on, so that the FTP settings show.
    m_db.makePair(u"UPDATE Projects SET FtpSettings = 'FtpOn=1\tFtpXML=1\tHost=ftp.example.com';"_s);
    // The first pass uses the numbered texts from SetUp and the second uses English; every picture
    // name carries the language.
    for (const bool english : {false, true}) {
        if (english)
            useEnglish();
        const QString language = english ? u"en"_s : u"numbers"_s;
        const auto main = loadMainWindow();
        main->show();
        main->activate();
        // The main window must open at its default size of 793 by 637.
        EXPECT_EQ(main->size(), QSize(793, 637));
        for (const int tab : {0, 1, 2, 3, 4}) {
            main->showTab(MainTab(tab));
            // Tab 1 has the sub-tabs SSTab3 and tab 2 has SSTab2; every other tab is checked once.
            auto* subTabs = tab == 1   ? main->findChild<QTabWidget*>(u"SSTab3"_s)
                            : tab == 2 ? main->findChild<QTabWidget*>(u"SSTab2"_s)
                                       : nullptr;
            for (int sub = 0; sub < (subTabs ? subTabs->count() : 1); ++sub) {
                if (subTabs)
                    subTabs->setCurrentIndex(sub);
                QApplication::processEvents();
                LayoutCheck::expectFits(*main, u"texts-%1-main-tab%2-%3"_s.arg(language).arg(tab).arg(sub));
            }
        }
        // The automation panel is shown only for its own picture and is then hidden again.
        main->showAutomationPanel(true);
        QApplication::processEvents();
        LayoutCheck::expectFits(*main, u"texts-%1-main-automation"_s.arg(language));
        main->showAutomationPanel(false);

        // At the smallest size the window takes, the settings pages scroll; nothing is cut or overlaps.
        main->resize(main->minimumSize());
        for (const int tab : {0, 1, 2, 3, 4}) {
            main->showTab(MainTab(tab));
            // At the smallest size, only the sub-tabs of tab 1 are walked through.
            auto* subTabs = tab == 1 ? main->findChild<QTabWidget*>(u"SSTab3"_s) : nullptr;
            for (int sub = 0; sub < (subTabs ? subTabs->count() : 1); ++sub) {
                if (subTabs)
                    subTabs->setCurrentIndex(sub);
                QApplication::processEvents();
                // Scrolling is allowed here; any other layout problem is reported with its tab and
                // sub-tab.
                for (const QString& problem : LayoutCheck::problems(*main, LayoutCheck::Scrolling::Allowed))
                    ADD_FAILURE() << "smallest, tab " << tab << '-' << sub << ": " << qPrintable(problem);
            }
        }
        // The default size is restored before the wizard and the watch window are checked.
        main->resize(QSize(793, 637));

        const auto wizard = openWizard();
        wizard->show();
        // Starts the wizard from its first page for this pass.
        wizard->restart();
        // At most eight pages are visited; the loop stops as soon as the finish page has been
        // checked.
        for (int step = 0; step < 8; ++step) {
            const int page = wizard->currentId();
            // An address is filled in and its check skipped before the wizard leaves the address
            // page.
            if (page == NewSiteWizard::AddressPage) {
                wizard->findChild<QLineEdit*>(u"inURL"_s)->setText(u"http://www.example.com/"_s);
                wizard->findChild<QAbstractButton*>(u"chkSkipCheck"_s)->setChecked(true);
            }
            // Uploads are turned on so that the FTP page shows its settings in the picture.
            if (page == NewSiteWizard::FtpPage)
                wizard->findChild<QAbstractButton*>(u"chkFtpOn"_s)->setChecked(true);
            QApplication::processEvents();
            LayoutCheck::expectFits(*wizard, u"texts-%1-wizard-page%2"_s.arg(language).arg(page));
            if (page == NewSiteWizard::FinishPage)
                break;
            // The FTP page's own checks have their tests; here the pages after it are only looked at.
            if (page == NewSiteWizard::FtpPage)
                wizard->findChild<QAbstractButton*>(u"chkFtpOn"_s)->setChecked(false);
            wizard->next();
        }
        // Closes the wizard before the watch window is checked.
        wizard->reject();
        CrawlWatchWindow watch;
        watch.show();
        QApplication::processEvents();
        LayoutCheck::expectFits(watch, u"texts-%1-watch"_s.arg(language));
        // The watch window is also checked at its smallest size, where scrolling is allowed.
        watch.resize(watch.minimumSize());
        QApplication::processEvents();
        for (const QString& problem : LayoutCheck::problems(watch, LayoutCheck::Scrolling::Allowed))
            ADD_FAILURE() << "smallest watch window: " << qPrintable(problem);
        watch.allowUnload();
        // Closes the main window at the end of each pass; the English pass then builds a new one.
        main->close();
    }
}
