#include "foundation/ui/WindowOwner.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kSelfClosing[] = "closesItself";

QPointer<QWidget>& mainWindowPointer()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void WindowOwner::setMainWindow(QWidget* window)
{
    mainWindowPointer() = window;
}

QWidget* WindowOwner::mainWindow()
{
    return mainWindowPointer().data();
}

void WindowOwner::markSelfClosing(QWidget* window)
{
    window->setProperty(kSelfClosing, true);
}

bool WindowOwner::closesItself(const QWidget* window)
{
    return window->testAttribute(Qt::WA_DeleteOnClose) || window->property(kSelfClosing).toBool();
}

QWidget* WindowOwner::forNotice()
{
    // Before the main window exists (or after it is gone) nothing is sure to outlive what it would own:
    // a top-level window without owner, deleted by whoever made it.
    return mainWindow();
}

QWidget* WindowOwner::forBox()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !closesItself(modal))
        return modal;
    return forNotice();
}
