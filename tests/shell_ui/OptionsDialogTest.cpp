/*
 * Tests the options dialog in a test world with an English language file. Each test builds a
 * dialog from the world's languages, edits controls found by object name and presses cmdOK or
 * cmdCancel, then checks Settings::current() and, where it matters, the settings file, the
 * translator and the notice window shown after saving. Numbers are parsed in the default locale
 * and clamped to each field's range on save; cancelling or pressing Esc leaves memory and file as
 * they were.
 */
#include "shell/ui/OptionsDialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "ShellWindowsWorld.h"
#include "foundation/Settings.h"
#include "foundation/ui/NoticeWindow.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing control records a failure naming it and returns null.
template <typename T> T* control(const QWidget& window, const QString& name)
{
    auto* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << qPrintable(name);
    return found;
}

void click(const QWidget& window, const QString& button)
{
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
}

// Gives empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The notice is found among top-level widgets because the dialog does not hand it out; hidden
// notices are skipped, so a closed earlier notice is not found again.
NoticeWindow* openNotice()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* notice = qobject_cast<NoticeWindow*>(window); notice && notice->isVisible())
            return notice;
    }
    return nullptr;
}

class OptionsDialogTest : public testing::Test
{
protected:
    OptionsDialogTest() { m_world.copyEnglish(); }

    ShellWindowsWorld m_world;
};

} // namespace

// Worked ranges: crawlers 1 to 15, timeout 10 to 120, wait 0 to 30, split kilobytes 10 to 9999,
// split URL count 100 to 49999, page size up to 10000, refresh 2 to 90, URL count up to 100000.
// Halves round to even (2.5 gives 2, 3.5 gives 4). Commas are group separators in English, so
// "2,5" gives 25 and "1,000" gives 1000, clamped to 30; German reads "2,5" as 2.5 and "2.500" as
// 2500. Unreadable or too large input counts as 0 before clamping: "abc" gives 1, and an overlong
// split count gives 100.
TEST_F(OptionsDialogTest, NumbersAreReadAndLimitedWhenSaved)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);

    struct Case
    {
        const char* box;
        const char* typed;
        QLocale locale;
        // Captureless lambdas convert to this plain function pointer, which lets one case table
        // hold getters for different fields.
        double (*stored)();
        double expected;
    };

    const auto crawlers = [] { return double(Settings::current().NumberCrawlers); };
    const auto timeout = [] { return double(Settings::current().TimeoutSec); };
    const auto wait = [] { return Settings::current().AverageWait; };
    const auto splitKByte = [] { return double(Settings::current().SplitKByte); };
    const auto splitUrls = [] { return double(Settings::current().SplitUrlCount); };
    const auto pageSize = [] { return double(Settings::current().MaxPageSizeKB); };
    const auto refresh = [] { return double(Settings::current().CrawlerWatchRefresh); };
    const auto urlCount = [] { return double(Settings::current().UrlShowCount); };
    const Case kCases[] = {
        {"txtCrawlers", "0", english, crawlers, 1},
        {"txtCrawlers", "16", english, crawlers, 15},
        {"txtCrawlers", "2.5", english, crawlers, 2},
        {"txtCrawlers", "3.5", english, crawlers, 4},
        {"txtCrawlers", "abc", english, crawlers, 1},
        {"txtTimeout", "5", english, timeout, 10},
        {"txtTimeout", "500", english, timeout, 120},
        {"txtWaitTime", "45", english, wait, 30},
        {"txtWaitTime", "-1", english, wait, 0},
        {"txtWaitTime", "2.5", english, wait, 2.5},
        {"txtWaitTime", "2,5", german, wait, 2.5},
        {"txtWaitTime", "2,5", english, wait, 25},
        {"txtWaitTime", "1,000", english, wait, 30},
        {"txtCrawlers", "1,2", english, crawlers, 12},
        {"txtSplitKByte", "5", english, splitKByte, 10},
        {"txtSplitKByte", "12000", english, splitKByte, 9999},
        {"txtSplitUrlCount", "50000", english, splitUrls, 49999},
        {"txtSplitUrlCount", "99", english, splitUrls, 100},
        {"txtSplitUrlCount", "1,0,00", english, splitUrls, 1000},
        {"txtSplitUrlCount", "2.500", german, splitUrls, 2500},
        {"txtSplitUrlCount", "99999999999", english, splitUrls, 100},
        {"txtMaxPageSizeKb", "20000", english, pageSize, 10000},
        {"txtCrawlerRefresh", "1", english, refresh, 2},
        {"txtCrawlerRefresh", "100", english, refresh, 90},
        {"txtUrlCount", "200000", english, urlCount, 100000},
        {"txtUrlCount", "", english, urlCount, 0},
        {"txtUrlCount", "99999999999", english, urlCount, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.box) + " \"" + c.typed + "\" " + c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        OptionsDialog dialog(m_world.languages());
        control<QLineEdit>(dialog, QString::fromLatin1(c.box))->setText(QString::fromUtf8(c.typed));
        click(dialog, u"cmdOK"_s);
        EXPECT_DOUBLE_EQ(c.stored(), c.expected);
        // Saved to the file as stored.
        Settings::read();
        EXPECT_DOUBLE_EQ(c.stored(), c.expected);
    }
}

// The language box lists "code name" entries; choosing DE stores the code in memory and file,
// switches the translator, and shows the notice from the DE file's texts 354 and 355 while the
// dialog closes.
TEST_F(OptionsDialogTest, ChosenLanguageIsStoredAndTheNoticeComesInIt)
{
    m_world.writeLanguage(u"DE"_s,
                          u"Deutsch"_s,
                          {{354, u"Optionen gespeichert"_s}, {355, u"Die Optionen wurden gespeichert."_s}});
    OptionsDialog dialog(m_world.languages());
    auto* languages = control<QComboBox>(dialog, u"cboLanguage"_s);
    ASSERT_EQ(languages->count(), 2);
    EXPECT_EQ(languages->currentText(), u"EN English"_s);
    languages->setCurrentIndex(languages->findText(u"DE Deutsch"_s));

    click(dialog, u"cmdOK"_s);

    EXPECT_EQ(Settings::current().LanguageCode, u"DE"_s);
    EXPECT_EQ(Settings::readKey(u"Settings"_s, u"LanguageCode"_s, {}), u"DE"_s);
    EXPECT_EQ(Translator::current().languageCode(), u"DE"_s);
    NoticeWindow* notice = openNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(control<QLabel>(*notice, u"lblInfo"_s)->text(), u"Die Optionen wurden gespeichert."_s);
    EXPECT_TRUE(notice->windowTitle().startsWith(u"Optionen gespeichert"_s))
        << qPrintable(notice->windowTitle());
    EXPECT_FALSE(dialog.isVisible());
}

// With 6 crawlers set, typing 6 gives a notice without text 6475 and typing 3 gives one that
// contains it; each notice is closed so the next round finds the new one.
TEST_F(OptionsDialogTest, TheNoticeSaysWhenANewNumberOfCrawlersTakesEffect)
{
    Settings::current().NumberCrawlers = 6;
    for (const char* typed : {"6", "3"}) {
        SCOPED_TRACE(typed);
        OptionsDialog dialog(m_world.languages());
        control<QLineEdit>(dialog, u"txtCrawlers"_s)->setText(QString::fromLatin1(typed));
        click(dialog, u"cmdOK"_s);
        NoticeWindow* notice = openNotice();
        ASSERT_NE(notice, nullptr);
        const QString text = control<QLabel>(*notice, u"lblInfo"_s)->text();
        EXPECT_EQ(text.contains(Translator::text(6475)), QLatin1String(typed) == "3"_L1) << qPrintable(text);
        notice->close();
    }
}

// The recent user agents sit at indices 1 to 10. Saving a listed agent leaves the list order
// alone; a new one goes first and pushes the tenth entry out, keeping ten entries.
TEST_F(OptionsDialogTest, TypedUserAgentJoinsTheRecentList)
{
    struct Case
    {
        const char* typed;
        QStringList recent;
    };

    QStringList before;
    for (int n = 1; n <= 10; ++n)
        before << u"Agent %1"_s.arg(n);
    const Case kCases[] = {
        {"Agent 5", before},
        {"My crawler/1.0", QStringList{u"My crawler/1.0"_s} + before.mid(0, 9)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        for (int n = 1; n <= 10; ++n)
            Settings::current().UserAgentLast[size_t(n)] = before[n - 1];
        Settings::current().UserAgent = before[0];
        OptionsDialog dialog(m_world.languages());
        auto* agents = control<QComboBox>(dialog, u"cboUserAgent"_s);
        EXPECT_EQ(agents->count(), 10);
        agents->setEditText(QString::fromUtf8(c.typed));
        click(dialog, u"cmdOK"_s);

        EXPECT_EQ(Settings::current().UserAgent, QString::fromUtf8(c.typed));
        QStringList recent;
        for (int n = 1; n <= 10; ++n)
            recent << Settings::current().UserAgentLast[size_t(n)];
        EXPECT_EQ(recent, c.recent);
    }
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    // Saving first gives a file whose bytes can be compared after the cancel.
    ASSERT_TRUE(Settings::save());
    const QByteArray saved = fileBytes(Settings::filePath());
    const Settings before = Settings::current();
    m_world.writeLanguage(u"DE"_s, u"Deutsch"_s, {});

    OptionsDialog dialog(m_world.languages());
    dialog.show();
    control<QLineEdit>(dialog, u"txtCrawlers"_s)->setText(u"12"_s);
    control<QCheckBox>(dialog, u"chkProxy"_s)->setChecked(true);
    control<QLineEdit>(dialog, u"txtProxyServer"_s)->setText(u"proxy.test:8080"_s);
    auto* languages = control<QComboBox>(dialog, u"cboLanguage"_s);
    languages->setCurrentIndex(languages->findText(u"DE Deutsch"_s));
    click(dialog, u"cmdCancel"_s);

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(fileBytes(Settings::filePath()), saved);
    EXPECT_EQ(Settings::current().NumberCrawlers, before.NumberCrawlers);
    EXPECT_EQ(Settings::current().ProxyOn, before.ProxyOn);
    EXPECT_EQ(Settings::current().LanguageCode, before.LanguageCode);
    EXPECT_EQ(Translator::current().languageCode(), u"EN"_s);
}

// With the proxy box unticked the proxy frame is hidden, yet server, user, password and bypass
// texts typed into it are still saved.
TEST_F(OptionsDialogTest, UntickedProxyHidesItsFrameAndStillSavesItsTexts)
{
    Settings::current().ProxyOn = true;
    OptionsDialog dialog(m_world.languages());
    dialog.show();
    auto* frame = control<QGroupBox>(dialog, u"fraProxy"_s);
    EXPECT_FALSE(frame->isHidden());
    EXPECT_EQ(control<QLineEdit>(dialog, u"txtProxyLoginPass"_s)->echoMode(), QLineEdit::Password);

    control<QCheckBox>(dialog, u"chkProxy"_s)->setChecked(false);
    EXPECT_TRUE(frame->isHidden());
    control<QLineEdit>(dialog, u"txtProxyServer"_s)->setText(u"proxy.test:3128"_s);
    control<QLineEdit>(dialog, u"txtProxyLoginUser"_s)->setText(u"walker"_s);
    control<QLineEdit>(dialog, u"txtProxyLoginPass"_s)->setText(u"s3cret"_s);
    control<QLineEdit>(dialog, u"txtProxyBypass"_s)->setText(u"<local>"_s);
    click(dialog, u"cmdOK"_s);

    const Settings& settings = Settings::current();
    EXPECT_FALSE(settings.ProxyOn);
    EXPECT_EQ(settings.ProxyServer, u"proxy.test:3128"_s);
    EXPECT_EQ(settings.ProxyUsername, u"walker"_s);
    EXPECT_EQ(settings.ProxyPassword, u"s3cret"_s);
    EXPECT_EQ(settings.ProxyBypass, u"<local>"_s);
}

// Under the German locale 2.5 shows as "2,5" and is read back unchanged; a pattern mode of 7 and
// language XX match no entry, so both lists show no selection, and OK keeps the stored values.
TEST_F(OptionsDialogTest, FractionalWaitAndUnselectedListsSurviveAnUnrelatedOk)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Settings::current().AverageWait = 2.5;
    Settings::current().PatternMatchMode = 7;
    Settings::current().LanguageCode = u"XX"_s;
    OptionsDialog dialog(m_world.languages());
    EXPECT_EQ(control<QLineEdit>(dialog, u"txtWaitTime"_s)->text(), u"2,5"_s);
    EXPECT_EQ(control<QComboBox>(dialog, u"cboPatternUrl"_s)->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(dialog, u"cboLanguage"_s)->currentIndex(), -1);
    click(dialog, u"cmdOK"_s);

    EXPECT_DOUBLE_EQ(Settings::current().AverageWait, 2.5);
    EXPECT_EQ(Settings::current().PatternMatchMode, 7);
    EXPECT_EQ(Settings::current().LanguageCode, u"XX"_s);
}

// Return in a text box, Return on OK and Enter on Cancel neither save nor close; Esc cancels, so
// no settings file is written and 9 is not stored.
TEST_F(OptionsDialogTest, EnterNeitherConfirmsNorClosesAndEscCancels)
{
    OptionsDialog dialog(m_world.languages());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* crawlers = control<QLineEdit>(dialog, u"txtCrawlers"_s);
    crawlers->setText(u"9"_s);
    QTest::keyClick(crawlers, Qt::Key_Return);
    QTest::keyClick(control<QPushButton>(dialog, u"cmdOK"_s), Qt::Key_Return);
    QTest::keyClick(control<QPushButton>(dialog, u"cmdCancel"_s), Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(crawlers->text(), u"9"_s);

    QTest::keyClick(crawlers, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(Settings::filePath()));
    EXPECT_NE(Settings::current().NumberCrawlers, 9);
}

// The UpDown2 arrows move the timeout text by 5 and stop at 120: 60 becomes 65, 118 becomes 120,
// and one step down gives 115. showOptions returns the same open dialog on a second call and marks
// it to be deleted when closed.
TEST_F(OptionsDialogTest, ArrowsStepWithinTheRangeAndOneDialogIsOpen)
{
    OptionsDialog dialog(m_world.languages());
    auto* timeout = control<QAbstractSpinBox>(dialog, u"UpDown2"_s);
    auto* text = control<QLineEdit>(dialog, u"txtTimeout"_s);
    text->setText(u"60"_s);
    timeout->stepUp();
    EXPECT_EQ(text->text(), u"65"_s);
    text->setText(u"118"_s);
    timeout->stepUp();
    EXPECT_EQ(text->text(), u"120"_s);
    timeout->stepDown();
    EXPECT_EQ(text->text(), u"115"_s);

    OptionsDialog* first = OptionsDialog::showOptions();
    OptionsDialog* second = OptionsDialog::showOptions();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
}
