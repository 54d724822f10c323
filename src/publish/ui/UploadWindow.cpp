/*
 * Shows one upload run on top of the shared FTP window: a status line, a files bar and a this-file
 * bar above the log box. The run starts once, on the first show. After the log-in, `m_step` tells
 * `onClientFinished` what each finished client command was: a directory test, a put, or the
 * log-out. `putNext` walks `m_job.localFiles` and changes the remote directory only when a file's
 * directory differs from the last one. It skips files whose directory failed, or every file after
 * a kill, counting each in `m_outcome.failures`. `uploadFinished` is emitted when the run ends,
 * and a waiting window then closes itself.
 */
#include "publish/ui/UploadWindow.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/AppInfo.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/WindowOwner.h"
#include "publish/FtpLogin.h"
#include "publish/FtpSettings.h"
#include "publish/ui/CertificateQuestion.h"

namespace {

// Only these commands fill the this-file line and bar.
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

// The bars show no percentage text; `putNext` and `progressed` set their values.
QProgressBar* namedBar(const char* name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setTextVisible(false);
    bar->setValue(0);
    return bar;
}

} // namespace

UploadWindow::UploadWindow(UploadJob job, QWidget* parent)
    : FtpWindow(QLatin1String(kObjectName), parent)
    , m_job(std::move(job))
    , m_status(namedLabel("lblStatus", this))
    , m_fileInfo(namedLabel("lblFileInfo", this))
    , m_thisFileInfo(namedLabel("lblThisFileInfo", this))
    , m_files(namedBar("pbFiles", this))
    , m_thisFile(namedBar("pbThisFile", this))
{
    setWindowTitle(QStringLiteral("FTP Upload"));
    // It closes itself when its run ends, also while a question of the run is open.
    WindowOwner::markSelfClosing(this);
    // A key the user accepts is also kept in the job's pin store.
    setPinStore(m_job.pins);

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
    // The bars take the width that their counts leave.
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(logBox(), 1);
    layout->addLayout(buttonRow());
    resize(630, 367);
    // The designed English above; the window's text table puts the chosen language over it.
    FormTranslation::translate(*this);

    // Every finished client command comes here, and `m_step` decides what it meant.
    connect(client(), &FtpClient::finished, this, &UploadWindow::onClientFinished);
}

UploadWindow::~UploadWindow() = default;

// Starts the rate afresh on the given clock.
void UploadWindow::setRateClock(std::function<double()> seconds)
{
    m_rate = TransferRate(std::move(seconds));
}

// Nothing is written after the window closed. A trailing CR LF from a server reply is stripped, so
// the box and the file get one line each.
void UploadWindow::addLog(const QString& text)
{
    if (isClosed())
        return;
    QString line = text;
    if (line.endsWith(QStringLiteral("\r\n")))
        line.chop(2);
    appendToBox(line); // the file keeps everything
    if (!m_job.logFile.isEmpty())
        (void)Files::appendLine(m_job.logFile, line); // a log file that cannot be written spares the box
}

// Only the first show starts a run; each later show only clears the status.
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

// Writes the run's header lines, a time stamp, a version line and a rule, then starts the log-in.
void UploadWindow::startUpload()
{
    if (isClosed())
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
    FtpLoginStyle style;
    style.banner = false; // written once the questions of a doubtful log-in are settled
    startLogin(m_job.settings, style);
}

// A failed log-in ends the run at once. The window closes itself only in an automated run, so the
// user can read the log. On success, `m_remoteDir` is set to "%%%", so the first file's directory
// compares unequal and is tested, unless it is itself "%%%".
void UploadWindow::loginEnded(bool ok, const QString& lastReply)
{
    Q_UNUSED(lastReply)
    addLog(FtpLogin::bannerLine(ok));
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
    // A maximum of at least 1 keeps an empty list from giving a 0 to 0 bar, which Qt shows as a
    // busy indicator.
    m_files->setMaximum(static_cast<int>(std::max<qsizetype>(m_job.localFiles.size(), 1)));
    m_files->setValue(0);
    putNext();
}

// A directory set for this file in the job wins; otherwise the settings' "Directory" is used.
QString UploadWindow::directoryFor(const QString& localFile) const
{
    const QString directory = m_job.directories.value(localFile);
    return directory.isEmpty() ? settings()->value(QStringLiteral("Directory")) : directory;
}

// Each file either starts one client command and returns, or is skipped and counted as a failure.
// Example: a and b in /x, c in /y. For a, the window changes to /x and returns. The result calls
// back with the same index, and a is now put. b is put directly, and c first changes to /y. After
// the last file comes `endPuts`.
void UploadWindow::putNext()
{
    if (isClosed())
        return;
    const auto count = m_job.localFiles.size();
    while (m_index < count) {
        const QString& file = m_job.localFiles.at(m_index);
        m_fileInfo->setText(QString::number(m_index + 1) + QStringLiteral(" of ") + QString::number(count)
                            + QStringLiteral(" files"));
        m_files->setValue(m_index);
        m_thisFileInfo->clear();

        const QString directory = directoryFor(file);
        // After a kill, no directory change is tried; the file falls to the skip below.
        if (directory != m_remoteDir && !wasKilled()) {
            m_remoteDir = directory;
            addLog(Strings::replaceParams(Translator::text(305), directory));
            m_step = Step::TestDirectory;
            client()->changeDirectory(directory);
            return; // onClientFinished goes on with this file
        }
        if (wasKilled() || !m_remoteDirOk) {
            // Never into another folder: a file whose folder is out of reach is not uploaded.
            addLog(Translator::text(310) + QStringLiteral(" ") + Files::namePart(file));
            ++m_outcome.failures;
            ++m_index;
            m_files->setValue(m_index);
            continue;
        }
        setStatus(Strings::replaceParams(Translator::text(309), Files::namePart(file)));
        addLog(Strings::replaceParams(Translator::text(309), file));
        // Each file's rate starts from zero.
        m_rate.reset();
        m_step = Step::Put;
        // The remote name is the local file's name part, in the current remote directory.
        client()->put(Files::namePart(file), file);
        return;
    }
    endPuts();
}

void UploadWindow::onClientFinished(const FtpResult& result)
{
    if (isClosed())
        return;
    switch (m_step) {
    case Step::TestDirectory:
        // The result decides for every following file of this directory. A failed directory counts
        // once, and each of its skipped files counts again: two files under a failed directory
        // give 3 failures.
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
        if (!result.ok) {
            addLog(Translator::text(310) + QStringLiteral(" Error ") + QString::number(result.error)
                   + QStringLiteral(": ") + result.errorText);
            ++m_outcome.failures;
        }
        ++m_index;
        m_files->setValue(m_index);
        putNext();
        break;
    // The log-out's result does not matter; the run ends either way.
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
    // With a killed or already closed connection, no log-out is sent.
    if (wasKilled() || client()->state() == FtpClient::State::Closed) {
        m_closing = true;
        endRun();
        return;
    }
    m_step = Step::Logout;
    client()->logout();
}

void UploadWindow::endRun()
{
    m_step = Step::Done;
    m_status->clear();
    emit uploadFinished(m_outcome);
    // Only a waiting window closes itself here; otherwise it stays open for the user.
    if (m_job.waitAndQuit && !isClosed())
        close();
}

void UploadWindow::progressed(const FtpProgress& step)
{
    m_lastProgressText = step.text;
    if (!step.text.trimmed().isEmpty())
        addLog(step.text);
    if (step.status == FtpStatus::Running && isTransfer(step.command)) {
        m_thisFileInfo->setText(Files::formatSize(static_cast<double>(step.done)) + QStringLiteral(" / ")
                                + Files::formatSize(static_cast<double>(step.total)) + QStringLiteral(" at ")
                                + m_rate.text(step.done));
        if (step.total > 0) {
            // The bar counts in KB so that files beyond 2 GB fit an int.
            const int maximum = static_cast<int>(std::max<qint64>(step.total / 1024, 1));
            m_thisFile->setMaximum(maximum);
            m_thisFile->setValue(step.done > step.total ? maximum
                                                        : static_cast<int>(step.done * maximum / step.total));
        }
    }
    // Once QUIT has completed, the dropped connection is expected, so `logsError` stops logging
    // errors.
    if (step.status == FtpStatus::Completed && step.command == FtpCommand::Quit)
        m_closing = true;
}

// Each failed check is logged as a warning before the user is asked about the certificate.
void UploadWindow::certificateDoubted(const FtpCertificateInfo& certificate)
{
    for (const QString& check : CertificateQuestion::failedChecks(certificate))
        addLog(QStringLiteral("WARNING: ") + check);
}

bool UploadWindow::logsError(int code) const
{
    Q_UNUSED(code)
    return !m_closing; // the end of the connection after the log-out is no error
}

void UploadWindow::setStatus(const QString& text)
{
    m_status->setText(text);
}
