#include "publish/ui/FtpTestWindow.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "publish/FtpReply.h"
#include "publish/FtpSettings.h"

namespace {

QPointer<FtpTestWindow>& openWindow()
{
    static QPointer<FtpTestWindow> window;
    return window;
}

} // namespace

FtpTestWindow::FtpTestWindow(QWidget* parent)
    : FtpWindow(QLatin1String(kObjectName), parent)
{
    setWindowTitle(QStringLiteral("Test of FTP settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logBox(), 1);
    layout->addLayout(buttonRow());
    resize(544, 367);
    // The designed English above; the window's text table puts the chosen language over it.
    FormTranslation::translate(*this);
}

FtpTestWindow* FtpTestWindow::showTest(Modality modality, QWidget* parent, std::shared_ptr<PinStore> pins)
{
    QPointer<FtpTestWindow>& window = openWindow();
    if (!window) {
        window = new FtpTestWindow(parent);
        window->setPinStore(std::move(pins));
        window->setWindowModality(modality == Modality::Modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

FtpTestWindow* FtpTestWindow::instance()
{
    return openWindow();
}

void FtpTestWindow::addLog(const QString& text)
{
    if (!isClosed())
        appendToBox(text);
}

void FtpTestWindow::showEvent(QShowEvent* event)
{
    FtpWindow::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    QTimer::singleShot(0, this, &FtpTestWindow::runTest);
}

void FtpTestWindow::runTest()
{
    if (isClosed())
        return;
    const std::shared_ptr<const FtpSettings> settings = FtpSettings::current();
    FtpLoginStyle style;
    style.firstLine = Strings::replaceParams(Translator::text(291), settings->value(QStringLiteral("Host")));
    style.alwaysPassive = true;
    style.banner = false;
    // A connection left from an earlier attempt goes first.
    client()->forceClose();
    startLogin(settings, style);
}

void FtpTestWindow::loginEnded(bool ok, const QString& lastReply)
{
    // The test ends here: no folder, no transfer, no log-out; the connection stays as it is.
    addLog(QStringLiteral("Final reply=") + lastReply + QStringLiteral(" (")
           + QString::number(FtpReply::code(lastReply)) + QStringLiteral(")"));
    addLog(QStringLiteral(" "));
    addLog(FtpLogin::bannerLine(ok));
    // Nothing is under way any more that Abort could stop.
    abortButton()->setEnabled(false);
    emit testFinished(ok);
}

void FtpTestWindow::progressed(const FtpProgress& step)
{
    addLog(step.text);
}
