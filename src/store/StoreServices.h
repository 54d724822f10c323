#pragma once
#include <QString>

class clsXCollection;

/// The options of a sitemap run (`Sitemap_Generate`), in the order the generators take them.
struct SitemapGenerateFlags
{
    bool silent = false;     ///< no dialog, no question; upload and ping go ahead when the project uploads
    bool log = false;        ///< also write into the automation logs
    bool useOptions = false; ///< the three flags below decide instead of questions
    bool openFolder = false;
    bool upload = false;
    bool ping = false;
};

/// What the project store asks of the layers above it: the generators, the crawl driver, the crawler
/// watch window and the main window. The store calls only this interface; the shell installs the real
/// implementation, and tests install fakes. The default does nothing.
class StoreServices
{
public:
    virtual ~StoreServices() = default;

    /// `Sitemap_Generate` for one project with the main window as owner.
    virtual void Sitemap_Generate(qint32 projectId, const SitemapGenerateFlags& flags);

    /// `Crawlers_ForgetProject`: every worker drops what it holds of the project.
    virtual void Crawlers_ForgetProject(qint32 projectId);

    /// Hides the crawler watch window.
    virtual void CrawlerWatch_Hide();

    /// The main window's `cmdUrlsRefresh_Click`: commits edits and reloads the URL list.
    virtual void cmdUrlsRefresh_Click();

    /// Replaces the main window's caption.
    virtual void setMainCaption(const QString& caption);

    /// Opens a web page in the desktop's browser (callers pass only http and https addresses).
    virtual void openWebPage(const QString& url);

    /// `ShortMsg_Show`: a self-closing notice (never shown in an unattended run).
    virtual void ShortMsg_Show(const QString& caption, const QString& text, int seconds);

    /// The services in use: the installed ones, or the do-nothing default.
    static StoreServices& current();

    /// Installs services (not owned); nullptr restores the default.
    static void install(StoreServices* services);
};

/// The key of the FTP settings that tells whether a project uploads its files ("1" when it does).
inline constexpr char kFtpOnKey[] = "FtpOn";

/// True when the project's FTP settings have `FtpOn` set to "1".
bool FtpSettings_IsOn(const clsXCollection& ftpSettings);
