/*
 * Tests the splash window's pure helpers (the bouncing progress bar, the version line and the
 * centring) with tables of cases, then the built window's layout and timer, and how the startup
 * sequence opens, updates and closes it. The test holds no pointer to the window that the startup
 * sequence opens, so it finds the window among the top-level widgets by its object name. tickOnce
 * shortens the timer's first interval so that the bar's first step can be checked without the
 * five-second wait. Each test that builds the window resets the process state.
 */
#include "shell/ui/SplashWindow.h"

#include <iostream>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/Translator.h"
#include "shell/StartupSequence.h"
#include "support/ProcessStateReset.h"

using namespace Qt::Literals::StringLiterals;

namespace {

template <typename T> T* control(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    // Records a failure naming the control when no child of that type and name exists; the null
    // pointer is still returned.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QWidget* openSplash()
{
    // Only top-level widgets are searched, because the splash opens as a window of its own.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"frmSplash"_s)
            return window;
    }
    return nullptr;
}

/// Lets the splash timer's first tick come at once instead of after five seconds.
void tickOnce(QWidget& splash)
{
    auto* timer = control<QTimer>(splash, "tiStatus");
    // The spy is attached before the interval changes, so a timeout that comes at once is still
    // counted; the wait gives up after ten seconds.
    QSignalSpy ticks(timer, &QTimer::timeout);
    timer->setInterval(1);
    ASSERT_TRUE(ticks.wait(10000));
}

} // namespace

TEST(SplashWindow, BarBouncesBetweenTwoAndNinetyNine)
{
    // Up by 5 from 15 to 95, 99, down by 2 to 3, 2, up by 2 to 98, 99, and down again.
    QList<int> expected;
    // From 15 in steps of 5 the expected values reach 95 in seventeen ticks; the next step would
    // pass 99, so 99 is the eighteenth value.
    for (int value = 15; value <= 95; value += 5)
        expected << value;
    expected << 99;
    // After the top the bar falls by 2 from 97 down to 3, then stops at 2 as its floor.
    for (int value = 97; value >= 3; value -= 2)
        expected << value;
    expected << 2;
    // Rising again by 2 from 4 reaches 98, then 99, and the fall starts over at 97.
    for (int value = 4; value <= 98; value += 2)
        expected << value;
    expected << 99 << 97 << 95;

    QList<int> shown;
    SplashBar bar;
    // Starts from a default SplashBar, so the first value checked, 15, is what nextBar makes of
    // the default.
    while (shown.size() < expected.size()) {
        bar = SplashWindow::nextBar(bar);
        shown << bar.value;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.mid(0, 18).last(), 99); // the first eighteen ticks end at 99
}

TEST(SplashWindow, VersionLineWritesTheDateWithTheLocalesSeparator)
{
    struct Case
    {
        QLocale locale;
        const char* line;
    };

    // The date 5 March is written day first with two digits each, so a swapped day and month would
    // show; the three locales differ only in the separator.
    const Case kCases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "v1.05 rev. 42 / 05.03.2009"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "v1.05 rev. 42 / 05/03/2009"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "v1.05 rev. 42 / 05-03-2009"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplashWindow::versionLine(u"v1.05 rev. 42"_s, QDate(2009, 3, 5), c.locale),
                  QString::fromUtf8(c.line));
    }
}

TEST(SplashWindow, CentresOnTheScreenKeepingNegativePositions)
{
    struct Case
    {
        QRect screen;
        QSize window;
        QPoint topLeft;
    };

    // For example, (1920 - 500) / 2 = 710 and (1080 - 320) / 2 = 380; on the second screen the
    // left edge adds its offset: 1920 + (1280 - 500) / 2 = 2310.
    const Case kCases[] = {
        {{0, 0, 1920, 1080}, {500, 320}, {710, 380}},
        {{0, 0, 1025, 769}, {500, 320}, {262, 224}},      // odd differences are halved downwards
        {{0, 0, 400, 300}, {501, 320}, {-50, -10}},       // larger than the screen: negative, and kept
        {{1920, 0, 1280, 1024}, {500, 320}, {2310, 352}}, // a second screen to the right
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.window.width());
        EXPECT_EQ(SplashWindow::centredPosition(c.screen, c.window), c.topLeft);
    }
}

TEST(SplashWindow, LoadsFramelessAndSizedToItsPictureWithTheBarHidden)
{
    ProcessStateReset reset;
    AppInfo::initVersion();
    SplashWindow splash;

    EXPECT_EQ(splash.objectName(), u"frmSplash"_s);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QPixmap picture = control<QLabel>(splash, "imSplash")->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(splash.size(), picture.size());
    EXPECT_EQ(splash.minimumSize(), splash.maximumSize());
    // Compared with the helper's own result for the primary screen, so the check holds on any
    // screen size.
    EXPECT_EQ(splash.pos(),
              SplashWindow::centredPosition(QGuiApplication::primaryScreen()->geometry(), splash.size()));

    // For a picture 500 pixels wide, left is 20 and the width is 460.
    const int left = qRound(0.04 * splash.width());
    const int wide = qRound(0.92 * splash.width());
    for (const char* name : {"lblNotice", "lblInfo", "pbStatus", "lblWarning"}) {
        SCOPED_TRACE(name);
        const QRect place = control<QWidget>(splash, name)->geometry();
        EXPECT_EQ(place.left(), left);
        EXPECT_EQ(place.width(), wide);
    }
    const auto* version = control<QLabel>(splash, "lblVersion");
    EXPECT_EQ(version->x(), left);
    EXPECT_LT(version->width(), wide); // sized to its text
    EXPECT_TRUE(version->text().startsWith(AppInfo::version() + u" / "_s)) << version->text().toStdString();

    const auto* warning = control<QLabel>(splash, "lblWarning");
    EXPECT_EQ(warning->text(),
              Translator::text(101) + u' ' + Translator::text(102) + u' ' + Translator::text(103));
    // Guards against the equality above passing only because every text was empty.
    EXPECT_FALSE(Translator::text(101).isEmpty());
    EXPECT_EQ(warning->font().pointSizeF(), 7.0);
    EXPECT_TRUE(control<QLabel>(splash, "lblInfo")->text().isEmpty());

    const auto* bar = control<QProgressBar>(splash, "pbStatus");
    const auto* timer = control<QTimer>(splash, "tiStatus");
    splash.show();
    // Lets the work done on showing run before the bar and timer are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);

    // The first tick shows the bar at 15 and makes the following ticks come every 500
    // milliseconds.
    tickOnce(splash);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 15);
    EXPECT_EQ(timer->interval(), 500);
}

TEST(SplashWindow, StartUpShowsItWritesItsStatusAndClosesIt)
{
    ProcessStateReset reset;
    SplashWindow::setStatus(nullptr, u"nowhere"_s); // no window: nothing happens

    QStringList lines;
    bool shownDuringCheck = false;
    QString statusDuringCheck;
    {
        StartupSteps steps;
        steps.log = [&lines](const QString& line) { lines << line; };
        SplashWindow::attachTo(steps);
        steps.splashStatus(u"before the window"_s); // ignored: no splash yet
        steps.updateCheck = [] { return true; };
        // The status is read back from lblInfo while the check is still running, because the
        // window is closed again by the time the run returns.
        steps.checkDatabase = [&](const DbCheckHooks& hooks) {
            QWidget* splash = openSplash();
            shownDuringCheck = splash && splash->isVisible();
            hooks.showStatus(Translator::text(123));
            if (splash)
                statusDuringCheck = control<QLabel>(*splash, "lblInfo")->text();
            return true;
        };
        steps.regenerate = [] {};
        steps.openDatabases = [] {};
        EXPECT_TRUE(StartupSequence::run(steps));
        EXPECT_EQ(openSplash(), nullptr);
        steps.splashStatus(u"after the window"_s); // ignored: closed
    }
    EXPECT_TRUE(shownDuringCheck);
    EXPECT_EQ(statusDuringCheck, Translator::text(123));
    EXPECT_FALSE(statusDuringCheck.isEmpty());
    // A successful run logs "Done." as its last line.
    EXPECT_EQ(lines.last(), u"Done."_s);
}

TEST(SplashWindow, StaysOpenAfterAFailedStartUntilTheStepsGo)
{
    ProcessStateReset reset;
    {
        StartupSteps steps;
        steps.log = [](const QString&) {};
        SplashWindow::attachTo(steps);
        steps.updateCheck = [] { return false; };
        EXPECT_FALSE(StartupSequence::run(steps));
        EXPECT_NE(openSplash(), nullptr);
    }
    // Only the end of the steps' scope closes the window that the failed run left open.
    EXPECT_EQ(openSplash(), nullptr);
}

/// The splash window as the user sees it after five seconds of a database upgrade, saved to the temporary
/// folder for a look.
TEST(SplashWindowScreenshot, ShowsPictureVersionStatusBarAndWarning)
{
    ProcessStateReset reset;
    AppInfo::initVersion();
    SplashWindow splash;
    splash.show();
    // A status and one tick are set so that the picture shows the text and the visible bar.
    SplashWindow::setStatus(&splash, Translator::text(123));
    tickOnce(splash);
    QCoreApplication::processEvents();

    // The picture is for the status and the warning of a long start.
    EXPECT_EQ(control<QLabel>(splash, "lblInfo")->text(), Translator::text(123));
    EXPECT_TRUE(control<QLabel>(splash, "lblWarning")->isVisible());
    EXPECT_FALSE(control<QLabel>(splash, "lblVersion")->text().isEmpty());
    const QString file = QDir::temp().filePath(u"Quarrimondel_Splash.png"_s);
    ASSERT_TRUE(splash.grab().save(file));
    std::cout << "Splash window picture: " << file.toStdString() << std::endl;
}
