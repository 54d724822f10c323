/*
 * Builds the non-modal progress window: a wrapped plain-text label above a progress bar that
 * starts at zero, in a layout held at their fixed size, and then translated.
 */
#include "foundation/ui/ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/WindowOwner.h"

// Customising the hints and keeping only the title hint gives a title bar without a close button.
ProgressWindow::ProgressWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_lblInfo(new QLabel(this))
    , m_pbStatus(new QProgressBar(this))
{
    // This is set before translate() below, because the window's texts are found by this name.
    setObjectName(QLatin1String(kObjectName));
    setModal(false);
    // Its operation deletes it when done, also while a box that it would own is open.
    WindowOwner::markSelfClosing(this);
    setWindowTitle(QStringLiteral("Importing log file ..."));

    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setTextFormat(Qt::PlainText);
    m_lblInfo->setWordWrap(true);
    m_lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblInfo->setFixedSize(341, 61);

    m_pbStatus->setObjectName(QStringLiteral("pbStatus"));
    m_pbStatus->setFixedWidth(341);
    m_pbStatus->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblInfo);
    layout->addWidget(m_pbStatus);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FormTranslation::translate(*this);
}

// The body is empty, so Esc leaves the window open.
void ProgressWindow::reject() {}
