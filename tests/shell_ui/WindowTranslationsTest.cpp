/*
 * Checks that the table installed by WindowTranslations gives each named control of each window
 * its numbered text. Under SyntheticLanguage every text reads "#" followed by its number, so an
 * expected "#752" names the text number a control receives. Windows not built here are imitated by
 * StandIn: a bare widget named like the real window, holding empty labels, check boxes and
 * buttons, which is then translated through FormTranslation as the real window is when it is
 * built. The fixture clears the procedures and misses around each test, and the tests finish by
 * requiring that no miss was recorded.
 */
#include "shell/ui/WindowTranslations.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "../foundation_ui/SyntheticLanguage.h"
#include "crawler/CrawlTestWorld.h"
#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/ProgressWindow.h"
#include "generators/ui/TemplateChooserDialog.h"
#include "publish/ui/UploadWindow.h"
#include "shell/ui/SplashWindow.h"
#include "support/ProcessStateReset.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString textOf(const QWidget& window, const char* name)
{
    const QObject* control = window.findChild<QObject*>(QLatin1String(name));
    // Labels and every kind of abstract button are read, so check boxes and push buttons are both
    // covered; any other or missing control is a failure and yields an empty string.
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    ADD_FAILURE() << "no control " << name;
    return {};
}

/// A window of the given name with the given controls, as a window under construction elsewhere has them.
struct StandIn
{
    const char* name;
    const char* labels;
    const char* checkBoxes;
    const char* buttons;
};

const StandIn kGenerateDialog{
    "frmGenerate",
    "Label1 Label2",
    "chkSitemap chkSitemapOpen chkSitemapFtp chkSitemapPing chkUrllist chkUrllistOpen "
    "chkUrllistFtp chkUrllistPing",
    "btnSitemapFile btnUrllistFile cmdGo cmdCancel"};
const StandIn kFtpTestWindow{"frmFtpTest", "lblStatus", "", "cmdAbort cmdKill cmdCloseTest"};
const StandIn kAboutBox{"frmAbout", "lblTitle lblVersion lblCopy lblDisclaimer", "", "cmdOK cmdSysInfo"};

/// Builds the stand-in and translates it while it is built, as the real window does.
std::unique_ptr<QWidget> build(const StandIn& standIn, const QString& name = QString())
{
    auto window = std::make_unique<QWidget>();
    // The optional name lets a test build the same controls under another window name.
    window->setObjectName(name.isEmpty() ? QLatin1String(standIn.name) : name);
    const auto names = [](const char* list) {
        // Skipping empty parts makes an empty list yield no controls, as for the FTP test window's
        // check boxes.
        return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
    };
    for (const QString& control : names(standIn.labels))
        (new QLabel(window.get()))->setObjectName(control);
    for (const QString& control : names(standIn.checkBoxes))
        (new QCheckBox(window.get()))->setObjectName(control);
    for (const QString& control : names(standIn.buttons))
        (new QPushButton(window.get()))->setObjectName(control);
    // Translated only after every control exists, so each name in the table can be found.
    FormTranslation::translate(*window);
    return window;
}

/// Every window library's procedures registered as the program does, under a language whose every text
/// is "#" and its number.
class WindowTranslationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before install, so the table holds only what install registers.
        FormTranslation::clearProcedures();
        FormTranslation::clearMisses();
        WindowTranslations::install();
    }

    void TearDown() override
    {
        FormTranslation::clearProcedures();
        FormTranslation::clearMisses();
    }

    ProcessStateReset reset;
    // Declared after reset, so it is built after the reset object and torn down before it.
    SyntheticLanguage language;
};

} // namespace

TEST_F(WindowTranslationsTest, WindowsBuiltElsewhereFromTheirTables)
{
    const auto generate = build(kGenerateDialog);

    struct Case
    {
        const char* control;
        const char* text;
    };

    // Some texts are shared: both labels get 752, both Open and both FTP boxes get 753 and 754,
    // and Cancel gets 76 as in the chooser below.
    const Case kGenerateTexts[] = {
        {"chkSitemap", "#751"},
        {"Label1", "#752"},
        {"chkSitemapOpen", "#753"},
        {"chkSitemapFtp", "#754"},
        {"chkSitemapPing", "#755"},
        {"chkUrllist", "#757"},
        {"Label2", "#752"},
        {"chkUrllistOpen", "#753"},
        {"chkUrllistFtp", "#754"},
        {"chkUrllistPing", "#758"},
        {"cmdGo", "#759"},
        {"cmdCancel", "#76"},
        {"btnUrllistFile", ""}, // "..." is the design's, no text sets it
    };
    for (const Case& c : kGenerateTexts) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(textOf(*generate, c.control), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(generate->windowTitle(), u"#760"_s);
    // Only the sitemap file button gets a tooltip (756); the URL list file button is given neither
    // a tooltip nor a text.
    EXPECT_EQ(generate->findChild<QWidget*>(u"btnSitemapFile"_s)->toolTip(), u"#756"_s);
    EXPECT_TRUE(generate->findChild<QWidget*>(u"btnUrllistFile"_s)->toolTip().isEmpty());

    const auto test = build(kFtpTestWindow);
    EXPECT_EQ(test->windowTitle(), u"#290"_s);
    EXPECT_EQ(textOf(*test, "cmdAbort"), u"#28"_s);
    EXPECT_EQ(textOf(*test, "cmdKill"), u"#31"_s);
    EXPECT_EQ(textOf(*test, "cmdCloseTest"), u"#26"_s);

    const auto about = build(kAboutBox);
    EXPECT_EQ(about->windowTitle(), u"#83"_s);
    EXPECT_EQ(textOf(*about, "cmdOK"), u"#75"_s);
    EXPECT_EQ(textOf(*about, "cmdSysInfo"), u"#79"_s);
    EXPECT_TRUE(FormTranslation::misses().isEmpty()) << FormTranslation::misses().join(u' ').toStdString();
}

TEST_F(WindowTranslationsTest, WindowsOfTheProgramTranslateThemselvesWhileTheyAreBuilt)
{
    const NoticeWindow notice;
    EXPECT_EQ(textOf(notice, "cmdOK"), u"#75"_s);

    const ProgressWindow progress;
    EXPECT_EQ(progress.windowTitle(), u"#380"_s);

    const UploadWindow upload(UploadJob{});
    EXPECT_EQ(upload.windowTitle(), u"#302"_s);
    EXPECT_EQ(textOf(upload, "cmdAbort"), u"#28"_s);
    EXPECT_EQ(textOf(upload, "cmdKill"), u"#31"_s);
    EXPECT_EQ(textOf(upload, "cmdCloseTest"), u"#26"_s);
    EXPECT_EQ(textOf(upload, "Label1"), u"#303"_s);
    EXPECT_EQ(textOf(upload, "Label2"), u"#304"_s);

    const TemplateChooserDialog chooser({});
    EXPECT_EQ(chooser.windowTitle(), u"#270"_s);
    EXPECT_EQ(textOf(chooser, "Label1"), u"#271"_s);
    EXPECT_EQ(textOf(chooser, "cmdOK"), u"#272"_s);
    EXPECT_EQ(textOf(chooser, "cmdCancel"), u"#76"_s);

    {
        // The crawl watch window is built inside a CrawlTestWorld, and the block ends both before
        // the splash is built.
        CrawlTestWorld world;
        const CrawlWatchWindow watch;
        EXPECT_EQ(watch.windowTitle(), u"#202"_s);
        EXPECT_EQ(textOf(watch, "Label1(0)"), u"#203"_s);
        EXPECT_EQ(textOf(watch, "cmdAbortReport"), u"#241"_s);
    }

    const SplashWindow splash; // its table is empty: it fills its labels itself
    // The splash joins texts 101 to 103 itself, so under this language its warning begins with
    // their three numbers.
    EXPECT_TRUE(textOf(splash, "lblWarning").startsWith(u"#101 #102 #103"_s));

    EXPECT_TRUE(FormTranslation::misses().isEmpty()) << FormTranslation::misses().join(u' ').toStdString();
}

TEST_F(WindowTranslationsTest, NameDifferingInCaseOnlyChangesNothing)
{
    // The table is looked up by exact name, so a name differing only in case gets no texts at all.
    const auto window = build(kGenerateDialog, u"frmgenerate"_s);
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_TRUE(textOf(*window, "Label1").isEmpty());
}

TEST_F(WindowTranslationsTest, WindowOpenedAfterALanguageChangeShowsTheNewLanguage)
{
    const auto before = build(kGenerateDialog);
    // Rewrites the language with "@" in place of "#"; only windows built afterwards pick it up.
    language.write(u"@"_s);
    const auto after = build(kGenerateDialog);
    EXPECT_EQ(textOf(*after, "Label1"), u"@752"_s);
    EXPECT_EQ(after->windowTitle(), u"@760"_s);
    // A window that is open keeps the texts it was given.
    EXPECT_EQ(textOf(*before, "Label1"), u"#752"_s);
}
