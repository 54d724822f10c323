#pragma once
#include <QtGlobal>

/// Which sitemap files an upload from the FTP tab sends.
enum class SitemapUpload
{
    /// A generated test file and its gzip copy.
    TestFile,
    /// The project's sitemap files, as its FTP settings choose them.
    ProjectFiles,
};

/// The FTP jobs behind the FTP tab's five buttons; each button commits the project first. The publishing
/// side implements it; the jobs read the project's settings from the database by its id.
class FtpTabActions
{
public:
    virtual ~FtpTabActions() = default;

    virtual void uploadSitemaps(qint32 projectId, SitemapUpload upload) = 0;
    virtual void uploadVerifyGoogle(qint32 projectId) = 0;
    virtual void uploadVerifyYahoo(qint32 projectId) = 0;
    /// Shows the settings test window (not modal) for the current FTP settings.
    virtual void showFtpTest() = 0;
};
