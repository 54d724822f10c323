/*
 * Tests window placement. clampedToScreen pulls stored rectangles back onto a screen, and save
 * writes each window's values under Windows/<name>/ in the settings file. restore applies size,
 * maximised state and position according to its three flags, and centres the window when stored
 * values are missing or unreadable. Each test that touches settings first creates a TestHome.
 */
#include "foundation/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/TestHome.h"

namespace {

QRect screenArea()
{
    // Windows are placed relative to the primary screen's available area, which need not start at
    // 0,0.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(WindowPlacement, BringsStoredRectanglesOntoTheScreen)
{
    struct Case
    {
        const char* what;
        QRect stored;
        QRect expected;
    };

    const QRect screen(0, 0, 800, 600);
    // Screen 800×600. A tenth of the width must show at the left: at -280 only 20 of 30 pixels
    // show, so x becomes 0, while at -250, 50 show and x stays. At the right, 13 pixels of 267
    // show, so the right edge is moved to 720, nine tenths of 800, giving x 453. At the bottom 40
    // of 200 is below a quarter, so the bottom edge is moved to 540, nine tenths of 600, giving y
    // 340. A rectangle larger than the screen shrinks to 720×540.
    const Case kCases[] = {
        {"on the screen", QRect(100, 50, 300, 200), QRect(100, 50, 300, 200)},
        {"nine tenths beyond the left edge", QRect(-280, 50, 300, 200), QRect(0, 50, 300, 200)},
        {"partly beyond the left edge", QRect(-250, 50, 300, 200), QRect(-250, 50, 300, 200)},
        {"showing less than a tenth at the right", QRect(787, 50, 267, 200), QRect(453, 50, 267, 200)},
        {"wider than nine tenths, at the right", QRect(790, 50, 760, 200), QRect(0, 50, 760, 200)},
        {"nine tenths beyond the top edge", QRect(100, -190, 300, 200), QRect(100, 0, 300, 200)},
        {"showing less than a quarter at the bottom", QRect(100, 560, 300, 200), QRect(100, 340, 300, 200)},
        {"larger than the screen", QRect(0, 0, 1000, 700), QRect(0, 0, 720, 540)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowPlacement::clampedToScreen(c.stored, screen), c.expected);
    }

    // A screen that does not start at 0,0 (a second monitor) moves the limits with it.
    EXPECT_EQ(WindowPlacement::clampedToScreen(QRect(1500, 50, 300, 200), QRect(800, 0, 800, 600)),
              QRect(1500, 50, 300, 200));
    // Limits follow the screen's origin: -900 lies left of 800, so x becomes 800.
    EXPECT_EQ(WindowPlacement::clampedToScreen(QRect(-900, 50, 300, 200), QRect(800, 0, 800, 600)),
              QRect(800, 50, 300, 200));
}

TEST(WindowPlacement, AMaximisedWindowSavesItsNormalPlaceAndComesBackThere)
{
    TestHome home;
    const QRect normal = QRect(screenArea().topLeft() + QPoint(40, 30), QSize(320, 240));
    {
        QWidget window;
        window.setObjectName(QStringLiteral("frmMain"));
        window.setGeometry(normal);
        window.show();
        window.setWindowState(Qt::WindowMaximized);
        // An empty name makes save use the object name, as the stored key "Windows/frmMain/State"
        // shows.
        WindowPlacement::save(&window, {});
    }
    const QSettings stored(WindowPlacement::settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Windows/frmMain/State")).toString(), QStringLiteral("2"));

    QWidget restored;
    restored.setObjectName(QStringLiteral("frmMain"));
    restored.resize(100, 100);
    // Flags after the name: size, maximised state, position. Here size and position come back but
    // not the maximised state.
    WindowPlacement::restore(&restored, {}, true, false, true);
    // The normal rectangle saved before maximising comes back, not the maximised one.
    EXPECT_EQ(restored.geometry(), normal);
    EXPECT_FALSE(restored.windowState() & Qt::WindowMaximized);

    QWidget maximised;
    // A window without an object name reads the values stored under the name given.
    WindowPlacement::restore(&maximised, QStringLiteral("frmMain"), false, true, false);
    EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
}

TEST(WindowPlacement, RestoresOnlyWhatItIsAskedFor)
{
    TestHome home;
    const QPoint origin = screenArea().topLeft();
    QWidget saved;
    saved.setGeometry(QRect(origin + QPoint(60, 70), QSize(300, 200)));
    WindowPlacement::save(&saved, QStringLiteral("frmCrawlerwatch"));

    QWidget positionOnly;
    positionOnly.setGeometry(QRect(origin, QSize(150, 120)));
    WindowPlacement::restore(&positionOnly, QStringLiteral("frmCrawlerwatch"), false, false, true);
    // Only the position is taken, and the window keeps its own 150×120.
    EXPECT_EQ(positionOnly.geometry(), QRect(origin + QPoint(60, 70), QSize(150, 120)));

    QWidget sizeOnly;
    sizeOnly.setGeometry(QRect(origin, QSize(150, 120)));
    WindowPlacement::restore(&sizeOnly, QStringLiteral("frmCrawlerwatch"), true, false, false);
    EXPECT_EQ(sizeOnly.geometry(), QRect(origin, QSize(300, 200)));
}

TEST(WindowPlacement, WithoutUsableStoredValuesTheWindowIsCentredWithItsOwnSize)
{
    TestHome home;
    {
        QSettings broken(WindowPlacement::settingsFile(), QSettings::IniFormat);
        // A non-numeric Left and no Height make the stored rectangle unusable.
        broken.setValue(QStringLiteral("Windows/frmBroken/Left"), QStringLiteral("left"));
        broken.setValue(QStringLiteral("Windows/frmBroken/Top"), QStringLiteral("12"));
        broken.setValue(QStringLiteral("Windows/frmBroken/Width"), QStringLiteral("500"));
    }
    const QRect screen = screenArea();
    for (const QString& name : {QStringLiteral("frmNeverSaved"), QStringLiteral("frmBroken")}) {
        SCOPED_TRACE(name.toStdString());
        QWidget window;
        window.setObjectName(name);
        window.resize(200, 100);
        WindowPlacement::restore(&window, {}, true, false, true);
        EXPECT_EQ(
            window.geometry(),
            QRect(
                screen.x() + (screen.width() - 200) / 2, screen.y() + (screen.height() - 100) / 2, 200, 100));
    }
}
