#pragma once
#include <QRect>
#include <QString>

class QWidget;

/// Saves and restores the state, position and size of a window, in device-independent pixels, in the
/// per-user file of window positions (section "Windows", one group per window name).

namespace WindowPlacement {

/// Stores the window's state (0 normal, 1 minimised, 2 maximised) and its normal position and size under
/// `name`, or under the window's objectName when `name` is empty.
void save(QWidget* window, const QString& name = {});

/// Brings the window back to the stored values, brought onto the screen first. Without a stored position
/// the window is centred with its current size.
void restore(QWidget* window, const QString& name, bool restoreSize, bool restoreState, bool restorePosition);

} // namespace WindowPlacement

namespace WindowPlacement {

/// A stored rectangle brought onto a screen: a window almost wholly beyond the left or top edge moves to
/// it; one showing less than a tenth of its width at the right or a quarter of its height at the bottom
/// moves back to end at nine tenths of the screen (not beyond the left or top edge); a width or height
/// larger than the screen becomes nine tenths of it.
QRect clampedToScreen(const QRect& stored, const QRect& screen);

/// Full path of the file that holds the window positions.
QString settingsFile();

} // namespace WindowPlacement
