/*
 * Gives the FTP windows their shared parts: the log box, the Abort, Kill and Close window buttons,
 * an `FtpClient`, and a single-shot watchdog timer that drops the connection when progress stalls.
 * Client signals are routed into the log and into the virtual hooks that subclasses implement. A
 * log-in runs through an `FtpLogin` object. If it fails on a refused server certificate or on a
 * request for a client certificate, the window asks the user once from the event loop and runs the
 * log-in again with the accepted pin or the chosen certificate. Only after that does it call
 * `loginEnded`. `m_closed`, set in `closeEvent`, stops every later callback from acting.
 */
#include "publish/ui/FtpWindow.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include "foundation/AppInfo.h"
#include "foundation/Prompter.h"
#include "foundation/Translator.h"
#include "publish/FtpSettings.h"
#include "publish/PinStore.h"
#include "publish/ui/CertificatePicker.h"
#include "publish/ui/CertificateQuestion.h"

namespace {

// The default stall limit of 60 s is given to both the window's timer and the client's own stall
// check, until `setWatchdogMs` changes both.
constexpr int kDefaultWatchdogMs = 60000;
// Once the box holds more than `kBoxLimit` characters, it is cut back to its first `kBoxKeep`.
// This keeps the box bounded while the start of the run stays visible.
constexpr int kBoxLimit = 30000;
constexpr int kBoxKeep = 20000;

// Gives the button its designed English caption and the object name that the window's text table
// addresses. Auto-default is off, so Enter in the dialog triggers none of Abort, Kill or Close.
QPushButton* namedButton(const char* name, const char* designed, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(designed), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

FtpWindow::FtpWindow(const QString& objectName, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_client(new FtpClient(this))
    , m_watchdog(new QTimer(this))
    , m_log(new QPlainTextEdit(this))
    , m_abort(namedButton("cmdAbort", "Abort", this))
    , m_kill(namedButton("cmdKill", "Kill", this))
    , m_close(namedButton("cmdCloseTest", "Close window", this))
{
    // The object name given by the subclass is the key under which its text table is found.
    setObjectName(objectName);

    m_log->setObjectName(QStringLiteral("txtLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette palette = m_log->palette();
    // Bold white text on dark blue.
    palette.setColor(QPalette::Base, QColor(0, 0, 128));
    palette.setColor(QPalette::Text, Qt::white);
    m_log->setPalette(palette);
    QFont font = m_log->font();
    font.setBold(true);
    m_log->setFont(font);

    // Single-shot: `onProgress` stops the timer on every report and restarts it only while a
    // command is running, so it fires after one whole interval without any report.
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(kDefaultWatchdogMs);
    m_client->setStallLimitMs(kDefaultWatchdogMs);
    connect(m_watchdog, &QTimer::timeout, this, &FtpWindow::onWatchdog);
    // The client also watches the stall itself, inside libcurl's own wait for the reply to an upload.
    connect(m_client, &FtpClient::stalled, this, &FtpWindow::onWatchdog);

    // Abort goes straight to the client. Kill goes through `onKill` so that the run is also marked
    // as killed.
    connect(m_abort, &QPushButton::clicked, m_client, &FtpClient::abort);
    connect(m_kill, &QPushButton::clicked, this, &FtpWindow::onKill);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    connect(m_client, &FtpClient::progress, this, &FtpWindow::onProgress);
    connect(m_client, &FtpClient::error, this, &FtpWindow::onError);
    connect(m_client, &FtpClient::stateChanged, this, &FtpWindow::onStateChanged);
    // Only refused certificates are kept. `m_doubted` is what `onLoginFinished` checks before
    // asking, and the subclass hook sees the certificate first.
    connect(m_client, &FtpClient::certificateReceived, this, [this](const FtpCertificateInfo& certificate) {
        if (certificate.accepted)
            return;
        m_doubted = certificate;
        certificateDoubted(certificate);
    });
    // Recorded so that a failed log-in can offer the certificate picker.
    connect(m_client, &FtpClient::certificateRequested, this, [this] { m_clientCertificateWanted = true; });
}

FtpWindow::~FtpWindow() = default;

// The timer and the client get the same limit, so both stall checks agree.
void FtpWindow::setWatchdogMs(int watchdogMs)
{
    m_watchdog->setInterval(watchdogMs);
    m_client->setStallLimitMs(watchdogMs);
}

void FtpWindow::setPinStore(std::shared_ptr<PinStore> pins)
{
    m_pins = std::move(pins);
}

void FtpWindow::setTrustedCertificates(const QString& pemFile)
{
    m_client->setTrustedCertificates(pemFile);
}

// `characterCount` includes the document's closing paragraph separator, hence the minus one. With
// 30001 characters, the text is cut to its first 20000 before the line is added.
void FtpWindow::appendToBox(const QString& line)
{
    // A long run keeps only the beginning of its log on screen.
    if (m_log->document()->characterCount() - 1 > kBoxLimit)
        m_log->setPlainText(m_log->toPlainText().left(kBoxKeep));
    // Inserting at the end through the widget's own cursor and handing the cursor back keeps the
    // view on the newest line.
    QTextCursor cursor = m_log->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
    m_log->setTextCursor(cursor);
}

// Returns a new layout without a parent; the caller adds it to its own layout, which then owns it.
QHBoxLayout* FtpWindow::buttonRow()
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_abort);
    buttons->addWidget(m_kill);
    buttons->addStretch();
    buttons->addWidget(m_close);
    return buttons;
}

// Null settings become empty settings, so later `m_settings->` calls always have an object.
// Clearing `m_asked` and `m_picked` gives each run one chance at each question.
void FtpWindow::startLogin(std::shared_ptr<const FtpSettings> settings, const FtpLoginStyle& style)
{
    m_settings = settings ? std::move(settings) : std::make_shared<const FtpSettings>(QString());
    m_style = style;
    m_asked = false;
    m_picked = false;
    runLogin();
}

// Each try starts with no refused certificate and no client-certificate request recorded.
// `deleteLater` keeps the previous log-in object alive until control is back in the event loop.
void FtpWindow::runLogin()
{
    m_doubted.reset();
    m_clientCertificateWanted = false;
    if (m_login)
        m_login->deleteLater();
    // Built from the current `m_settings`, which `askAboutCertificate` may have replaced with a
    // copy carrying the accepted pin.
    m_login = new FtpLogin(*m_client, m_settings, m_style, this);
    connect(m_login, &FtpLogin::logLine, this, &FtpWindow::addLog);
    connect(m_login, &FtpLogin::finished, this, &FtpWindow::onLoginFinished);
    m_login->start();
}

// The certificate question comes before the client-certificate picker, and each is offered at most
// once per `startLogin`. Example: a first failure with a refused certificate asks the user. After
// "Yes", the second failure skips that branch because `m_asked` is set. It then reaches the picker
// if a client certificate was requested, or `finishLogin(false)` otherwise.
void FtpWindow::onLoginFinished(bool ok)
{
    if (m_closed)
        return;
    // Questions wait for the event loop, so that no window opens inside the client's own call.
    if (!ok && m_doubted && !m_asked) {
        m_asked = true;
        // With no one to answer, the failure becomes final at once.
        if (AppInfo::isAutomated()) {
            addLog(QStringLiteral("Certificate refused: nobody can be asked in an unattended run"));
            finishLogin(false);
            return;
        }
        QTimer::singleShot(0, this, &FtpWindow::askAboutCertificate);
        return;
    }
    if (!ok && m_clientCertificateWanted && !m_picked) {
        m_picked = true;
        if (AppInfo::isAutomated()) {
            addLog(QStringLiteral("The server asks for a client certificate: none can be chosen in an "
                                  "unattended run"));
            finishLogin(false);
            return;
        }
        QTimer::singleShot(0, this, &FtpWindow::pickCertificate);
        return;
    }
    finishLogin(ok);
}

void FtpWindow::finishLogin(bool ok)
{
    if (m_closed)
        return;
    // Passes the last server reply of the current log-in, or an empty string when there is none.
    loginEnded(ok, m_login ? m_login->lastReply() : QString());
}

void FtpWindow::askAboutCertificate()
{
    if (m_closed || !m_doubted)
        return;
    // Copied before asking, because `runLogin` resets `m_doubted`.
    const FtpCertificateInfo certificate = *m_doubted;
    Prompt::Request request;
    request.text = CertificateQuestion::text(certificate);
    request.title = CertificateQuestion::title();
    request.icon = Prompt::Icon::Warning;
    request.buttons = Prompt::Buttons::YesNo;
    request.defaultAnswer = Prompt::Answer::No;
    const QPointer<FtpWindow> self(this);
    const Prompt::Answer answer = Prompt::current().ask(request);
    // The question may be open long enough for the window to be closed or destroyed. The
    // `QPointer` and `m_closed` checks cover both cases.
    if (!self || m_closed)
        return;
    // A "No", or a kill while the question was open, ends the log-in as failed.
    if (answer != Prompt::Answer::Yes || m_killed) {
        finishLogin(false);
        return;
    }
    // Trusted from now on: this window's settings and, through the store, the project's.
    const QString pin = certificate.server + QLatin1Char(' ') + certificate.keyPin;
    // The window switches to a new settings object carrying the pin. The object it held before is
    // left as it was.
    m_settings = std::make_shared<const FtpSettings>(m_settings->withPin(pin));
    if (m_pins) {
        // A store that cannot keep the pin is only logged; the retry still uses the window's
        // pinned settings.
        const Result<void> kept = m_pins->keep(pin);
        if (!kept)
            addLog(QStringLiteral("The trusted certificate key could not be kept: ") + kept.error().detail);
    }
    runLogin();
}

// The picker is window-modal through `open()` and deletes itself when closed, which sets the
// `QPointer` `m_picker` back to null for `closeEvent`. A chosen certificate is set on the client
// and the log-in runs again. Cancelling ends the log-in as failed.
void FtpWindow::pickCertificate()
{
    if (m_closed)
        return;
    auto* picker = new CertificatePicker(this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(Translator::text(820));
    m_picker = picker;
    connect(picker, &CertificatePicker::chosen, this, [this](const FtpClientCertificate& certificate) {
        if (m_killed) {
            finishLogin(false);
            return;
        }
        m_client->setClientCertificate(certificate);
        runLogin();
    });
    connect(picker, &QDialog::rejected, this, [this] { finishLogin(false); });
    picker->open();
}

// The subclass sees each report first. The watchdog is then stopped and restarted only for a
// running command, so Failed and Completed leave it off. A failed PASS also drops the connection.
void FtpWindow::onProgress(const FtpProgress& step)
{
    progressed(step);
    m_watchdog->stop();
    switch (step.status) {
    case FtpStatus::Running:
        m_watchdog->start();
        break;
    case FtpStatus::Failed:
        if (step.command == FtpCommand::Pass) {
            addLog(QStringLiteral("Error after password"));
            m_client->forceClose();
        }
        break;
    case FtpStatus::Completed:
        if (step.command == FtpCommand::Pass)
            addLog(QStringLiteral("Password ok"));
        break;
    }
}

// By default, a refused certificate adds nothing before the question.
void FtpWindow::certificateDoubted(const FtpCertificateInfo& certificate)
{
    Q_UNUSED(certificate)
}

// By default, every client error is logged.
bool FtpWindow::logsError(int code) const
{
    Q_UNUSED(code)
    return true;
}

void FtpWindow::onError(int code, const QString& text)
{
    if (logsError(code))
        addLog(QStringLiteral("ERROR!: ") + text);
}

// Only transitions are logged, so repeated Closed reports give one line. Abort is enabled only on
// the step from Connecting to Connected.
void FtpWindow::onStateChanged(FtpClient::State state)
{
    const FtpClient::State previous = m_lastState;
    m_lastState = state;
    if (state == FtpClient::State::Closed && previous != FtpClient::State::Closed) {
        m_abort->setEnabled(false);
        addLog(QStringLiteral("Connection Closed."));
    } else if (state == FtpClient::State::Connected && previous == FtpClient::State::Connecting) {
        m_abort->setEnabled(true);
        addLog(QStringLiteral("Connected."));
    }
}

// Called both by the window's timer and by the client's own stall signal. Stopping the timer here
// means a stall reported by the client does not fire the timer as well.
void FtpWindow::onWatchdog()
{
    m_watchdog->stop();
    addLog(QStringLiteral("Timeout!: Closing Connections"));
    m_client->forceClose();
}

// `m_killed` is read by `askAboutCertificate`, by the picker's handler and, through `wasKilled`,
// by subclasses.
void FtpWindow::onKill()
{
    // libcurl would reconnect for the next step; a kill ends the session for the rest of the run.
    m_killed = true;
    m_watchdog->stop();
    m_client->forceClose();
}

// Only the first close does the work. It disconnects the client, the log-in and the picker from
// this window so no signal reaches it again, closes an open picker, and drops the connection.
// Later close events are only accepted.
void FtpWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        m_watchdog->stop();
        m_client->disconnect(this);
        if (m_login)
            m_login->disconnect(this);
        if (m_picker) {
            m_picker->disconnect(this);
            m_picker->close();
        }
        m_client->forceClose();
    }
    event->accept();
    QDialog::closeEvent(event);
}
