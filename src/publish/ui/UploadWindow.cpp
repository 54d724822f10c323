#include "publish/ui/UploadWindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/AppInfo.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "publish/FtpLogin.h"
#include "publish/FtpSettings.h"

namespace {

constexpr int kDefaultWatchdogMs = 60000;
constexpr int kBoxLimit = 30000;
constexpr int kBoxKeep = 20000;

bool isTransfer(FtpCommand command)
{
    return command == FtpCommand::Retr || command == FtpCommand::Stor || command == FtpCommand::Stou
           || command == FtpCommand::Appe;
}

QLabel* namedLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QProgressBar* namedBar(const char* name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setTextVisible(false);
    bar->setValue(0);
    return bar;
}

QPushButton* namedButton(const char* name, const char* designed, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(designed), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

UploadWindow::UploadWindow(UploadJob job, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_job(std::move(job))
    , m_client(new FtpClient(this))
    , m_watchdog(new QTimer(this))
    , m_status(namedLabel("lblStatus", this))
    , m_fileInfo(namedLabel("lblFileInfo", this))
    , m_thisFileInfo(namedLabel("lblThisFileInfo", this))
    , m_files(namedBar("pbFiles", this))
    , m_thisFile(namedBar("pbThisFile", this))
    , m_log(new QPlainTextEdit(this))
    , m_abort(namedButton("cmdAbort", "Abort", this))
    , m_kill(namedButton("cmdKill", "Kill", this))
    , m_close(namedButton("cmdCloseTest", "Close window", this))
{
    setObjectName(QStringLiteral("frmFtpUpload"));
    setWindowTitle(QStringLiteral("FTP Upload"));

    m_log->setObjectName(QStringLiteral("txtLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette palette = m_log->palette();
    palette.setColor(QPalette::Base, QColor(0, 0, 128));
    palette.setColor(QPalette::Text, Qt::white);
    m_log->setPalette(palette);
    QFont font = m_log->font();
    font.setBold(true);
    m_log->setFont(font);

    auto* label1 = namedLabel("Label1", this);
    label1->setText(QStringLiteral("Files:"));
    auto* label2 = namedLabel("Label2", this);
    label2->setText(QStringLiteral("This file:"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_status, 0, 1, 1, 2);
    grid->addWidget(label1, 1, 0);
    grid->addWidget(m_files, 1, 1);
    grid->addWidget(m_fileInfo, 1, 2);
    grid->addWidget(label2, 2, 0);
    grid->addWidget(m_thisFile, 2, 1);
    grid->addWidget(m_thisFileInfo, 2, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_abort);
    buttons->addWidget(m_kill);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_log, 1);
    layout->addLayout(buttons);
    resize(630, 367);
    FormTranslation::translate(*this);

    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(kDefaultWatchdogMs);
    connect(m_watchdog, &QTimer::timeout, this, &UploadWindow::onWatchdog);

    connect(m_abort, &QPushButton::clicked, m_client, &FtpClient::abort);
    connect(m_kill, &QPushButton::clicked, this, &UploadWindow::onKill);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    connect(m_client, &FtpClient::finished, this, &UploadWindow::onClientFinished);
    connect(m_client, &FtpClient::progress, this, &UploadWindow::onProgress);
    connect(m_client, &FtpClient::error, this, &UploadWindow::onError);
    connect(m_client, &FtpClient::stateChanged, this, &UploadWindow::onStateChanged);
}

UploadWindow::~UploadWindow() = default;

void UploadWindow::setWatchdogMs(int watchdogMs)
{
    m_watchdog->setInterval(watchdogMs);
}

void UploadWindow::setRateClock(std::function<double()> seconds)
{
    m_rate = TransferRate(std::move(seconds));
}

void UploadWindow::addLog(const QString& text)
{
    if (m_closed)
        return;
    QString line = text;
    if (line.endsWith(QStringLiteral("\r\n")))
        line.chop(2);
    // A long run keeps only the beginning of its log on screen; the file keeps everything.
    if (m_log->document()->characterCount() - 1 > kBoxLimit)
        m_log->setPlainText(m_log->toPlainText().left(kBoxKeep));
    QTextCursor cursor = m_log->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
    m_log->setTextCursor(cursor);
    if (!m_job.logFile.isEmpty())
        (void)Files::appendLine(m_job.logFile, line); // a log file that cannot be written spares the box
}

void UploadWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated) {
        m_status->clear();
        return;
    }
    m_activated = true;
    // The run starts from the event loop, after the window is on screen.
    QTimer::singleShot(0, this, &UploadWindow::startUpload);
}

void UploadWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        // The run ends with the window: nothing more reaches it, and the connection is dropped.
        m_closed = true;
        m_watchdog->stop();
        m_client->disconnect(this);
        if (m_login)
            m_login->disconnect(this);
        m_client->forceClose();
    }
    event->accept();
    QDialog::closeEvent(event);
}

void UploadWindow::startUpload()
{
    if (m_closed)
        return;
    addLog(QStringLiteral(" "));
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    addLog(QStringLiteral("FTP Connection ") + locale.toString(now.date(), QLocale::ShortFormat)
           + QLatin1Char(' ') + locale.toString(now.time(), QLocale::ShortFormat));
    addLog(QStringLiteral("Quarrimondel ") + AppInfo::version());
    addLog(QString(40, QLatin1Char('-')));

    setStatus(QStringLiteral("Connecting ..."));
    m_closing = false;
    m_step = Step::Login;
    if (!m_job.settings)
        m_job.settings = std::make_shared<const FtpSettings>(QString());
    m_login = new FtpLogin(*m_client, m_job.settings, this);
    connect(m_login, &FtpLogin::logLine, this, &UploadWindow::addLog);
    connect(m_login, &FtpLogin::finished, this, &UploadWindow::onLoginFinished);
    m_login->start();
}

void UploadWindow::onLoginFinished(bool ok)
{
    m_outcome.loggedIn = ok;
    if (!ok) {
        m_step = Step::Done;
        m_status->clear();
        emit uploadFinished(m_outcome);
        if (AppInfo::isAutomated())
            close();
        return;
    }
    setStatus(QStringLiteral("Putting ..."));
    m_remoteDir = QStringLiteral("%%%");
    m_index = 0;
    m_files->setMaximum(static_cast<int>(std::max<qsizetype>(m_job.localFiles.size(), 1)));
    m_files->setValue(0);
    putNext();
}

QString UploadWindow::directoryFor(const QString& localFile) const
{
    const QString directory = m_job.directories.value(localFile);
    return directory.isEmpty() ? m_job.settings->value(QStringLiteral("Directory")) : directory;
}

void UploadWindow::putNext()
{
    if (m_closed)
        return;
    const auto count = m_job.localFiles.size();
    while (m_index < count) {
        const QString& file = m_job.localFiles.at(m_index);
        m_fileInfo->setText(QString::number(m_index + 1) + QStringLiteral(" of ") + QString::number(count)
                            + QStringLiteral(" files"));
        m_files->setValue(m_index);
        m_thisFileInfo->clear();

        const QString directory = directoryFor(file);
        if (directory != m_remoteDir && !m_killed) {
            m_remoteDir = directory;
            addLog(Strings::replaceParams(Translator::text(305), directory));
            m_step = Step::TestDirectory;
            m_client->changeDirectory(directory);
            return; // onClientFinished goes on with this file
        }
        if (m_killed || !m_remoteDirOk) {
            // Never into another folder: a file whose folder is out of reach is not uploaded.
            addLog(Translator::text(310) + QStringLiteral(" ") + Files::namePart(file));
            ++m_outcome.failures;
            ++m_index;
            m_files->setValue(m_index);
            continue;
        }
        setStatus(Strings::replaceParams(Translator::text(309), Files::namePart(file)));
        addLog(Strings::replaceParams(Translator::text(309), file));
        m_rate.reset();
        m_step = Step::Put;
        m_client->put(Files::namePart(file), file);
        return;
    }
    endPuts();
}

void UploadWindow::onClientFinished(const FtpResult& result)
{
    if (m_closed)
        return;
    switch (m_step) {
    case Step::TestDirectory:
        m_remoteDirOk = result.ok;
        if (result.ok) {
            addLog(Translator::text(306));
        } else {
            addLog(Translator::text(307));
            addLog(Strings::replaceParams(Translator::text(308), m_remoteDir));
            ++m_outcome.failures;
        }
        putNext();
        break;
    case Step::Put:
        m_watchdog->stop();
        if (!result.ok) {
            addLog(Translator::text(310) + QStringLiteral(" Error ") + QString::number(result.error)
                   + QStringLiteral(": ") + result.errorText);
            ++m_outcome.failures;
        }
        ++m_index;
        m_files->setValue(m_index);
        putNext();
        break;
    case Step::Logout:
        m_closing = true;
        endRun();
        break;
    default:
        break;
    }
}

void UploadWindow::endPuts()
{
    m_status->clear();
    m_thisFileInfo->clear();
    if (m_outcome.failures > 0)
        addLog(Strings::replaceParams(Translator::text(311), m_outcome.failures));
    setStatus(QStringLiteral("Logging out ..."));
    if (m_killed || m_client->state() == FtpClient::State::Closed) {
        m_closing = true;
        endRun();
        return;
    }
    m_step = Step::Logout;
    m_client->logout();
}

void UploadWindow::endRun()
{
    m_step = Step::Done;
    m_status->clear();
    emit uploadFinished(m_outcome);
    if (m_job.waitAndQuit && !m_closed)
        close();
}

void UploadWindow::onProgress(const FtpProgress& step)
{
    m_lastProgressText = step.text;
    if (!step.text.trimmed().isEmpty())
        addLog(step.text);
    m_watchdog->stop();
    switch (step.status) {
    case FtpStatus::Running:
        if (isTransfer(step.command)) {
            m_thisFileInfo->setText(Files::formatSize(static_cast<double>(step.done)) + QStringLiteral(" / ")
                                    + Files::formatSize(static_cast<double>(step.total))
                                    + QStringLiteral(" at ") + m_rate.text(step.done));
            if (step.total > 0) {
                // The bar counts in KB so that files beyond 2 GB fit an int.
                const int maximum = static_cast<int>(std::max<qint64>(step.total / 1024, 1));
                m_thisFile->setMaximum(maximum);
                m_thisFile->setValue(
                    step.done > step.total ? maximum : static_cast<int>(step.done * maximum / step.total));
            }
        }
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
        else if (step.command == FtpCommand::Quit)
            m_closing = true;
        break;
    }
}

void UploadWindow::onError(int code, const QString& text)
{
    Q_UNUSED(code)
    if (m_closing)
        return; // the end of the connection after the log-out is no error
    addLog(QStringLiteral("ERROR!: ") + text);
}

void UploadWindow::onStateChanged(FtpClient::State state)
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

void UploadWindow::onWatchdog()
{
    addLog(QStringLiteral("Timeout!: Closing Connections"));
    m_client->forceClose();
}

void UploadWindow::onKill()
{
    // libcurl would reconnect for the next put; a kill ends the session for the rest of the run.
    m_killed = true;
    m_watchdog->stop();
    m_client->forceClose();
}

void UploadWindow::setStatus(const QString& text)
{
    m_status->setText(text);
}
