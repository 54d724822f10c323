#pragma once
#include <QString>

class KeyedList;

/// A read-only snapshot of one row of `Projects`: the project's options, its FTP settings, the number of
/// its URLs and the names of its folder and files. Load it with `GetProject`; loading again replaces
/// every value.
class ProjectRecord
{
public:
    /// The key of the FTP settings that tells whether a project uploads its files ("1" when it does).
    static constexpr char kFtpOnKey[] = "FtpOn";

    /// True when the project's FTP settings have `FtpOn` set to "1" (the export's rule).
    static bool ftpIsOn(const KeyedList& ftpSettings);

    /// Keys of the FTP settings that the publishing runs read: the plain files and the gzip copies are
    /// uploaded.
    static constexpr char kFtpXmlKey[] = "FtpXML";
    static constexpr char kFtpGzKey[] = "FtpGZ";

    /// True when the FTP settings hold a number other than 0 under the key (FtpOn, FtpXML, FtpGZ...).
    static bool ftpFlag(const KeyedList& ftpSettings, const char* key);

    /// `ProjectId` of the no-project state, and the text that stands in for its names.
    static constexpr qint32 kNoProjectId = -999;
    static const QString kNoProjectText;

    ProjectRecord() = default;

    /// Loads the project's row; false (and the no-project state) when there is none or the query fails.
    [[nodiscard]] bool load(qint32 projectId);

    /// The project's record; for a project that does not exist (deleted meanwhile) the stand-in values that
    /// a failed `load` leaves, for callers that go on with them.
    static ProjectRecord orStandIn(qint32 projectId);

    bool removeHtmlComments() const { return m_removeHtmlComments; }

    qint16 crawlPriority() const { return m_crawlPriority; }

    bool sitemapFrequencyInclude() const { return m_sitemapFrequencyInclude; }

    bool sitemapPriorityInclude() const { return m_sitemapPriorityInclude; }

    bool sitemapDateInclude() const { return m_sitemapDateInclude; }

    bool removeSlash() const { return m_removeSlash; }

    QString custom404() const { return m_custom404; }

    /// What happens to a URL aborted as not found: 0 nothing, 1 delete its row, 2 exclude it.
    qint16 actionError404() const { return m_actionError404; }

    qint32 projectId() const { return m_projectId; }

    QString mainUrl() const { return m_mainUrl; }

    QString extensionCrawlList() const { return m_extentionCrawlList; }

    QString extensionCheckList() const { return m_extentionCheckList; }

    bool caseSensitive() const { return m_caseSensitive; }

    QString projectName() const { return m_projectName; }

    /// A new keyed collection filled from the project's FTP settings text; the caller owns it.
    KeyedList ftpSettings() const;

    /// Number of the project's rows in `URLs` (0 when the query fails).
    qint32 urlCount() const;

    /// The project folder without a final separator: the stored path resolved against the data folder,
    /// or a folder named after the project inside "Projects". Created unless `dontCreate`.
    QString projectPath(bool dontCreate = false) const;

    /// Full path of the sitemap file: the stored name resolved against the project folder, or
    /// "sitemap.xml" in it. The project folder is created.
    QString sitemapFile() const;

    /// Full path of the URL-list file ("urllist.txt" in the project folder by default).
    QString urllistFile() const;

    /// A file in the project folder.
    QString generalFileName(const QString& filename, bool dontCreate = false) const;
    QString statFileName(bool dontCreate = false) const;
    QString robotsFileName(bool dontCreate = false) const;
    QString abortedFileName(bool dontCreate = false) const;

    /// The folder name that a project of this name gets inside "Projects": the eleven characters
    /// \ : blank , / > < ; * ? | replaced by "_"; "ProjectId_" and the number when the name is empty or
    /// would not name a folder inside "Projects" ("." or "..").
    static QString folderName(const QString& projectName, qint32 projectId);

private:
    void reset();
    QString resolveFile(const QString& storedFile, const QString& defaultName) const;

    QString m_projectName;
    bool m_caseSensitive = false;
    QString m_extentionCrawlList;
    QString m_extentionCheckList;
    QString m_mainUrl;
    qint32 m_projectId = 0;
    QString m_ftpSettings;
    bool m_removeSlash = false;
    QString m_custom404;
    qint16 m_actionError404 = 0;
    bool m_sitemapDateInclude = false;
    bool m_sitemapPriorityInclude = false;
    bool m_sitemapFrequencyInclude = false;
    qint16 m_crawlPriority = 0;
    QString m_projectPath;
    QString m_sitemapFile;
    QString m_urllistFile;
    bool m_removeHtmlComments = false;
};
