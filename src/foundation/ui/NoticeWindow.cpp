/*
 * A non-modal notice that shows a message, a bar of seconds left and an OK button, and closes and
 * deletes itself when its time runs out. showNotice builds it, sets its caption, message and
 * seconds, centres it on the active window or the primary screen, moves it below other visible
 * notices and shows it. A one-second timer, the first show and setWaitSeconds all call
 * countdownStep. countdownStep counts from the creation time m_dtShown rather than counting ticks,
 * so a late tick does not lengthen the wait.
 */
#include "foundation/ui/NoticeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/WindowOwner.h"

namespace {

constexpr int kTickMs = 1000;
constexpr int kStackGap = 8;

void centreOn(QWidget* window, const QWidget* owner)
{
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no owner and no screen the area stays invalid and the window keeps its place.
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

/// Moves the notice down below every other open notice that it would cover.
void stackBelowOthers(NoticeWindow* window)
{
    bool moved = true;
    // Moving below one notice can bring it onto another that was already checked, so the scan
    // repeats until a full pass moves nothing; only the vertical position changes.
    while (moved) {
        moved = false;
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other == window || !qobject_cast<NoticeWindow*>(other) || !other->isVisible())
                continue;
            if (other->frameGeometry().intersects(window->frameGeometry())) {
                window->move(window->x(), other->frameGeometry().bottom() + kStackGap);
                moved = true;
            }
        }
    }
}

} // namespace

NoticeWindow::NoticeWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_lblInfo(new QLabel(this))
    , m_pbWait(new QProgressBar(this))
    , m_cmdOK(new QPushButton(this))
    , m_tiWait(new QTimer(this))
{
    // Must come before translate at the end of the constructor, which picks the window's text
    // procedure by this name; that procedure replaces the "&OK" set below.
    setObjectName(QLatin1String(kObjectName));
    setAttribute(Qt::WA_DeleteOnClose);
    // An open notice does not keep the program running once its main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);

    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setTextFormat(Qt::PlainText);
    m_lblInfo->setAlignment(Qt::AlignCenter);
    m_lblInfo->setWordWrap(true);
    m_lblInfo->setFixedWidth(297);
    m_lblInfo->setMinimumHeight(73);
    QFont font = m_lblInfo->font();
    font.setPointSizeF(9.75);
    m_lblInfo->setFont(font);

    // The seconds left stand on a bar of their own, apart from the caption and the message.
    m_pbWait->setObjectName(QStringLiteral("pbWait"));
    m_pbWait->setFormat(QStringLiteral("%v"));
    m_pbWait->setFixedWidth(297);

    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setText(QStringLiteral("&OK"));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblInfo);
    layout->addWidget(m_pbWait);
    layout->addWidget(m_cmdOK, 0, Qt::AlignHCenter);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FormTranslation::translate(*this);

    m_tiWait->setObjectName(QStringLiteral("tiWait"));
    m_tiWait->setInterval(kTickMs);
    connect(m_tiWait, &QTimer::timeout, this, &NoticeWindow::countdownStep);
    // The start time is taken before the first step so that elapsed starts at 0.
    m_dtShown = Clock::now();
    m_tiWait->start();
    countdownStep();
}

void NoticeWindow::setFormCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void NoticeWindow::setWaitSeconds(int seconds)
{
    m_waitSeconds = seconds;
    countdownStep();
}

void NoticeWindow::setMessage(const QString& text)
{
    m_lblInfo->setText(text);
}

void NoticeWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    // Refreshes the bar once, at the moment the window first appears.
    countdownStep();
}

void NoticeWindow::countdownStep()
{
    // Whole seconds that began between creation and now, as a clock with a seconds hand counts them.
    const qint64 elapsed = Clock::now().toSecsSinceEpoch() - m_dtShown.toSecsSinceEpoch();
    const qint64 remaining = m_waitSeconds - elapsed;
    m_pbWait->setRange(0, qMax(0, m_waitSeconds));
    m_pbWait->setValue(int(qBound(qint64(0), remaining, qint64(qMax(0, m_waitSeconds)))));
    // Closes only below 0: with 5 seconds, created at 12:00:00.9, the bar reads 4 at 12:00:01.1
    // and 0 at 12:00:05, and the window closes at 12:00:06, after the bar has shown 0 for a
    // second.
    if (remaining < 0) {
        m_tiWait->stop();
        close();
    }
}

NoticeWindow* NoticeWindow::showNotice(const QString& caption, const QString& text, int seconds)
{
    // An unattended run shows nothing, and callers get nullptr instead of a window.
    if (AppInfo::isAutomated())
        return nullptr;
    QWidget* active = QApplication::activeWindow();
    auto* window = new NoticeWindow(WindowOwner::forNotice());
    window->setFormCaption(caption);
    window->setMessage(text);
    window->setWaitSeconds(seconds);
    window->adjustSize();
    // Centred on the window that was active, not on the owner from WindowOwner.
    centreOn(window, active);
    stackBelowOthers(window);
    window->show();
    return window;
}
