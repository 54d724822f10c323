/*
 * Keeps window placement in an INI file under Windows/<name>/ with the keys State, Left, Top,
 * Width and Height, each written as decimal text. save records the normal-state geometry even
 * while the window is minimised or maximised. restore reads the values back and treats unreadable
 * ones as absent. It clamps a stored rectangle onto the screen that holds its centre, or centres a
 * window that has no stored position. It applies the stored state last, after the geometry.
 */
#include "foundation/ui/WindowPlacement.h"

#include <cmath>
#include <optional>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "foundation/AppPaths.h"

namespace {

// These are the numbers written to the State key; restore applies only the values 0 to 2.
enum StoredState
{
    kNormal = 0,
    kMinimised = 1,
    kMaximised = 2,
};

// With an empty name and the object name frmShortMsg, the Left key is Windows/frmShortMsg/Left.
QString windowKey(const QWidget* window, const QString& name, const char* value)
{
    const QString windowName = name.isEmpty() ? window->objectName() : name;
    return QStringLiteral("Windows/") + windowName + QLatin1Char('/') + QLatin1String(value);
}

/// A stored whole number; a missing or unreadable value counts as absent.
std::optional<int> storedNumber(const QSettings& settings, const QString& key)
{
    bool ok = false;
    // Trimming accepts " 120 " as 120, while text such as "abc" leaves ok false and counts as
    // absent.
    const int number = settings.value(key).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

int stateOf(const QWidget* window)
{
    const Qt::WindowStates state = window->windowState();
    if (state & Qt::WindowMinimized)
        return kMinimised;
    // Full screen is stored as maximised, so it comes back maximised.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return kMaximised;
    return kNormal;
}

void applyState(QWidget* window, int state)
{
    // Other state bits such as active are kept, and only the three size states are replaced.
    Qt::WindowStates flags =
        window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == kMinimised)
        flags |= Qt::WindowMinimized;
    else if (state == kMaximised)
        flags |= Qt::WindowMaximized;
    window->setWindowState(flags);
}

/// The geometry the window has, or will have again, in its normal state.
QRect normalGeometryOf(const QWidget* window)
{
    // While maximised, geometry() is the maximised rectangle, so normalGeometry gives the one the
    // window returns to whenever Qt knows it.
    if (stateOf(window) != kNormal && window->normalGeometry().isValid())
        return window->normalGeometry();
    return window->geometry();
}

QRect screenFor(const QRect& stored)
{
    // The screen the window was on, else the primary one.
    QScreen* screen = stored.isValid() ? QGuiApplication::screenAt(stored.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 1024 by 768 area at the origin is used.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

int whole(double value)
{
    // Rounds to the nearest whole number, with halves going to even under the default rounding
    // mode, so 2.5 gives 2.
    return int(std::nearbyint(value));
}

} // namespace

void WindowPlacement::save(QWidget* window, const QString& name)
{
    if (!window)
        return;
    QSettings settings(WindowPlacement::settingsFile(), QSettings::IniFormat);
    const QRect normal = normalGeometryOf(window);
    settings.setValue(windowKey(window, name, "State"), QString::number(stateOf(window)));
    settings.setValue(windowKey(window, name, "Left"), QString::number(normal.x()));
    settings.setValue(windowKey(window, name, "Top"), QString::number(normal.y()));
    settings.setValue(windowKey(window, name, "Width"), QString::number(normal.width()));
    settings.setValue(windowKey(window, name, "Height"), QString::number(normal.height()));
}

void WindowPlacement::restore(
    QWidget* window, const QString& name, bool restoreSize, bool restoreState, bool restorePosition)
{
    if (!window)
        return;
    const QSettings settings(WindowPlacement::settingsFile(), QSettings::IniFormat);
    const std::optional<int> left = storedNumber(settings, windowKey(window, name, "Left"));
    const std::optional<int> top = storedNumber(settings, windowKey(window, name, "Top"));
    const std::optional<int> width = storedNumber(settings, windowKey(window, name, "Width"));
    const std::optional<int> height = storedNumber(settings, windowKey(window, name, "Height"));
    const std::optional<int> state = storedNumber(settings, windowKey(window, name, "State"));

    // This size is kept when restoreSize is false, and it replaces any stored size that is not
    // positive.
    const QRect current = normalGeometryOf(window);
    QRect target;
    if (left && top) {
        // A width or height that is not positive cannot be shown: the current one stands in for it.
        const int w = width && *width > 0 ? *width : current.width();
        const int h = height && *height > 0 ? *height : current.height();
        const QRect stored(*left, *top, w, h);
        target = WindowPlacement::clampedToScreen(stored, screenFor(stored));
    } else if (window->isWindow()) {
        // An invalid rectangle makes screenFor pick the primary screen.
        const QRect screen = screenFor(QRect());
        target = QRect(screen.x() + (screen.width() - current.width()) / 2,
                       screen.y() + (screen.height() - current.height()) / 2,
                       current.width(),
                       current.height());
    } else {
        // A child widget without a stored position moves to its parent's top left corner.
        target = QRect(0, 0, current.width(), current.height());
    }

    // Restoring the position without the size places the current size at the target spot, while
    // restoring the size alone keeps the current position.
    if (restorePosition)
        window->setGeometry(QRect(target.topLeft(), restoreSize ? target.size() : current.size()));
    else if (restoreSize)
        window->resize(target.size());

    // The state is set after the geometry, so the rectangle set above is the one a maximised
    // window returns to.
    if (restoreState && state && *state >= kNormal && *state <= kMaximised)
        applyState(window, *state);
}

namespace WindowPlacement {

QRect clampedToScreen(const QRect& stored, const QRect& screen)
{
    // Worked out relative to the screen's top left corner, each step on what the steps before left.
    const double screenWidth = screen.width();
    const double screenHeight = screen.height();
    double left = stored.x() - screen.x();
    double top = stored.y() - screen.y();
    double width = stored.width();
    double height = stored.height();

    // With a width of 800, a left of -750 is below -720 and becomes 0, while -700 stays.
    if (left < -0.9 * width)
        left = 0;
    // On a 1920-wide screen with a width of 800 and left 1850, 80 is more than 70, so left becomes
    // 1728 - 800 = 928.
    if (0.1 * width > screenWidth - left)
        left = std::max(0.9 * screenWidth - width, 0.0);
    if (top < -0.9 * height)
        top = 0;
    // On a 1040-high screen with a height of 600 and top 900, 150 is more than 140, so top becomes
    // 936 - 600 = 336.
    if (0.25 * height > screenHeight - top)
        top = std::max(0.9 * screenHeight - height, 0.0);
    // The position steps above used the unclamped size, and a width of 2000 on a 1920 screen
    // becomes 1728.
    if (width > screenWidth)
        width = 0.9 * screenWidth;
    if (height > screenHeight)
        height = 0.9 * screenHeight;

    // Adds the screen origin back to return to desktop coordinates.
    return QRect(screen.x() + whole(left), screen.y() + whole(top), whole(width), whole(height));
}

QString settingsFile()
{
    return AppPaths::configDir() + QStringLiteral("/WindowPositions.ini");
}

} // namespace WindowPlacement
