#pragma once
#include <array>

#include <QString>

/// The program-wide settings record `Settings::current()`, its settings file "Quarrimondel.Ini" (section
/// "Settings", in the config folder) and the two recent-use lists.
///
/// Every part reads and writes the fields directly; `save` writes the whole record.
/// The lists `UserAgentLast` and `DatabaseFileLast` are numbered 1 to 10 (index 0 is unused); entry 1 is
/// the newest. `ProxyPassword` holds the password in clear in memory; the file holds it protected.
struct Settings
{
    bool CaseSensitive = false;
    QString LastURL;
    qint16 NumberCrawlers = 0;
    qint32 LastProjectId = 0;
    QString ExtentionList;
    qint16 TimeoutSec = 0;
    QString GoogleLang;
    /// Address of the search engine that the site: import and the URL index check ask (scheme, host and
    /// port, e.g. "http://www.example.com"); empty: nothing is asked.
    QString SearchEngineUrl;
    /// The product's web root ("https://.../"): the generated-by comments, the program's own user agent,
    /// the update check and "Visit website" use it; its "info/" page is the information address.
    QString ProductAddress;
    /// Sitemap ping endpoint up to the encoded sitemap address ("http://host/ping?sitemap="); empty: no
    /// ping is sent.
    QString SitemapPingUrl;
    /// URL-list notification endpoint up to the encoded address (an appid is part of this text); empty: no
    /// notification is sent.
    QString UrllistNotifyUrl;
    /// The page opened after a failed URL-list notification; empty: none.
    QString UrllistNotifyHelpUrl;
    bool GZipDLLAvailable = false;
    bool CrawlerOnStart = false;
    qint16 CrawlerWatchRefresh = 0;
    bool CrawlerCleanUrl = false;
    QString UserAgent;
    double AverageWait = 0;
    qint32 MaxPageSizeKB = 0;
    QString LastUpdateCheckStr;
    QString UrlSortFields;
    qint16 UrlSortColumn = 0;
    qint16 UrlSortOrder = 0;
    qint32 UrlShowCount = 0;
    QString DbConnection;
    QString DbTablePrefix;
    bool UseStyleSheet = false;
    qint16 PatternMatchMode = 0;
    qint16 CompressMode = 0;
    bool ProxyOn = false;
    QString ProxyServer;
    QString ProxyUsername;
    QString ProxyPassword;
    QString ProxyBypass;
    qint32 SplitUrlCount = 0;
    qint32 SplitKByte = 0;
    QString LanguageCode;
    std::array<QString, 11> UserAgentLast;
    std::array<QString, 11> DatabaseFileLast;
    QString DatabaseFileNow;
    /// Base addresses (scheme and host) of the outside services of the URL list's page tools; an empty
    /// one hides its tools.
    QString PageToolsAnalysisHost;
    QString PageToolsGoogleHost;
    QString PageToolsHtmlValidatorHost;
    QString PageToolsCssValidatorHost;
    QString PageToolsAccessibilityHost;
    QString PageToolsGrayscaleHost;
    QString PageToolsSpellCheckHost;
    QString PageToolsSpeedHost;

    /// The default of `ProductAddress`: a placeholder under a name reserved for examples.
    static QString defaultProductAddress();

    /// A host under a name reserved for examples ("example", "invalid" and the names under them) stands
    /// for an address that was never filled in.
    static bool isPlaceholderHost(const QString& host);

    /// An address of a real product site: it names a host, and no placeholder one.
    static bool isRealProductAddress(const QString& address);

    /// `ProductAddress` + "info/".
    [[nodiscard]] QString productInfoAddress() const;

    /// The one settings record of the program; all zero until `read`.
    static Settings& current();

    /// The six built-in user agents, entries 1 to 6 (index 0 unused); the start-up sequence fills them
    /// before `read`. Entry 4 is the program's own agent and the default of `UserAgent`.
    static std::array<QString, 7>& builtInUserAgents();

    /// Full path of the settings file.
    static QString filePath();

    /// Fills every field from the settings file. A missing key, a value that is no number where a number
    /// belongs, or a number outside the field's type gives the field's default; numbers are clamped to
    /// `SettingsRange`. Numbers are read with "." or "," as decimal separator. No file: all defaults.
    static void read();

    /// Writes every field, in the file's key order, in one step; the file gets mode 0600 and every other
    /// line of it stays. False when the file could not be written (it is then unchanged).
    static bool save();

    /// Makes the agent current; a new agent becomes entry 1 of the recent user agents (entry 10 drops out),
    /// one already listed (exact letter case) keeps its place. Memory only.
    static void addUserAgent(const QString& agent);

    /// Makes the path current and puts it, spelled as passed, at entry 1 of the recent database files;
    /// entries equal to it without regard to letter case are dropped and the rest close up. Memory only.
    static void setDatabase(const QString& path);

    /// The menu caption of recent database entry n (1 to 10): "&n  path", or "" when the entry is empty
    /// (its item is then hidden).
    static QString recentDatabaseCaption(int entry);

    /// A key of the settings file, or the default when the key is absent (cut to 1999 characters).
    static QString readKey(const QString& section, const QString& key, const QString& defaultValue);

    /// Writes one key of the settings file; false when it could not be written.
    static bool writeKey(const QString& section, const QString& key, const QString& value);
};

/// The ranges that reading enforces and that the options dialog offers.
namespace SettingsRange {
constexpr int NumberCrawlersMin = 1;
constexpr int NumberCrawlersMax = 15;
constexpr int TimeoutSecMin = 10;
constexpr int TimeoutSecMax = 120;
constexpr double AverageWaitMin = 0;
constexpr double AverageWaitMax = 30;
constexpr int SplitKByteMin = 10;
constexpr int SplitKByteMax = 9999;
constexpr int SplitUrlCountMin = 100;
constexpr int SplitUrlCountMax = 49999;
constexpr int MaxPageSizeKBMin = 10;
constexpr int MaxPageSizeKBMax = 10000;
constexpr int CrawlerWatchRefreshMin = 2;
constexpr int CrawlerWatchRefreshMax = 90;
constexpr int UrlShowCountMin = 0;
constexpr int UrlShowCountMax = 100000;
} // namespace SettingsRange
