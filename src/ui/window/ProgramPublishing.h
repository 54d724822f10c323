#pragma once
#include <QPointer>

#include "generators/PublishingRun.h"
#include "generators/ui/GenerateHost.h"
#include "publish/ui/SitemapFileSource.h"
#include "publish/ui/WindowUploader.h"
#include "ui/project/ProjectWindows.h"
#include "ui/tabs/FtpTabActions.h"
#include "ui/wizard/NewSiteFtpActions.h"

class MainWindow;

/// The program's publishing: one publishing run with its upload windows, the Generate dialog's view of
/// the main window, the FTP jobs of the FTP tab and of the new-site wizard, the windows that the project
/// commands open, and the project's own sitemap files for "Upload now".
class ProgramPublishing final : public FtpTabActions,
                                public NewSiteFtpActions,
                                public SitemapFileSource,
                                public GenerateHost,
                                public ProjectWindows
{
public:
    ProgramPublishing();

    /// The main window, once it exists; nothing is shown before.
    void attach(MainWindow& window);

    /// Generates (and publishes) the project's sitemap or URL list; the generate commands are disabled
    /// while a run works.
    void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags);
    void generateUrlList(qint32 projectId, const SitemapGenerateFlags& flags);

    /// The Generate dialog for the current project (modal).
    void showGenerateDialog();

    // FtpTabActions
    void uploadSitemaps(qint32 projectId, SitemapUpload upload) override;
    void uploadVerifyGoogle(qint32 projectId) override;
    void uploadVerifyYahoo(qint32 projectId) override;
    void showFtpTest() override;

    // NewSiteFtpActions
    void testSettings(QWidget* parent) override;
    void uploadVerification(VerificationEngine engine, QWidget* parent) override;

    // SitemapFileSource
    QStringList sitemapFiles(qint32 projectId) override;

    // GenerateHost
    qint32 projectId() const override;
    void setSitemapFile(const QString& path) override;
    void setUrllistFile(const QString& path) override;
    void commitProject() override;

    // ProjectWindows
    void showCrawlWatch() override;
    void showUrlIndexCheck(qint32 projectId) override;

private:
    void runPublishing(const std::function<void()>& run);

    QPointer<MainWindow> m_window;
    WindowUploader m_uploader;
    PublishingRun m_run;
};
