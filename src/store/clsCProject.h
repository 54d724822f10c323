#pragma once
#include <QString>

class clsXCollection;

/// A read-only snapshot of one row of `Projects`: the project's options, its FTP settings, the number of
/// its URLs and the names of its folder and files. Load it with `GetProject`; loading again replaces
/// every value.
class clsCProject
{
public:
    /// `ProjectId` of the no-project state, and the text that stands in for its names.
    static constexpr qint32 kNoProjectId = -999;
    static const QString kNoProjectText;

    clsCProject() = default;

    /// Loads the project's row; false (and the no-project state) when there is none or the query fails.
    bool GetProject(qint32 p_lngProjectId);

    bool RemoveHtmlComments() const { return m_blnRemoveHtmlComments; }

    qint16 CrawlPriority() const { return m_intCrawlPriority; }

    bool Sitemap_FrequencyInclude() const { return m_blnSitemapFrequencyInclude; }

    bool Sitemap_PriorityInclude() const { return m_blnSitemapPriorityInclude; }

    bool Sitemap_DateInclude() const { return m_blnSitemapDateInclude; }

    bool RemoveSlash() const { return m_blnRemoveSlash; }

    QString Custom404() const { return m_strCustom404; }

    /// What happens to a URL aborted as not found: 0 nothing, 1 delete its row, 2 exclude it.
    qint16 ActionError404() const { return m_intActionError404; }

    qint32 ProjectId() const { return m_lngProjectId; }

    QString MainUrl() const { return m_strMainUrl; }

    QString ExtentionCrawlList() const { return m_strExtentionCrawlList; }

    QString ExtentionCheckList() const { return m_strExtentionCheckList; }

    bool CaseSensitive() const { return m_blnCaseSensitive; }

    QString ProjectName() const { return m_strProjectName; }

    /// A new keyed collection filled from the project's FTP settings text; the caller owns it.
    clsXCollection FtpSettings_Get() const;

    /// Number of the project's rows in `URLs` (0 when the query fails).
    qint32 Count_Items_URL() const;

    /// The project folder without a final separator: the stored path resolved against the data folder,
    /// or a folder named after the project inside "Projects". Created unless `p_blnDontCreate`.
    QString ProjectPath(bool p_blnDontCreate = false) const;

    /// Full path of the sitemap file: the stored name resolved against the project folder, or
    /// "sitemap.xml" in it. The project folder is created.
    QString SitemapFile() const;

    /// Full path of the URL-list file ("urllist.txt" in the project folder by default).
    QString UrllistFile() const;

    /// A file in the project folder.
    QString FileName_General(const QString& p_strFilename, bool p_blnDontCreate = false) const;
    QString FileName_Stat(bool p_blnDontCreate = false) const;
    QString FileName_Robots(bool p_blnDontCreate = false) const;
    QString FileName_Aborted(bool p_blnDontCreate = false) const;

    /// The folder name that a project of this name gets inside "Projects": the eleven characters
    /// \ : blank , / > < ; * ? | replaced by "_"; "ProjectId_" and the number when the name is empty or
    /// would not name a folder inside "Projects" ("." or "..").
    static QString ProjectFolderName(const QString& projectName, qint32 projectId);

private:
    void ResetProject();
    QString resolveFile(const QString& storedFile, const QString& defaultName) const;

    QString m_strProjectName;
    bool m_blnCaseSensitive = false;
    QString m_strExtentionCrawlList;
    QString m_strExtentionCheckList;
    QString m_strMainUrl;
    qint32 m_lngProjectId = 0;
    QString m_strFtpSettings;
    bool m_blnRemoveSlash = false;
    QString m_strCustom404;
    qint16 m_intActionError404 = 0;
    bool m_blnSitemapDateInclude = false;
    bool m_blnSitemapPriorityInclude = false;
    bool m_blnSitemapFrequencyInclude = false;
    qint16 m_intCrawlPriority = 0;
    QString m_strProjectPath;
    QString m_strSitemapFile;
    QString m_strUrllistFile;
    bool m_blnRemoveHtmlComments = false;
};
