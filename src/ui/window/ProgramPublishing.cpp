/*
 * Joins the program's publishing to the main window. One PublishingRun, built on the member
 * uploader, serves the generate commands and the Generate dialog. The FTP tab, the new-site wizard
 * and the project commands reach upload jobs and windows through this object. The window is
 * attached after construction and held by a QPointer, so each method that needs it checks for null
 * and does nothing, or returns an empty or zero result, without it. FtpTabPinStore stores a
 * trusted server key both in the project row and in the FTP tab's settings text.
 */
#include "ui/window/ProgramPublishing.h"

#include <memory>

#include <QLineEdit>

#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/Log.h"
#include "generators/SitemapWriter.h"
#include "generators/ui/GenerateDialog.h"
#include "publish/FtpSettings.h"
#include "publish/PinStore.h"
#include "publish/ProjectPinStore.h"
#include "publish/ui/FtpTestWindow.h"
#include "publish/ui/UploadCommands.h"
#include "sources/ui/UrlCheckWindow.h"
#include "store/ProjectRecord.h"
#include "ui/tabs/FtpTab.h"
#include "ui/tabs/SettingsTab.h"
#include "ui/window/MainWindow.h"

namespace {

/// A server key trusted from the FTP tab: stored in the project's row and put into the tab's settings
/// text, so that the next repack of the tab keeps it.
class FtpTabPinStore final : public PinStore
{
public:
    FtpTabPinStore(qint32 projectId, FtpForm& form)
        : m_projectId(projectId)
        , m_form(form)
    {
    }

    Result<void> keep(const QString& pin) override
    {
        // Ids of 0 or below skip the project row and update only the form. A failing row store
        // returns its error before the form is touched.
        if (m_projectId > 0) {
            if (const Result<void> stored = ProjectPinStore(m_projectId).keep(pin); !stored)
                return stored;
        }
        // The form's text is parsed, given the pin and serialised back into the form.
        m_form.setSettingsText(FtpSettings(m_form.settingsText()).withPin(pin).serialText());
        return {};
    }

private:
    qint32 m_projectId;
    FtpForm& m_form;
};

/// Logs an upload job that opened no window (the job told the user why, or had nothing to send).
void logUnstarted(const UploadStarted& started, const QString& what)
{
    // Only a job that neither finished nor opened a window is logged.
    if (!started.finished && started.window == nullptr)
        Log::write(QStringLiteral("ProgramPublishing"), what + QStringLiteral(" did not start"), 1);
}

} // namespace

// m_run is built on m_uploader, and the header declares the uploader first, so it is constructed
// before the run.
ProgramPublishing::ProgramPublishing()
    : m_run(m_uploader)
{
}

void ProgramPublishing::attach(MainWindow& window)
{
    m_window = &window;
}

void ProgramPublishing::runPublishing(const std::function<void()>& run)
{
    // The flag is raised before the run and set again from the run's own state afterwards, so a
    // run still working when run returns keeps the commands disabled.
    if (m_window)
        m_window->setPublishingRunning(true);
    run();
    // Requests that came during the run have run after it by now.
    if (m_window)
        m_window->setPublishingRunning(m_run.isRunning());
}

void ProgramPublishing::generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags)
{
    // The lambda captures by reference. runPublishing calls it before returning, so projectId and
    // flags are still alive.
    runPublishing([&] { m_run.generateSitemap(projectId, flags); });
}

void ProgramPublishing::generateUrlList(qint32 projectId, const SitemapGenerateFlags& flags)
{
    runPublishing([&] { m_run.generateUrllist(projectId, flags); });
}

void ProgramPublishing::showGenerateDialog()
{
    if (!m_window)
        return;
    // The dialog gets this object as its host and the shared run, so generating from it marks the
    // window busy the same way the commands do.
    GenerateDialog dialog(*this, m_run, m_window);
    runPublishing([&] { dialog.exec(); });
}

void ProgramPublishing::uploadSitemaps(qint32 projectId, SitemapUpload upload)
{
    // TestFile is passed as true, and any other value as false.
    logUnstarted(
        UploadCommands::uploadSitemaps(projectId, upload == SitemapUpload::TestFile, *this, m_window),
        QStringLiteral("The sitemap upload"));
}

void ProgramPublishing::uploadVerifyGoogle(qint32 projectId)
{
    logUnstarted(UploadCommands::uploadVerifyGoogle(projectId, m_window),
                 QStringLiteral("The Google verification upload"));
}

void ProgramPublishing::uploadVerifyYahoo(qint32 projectId)
{
    logUnstarted(UploadCommands::uploadVerifyYahoo(projectId, m_window),
                 QStringLiteral("The Yahoo! verification upload"));
}

void ProgramPublishing::showFtpTest()
{
    if (!m_window)
        return;
    FtpForm& form = m_window->settingsTab().ftpTab();
    // The pin store is shared with the modeless test window, which can outlive this call. The
    // store holds a reference to the FTP tab's form.
    FtpTestWindow::showTest(FtpTestWindow::Modality::Modeless,
                            m_window,
                            std::make_shared<FtpTabPinStore>(m_window->currentProjectId(), form));
}

void ProgramPublishing::testSettings(QWidget* parent)
{
    // The wizard's settings belong to no project yet: a trusted key lives in the settings in use.
    FtpTestWindow::showTest(FtpTestWindow::Modality::Modal, parent, nullptr);
}

void ProgramPublishing::uploadVerification(VerificationEngine engine, QWidget* parent)
{
    // Project id -1 is passed for both engines, with the caller's parent window.
    const UploadStarted started = engine == VerificationEngine::Google
                                      ? UploadCommands::uploadVerifyGoogle(-1, parent)
                                      : UploadCommands::uploadVerifyYahoo(-1, parent);
    logUnstarted(started, QStringLiteral("The verification upload"));
}

QStringList ProgramPublishing::sitemapFiles(qint32 projectId)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    // A project that cannot be loaded gives an empty list. Otherwise the files are those that
    // SitemapWriter finds at the project's sitemap file setting.
    return SitemapWriter::filesAt(project.sitemapFile());
}

qint32 ProgramPublishing::projectId() const
{
    // Gives 0 while no window is attached.
    return m_window ? m_window->currentProjectId() : 0;
}

void ProgramPublishing::setSitemapFile(const QString& path)
{
    if (m_window)
        m_window->settingsTab().sitemapFileBox()->setText(path);
}

void ProgramPublishing::setUrllistFile(const QString& path)
{
    if (m_window)
        m_window->settingsTab().urllistFileBox()->setText(path);
}

void ProgramPublishing::commitProject()
{
    // The commit's result is dropped.
    if (m_window)
        static_cast<void>(m_window->commit());
}

void ProgramPublishing::showCrawlWatch()
{
    if (!m_window)
        return;
    if (CrawlWatchWindow* watch = m_window->crawlWatchWindow())
        watch->showRestored();
}

void ProgramPublishing::showUrlIndexCheck(qint32 projectId)
{
    if (!m_window)
        return;
    // The check window lives on the stack and stays open modally until exec returns.
    UrlCheckWindow window(projectId, {}, m_window);
    window.exec();
}
