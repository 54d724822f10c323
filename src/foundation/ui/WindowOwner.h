#pragma once

class QWidget;

/// Which window owns a box, an input box or a notice. A window that may close and delete itself while
/// something it owns is still open (a notice, a progress window, the splash window, the crawler watch
/// window, any window deleted on close) never owns one: it would take the box with it. Boxes belong to the
/// main window, or to the modal window that asked when that one outlives them.
namespace WindowOwner {

/// The program's main window (not owned); nullptr before it exists or after it is gone.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

/// Marks a window that closes, hides or is deleted on its own, apart from what it shows.
void markSelfClosing(QWidget* window);

/// True for a marked window and for any window deleted when it closes.
bool closesItself(const QWidget* window);

/// The owner of a new notice: the main window; without one, nullptr (a top-level window of its own).
QWidget* forNotice();

/// The owner of a prompt's box: the active modal window when it does not close itself (the box's loop
/// runs inside that window's), else what a notice would get.
QWidget* forBox();

} // namespace WindowOwner
