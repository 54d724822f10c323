#include "foundation/ui/WindowOwner.h"

#include <QApplication>
#include <QDialog>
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

/// The window behind `window`: its parent's window, or nullptr for a top-level one.
QWidget* behind(const QWidget* window)
{
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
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
    if (QWidget* main = mainWindow())
        return main;
    // A dialog may close and be deleted long before the notice, and so may a self-closing window.
    QWidget* owner = QApplication::activeWindow();
    while (owner && (qobject_cast<QDialog*>(owner) || closesItself(owner)))
        owner = behind(owner);
    return owner;
}

QWidget* WindowOwner::forBox()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !closesItself(modal))
        return modal;
    return forNotice();
}
