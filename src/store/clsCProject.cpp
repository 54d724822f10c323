#include "store/clsCProject.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include "foundation/AppPaths.h"
#include "foundation/clsXCollection.h"
#include "foundation/modXDAO.h"
#include "foundation/modXFiles.h"
#include "store/CrawlDb.h"

const QString clsCProject::kNoProjectText = QStringLiteral("x-no-project-x");

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

/// A folder path without its final separator; a root ("/", "D:\") keeps it.
QString withoutFinalSeparator(QString path)
{
    const bool driveRoot = path.size() == 3 && path.at(1) == QLatin1Char(':');
    if (path.size() > 1 && !driveRoot && isSeparator(path.back()))
        path.chop(1);
    return path;
}

/// The values of one row by column name; a column the file lacks reads as Null.
class RowByName
{
public:
    explicit RowByName(const QSqlQuery& row)
        : m_row(row)
        , m_record(row.record())
    {
    }

    QVariant value(const char* field) const
    {
        const int column = m_record.indexOf(QLatin1String(field));
        return column < 0 ? QVariant() : m_row.value(column);
    }

private:
    const QSqlQuery& m_row;
    QSqlRecord m_record; // the names, taken once per row
};

bool flag(const RowByName& row, const char* field)
{
    return Db_NzLong(row.value(field)) != 0;
}

QString text(const RowByName& row, const char* field)
{
    return Db_NzString(row.value(field));
}

} // namespace

bool clsCProject::GetProject(qint32 p_lngProjectId)
{
    // Named columns keep the statement prepared from one call to the next; a file that lacks one of them
    // is read whole, and the missing ones read as Null.
    static const QString kNamedColumns = QStringLiteral(
        "SELECT ProjectName, CaseSensitive, ExtentionList, ExtentionCheckList, MainUrl, ProjectId, "
        "FtpSettings, "
        "RemoveSlash, Custom404, ActionError404, Sitemap_DateInclude, Sitemap_PriorityInclude, "
        "Sitemap_FrequencyInclude, CrawlPriority, ProjectPath, SitemapFile, UrllistFile, RemoveHtmlComments "
        "FROM [TAB]Projects WHERE ProjectId = ?");
    CrawlDbStatement named(g_objDbMain(), kNamedColumns, {p_lngProjectId});
    if (named.isActive())
        return TakeRow(named.query());
    CrawlDbStatement whole(
        g_objDbMain(), QStringLiteral("SELECT * FROM [TAB]Projects WHERE ProjectId = ?"), {p_lngProjectId});
    return TakeRow(whole.query());
}

bool clsCProject::TakeRow(QSqlQuery& query)
{
    if (!query.next()) {
        ResetProject();
        return false;
    }
    const RowByName row(query);
    // Every value is replaced, so nothing of a project loaded before survives.
    m_strProjectName = text(row, "ProjectName");
    m_blnCaseSensitive = flag(row, "CaseSensitive");
    m_strExtentionCrawlList = text(row, "ExtentionList");
    m_strExtentionCheckList = text(row, "ExtentionCheckList");
    m_strMainUrl = text(row, "MainUrl");
    m_lngProjectId = Db_NzLong(row.value("ProjectId"));
    m_strFtpSettings = text(row, "FtpSettings");
    m_blnRemoveSlash = flag(row, "RemoveSlash");
    m_strCustom404 = text(row, "Custom404");
    m_intActionError404 = qint16(Db_NzLong(row.value("ActionError404")));
    m_blnSitemapDateInclude = flag(row, "Sitemap_DateInclude");
    m_blnSitemapPriorityInclude = flag(row, "Sitemap_PriorityInclude");
    m_blnSitemapFrequencyInclude = flag(row, "Sitemap_FrequencyInclude");
    m_intCrawlPriority = qint16(Db_NzLong(row.value("CrawlPriority")));
    m_strProjectPath = text(row, "ProjectPath");
    m_strSitemapFile = text(row, "SitemapFile");
    m_strUrllistFile = text(row, "UrllistFile");
    m_blnRemoveHtmlComments = flag(row, "RemoveHtmlComments");
    return true;
}

void clsCProject::ResetProject()
{
    m_lngProjectId = kNoProjectId;
    m_strProjectName = kNoProjectText;
    m_strExtentionCrawlList = kNoProjectText;
    m_strExtentionCheckList = kNoProjectText;
    m_strMainUrl = kNoProjectText;
    m_strFtpSettings.clear();
    m_strCustom404.clear();
    m_strProjectPath.clear();
    m_strSitemapFile.clear();
    m_strUrllistFile.clear();
    m_blnCaseSensitive = false;
    m_blnRemoveSlash = false;
    m_blnSitemapDateInclude = true;
    m_blnSitemapPriorityInclude = true;
    m_blnSitemapFrequencyInclude = true;
    m_blnRemoveHtmlComments = true;
    m_intCrawlPriority = 0;
    m_intActionError404 = 0;
}

clsXCollection clsCProject::FtpSettings_Get() const
{
    clsXCollection settings;
    settings.SerialSet(m_strFtpSettings);
    return settings;
}

qint32 clsCProject::Count_Items_URL() const
{
    return Db_NzLong(CrawlDb_Scalar(g_objDbMain(),
                                    QStringLiteral("SELECT COUNT(*) FROM [TAB]URLs WHERE ProjectId = ?"),
                                    {m_lngProjectId}));
}

QString clsCProject::ProjectFolderName(const QString& projectName, qint32 projectId)
{
    static const QString kReplaced = QStringLiteral("\\: ,/><;*?|");
    QString name = projectName;
    for (const QChar c : kReplaced)
        name.replace(c, QLatin1Char('_'));
    // "." and ".." would name the "Projects" folder itself or its parent.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("ProjectId_") + QString::number(projectId);
    return name;
}

QString clsCProject::ProjectPath(bool p_blnDontCreate) const
{
    QString path;
    if (m_strProjectPath.isEmpty()) {
        const QString projects = AppPaths::projectsDir();
        QString name = ProjectFolderName(m_strProjectName, m_lngProjectId);
        path = projects + QLatin1Char('/') + name;
        // The name may hold nothing that leads elsewhere; check the result all the same.
        if (QDir::cleanPath(path + QStringLiteral("/..")) != QDir::cleanPath(projects))
            path = projects + QStringLiteral("/ProjectId_") + QString::number(m_lngProjectId);
    } else {
        path = File_ResolveRelative(m_strProjectPath, AppPaths::dataDir());
    }
    path = withoutFinalSeparator(path);
    if (!p_blnDontCreate)
        AppPaths::ensureDir(path);
    return path;
}

QString clsCProject::resolveFile(const QString& storedFile, const QString& defaultName) const
{
    const QString folder = ProjectPath();
    if (storedFile.isEmpty())
        return folder + QLatin1Char('/') + defaultName;
    return File_ResolveRelative(storedFile, folder);
}

QString clsCProject::SitemapFile() const
{
    return resolveFile(m_strSitemapFile, QStringLiteral("sitemap.xml"));
}

QString clsCProject::UrllistFile() const
{
    return resolveFile(m_strUrllistFile, QStringLiteral("urllist.txt"));
}

QString clsCProject::FileName_General(const QString& p_strFilename, bool p_blnDontCreate) const
{
    return ProjectPath(p_blnDontCreate) + QLatin1Char('/') + p_strFilename;
}

QString clsCProject::FileName_Stat(bool p_blnDontCreate) const
{
    return FileName_General(QStringLiteral("Last_Stats.txt"), p_blnDontCreate);
}

QString clsCProject::FileName_Robots(bool p_blnDontCreate) const
{
    return FileName_General(QStringLiteral("Robots.txt"), p_blnDontCreate);
}

QString clsCProject::FileName_Aborted(bool p_blnDontCreate) const
{
    return FileName_General(QStringLiteral("Aborted.txt"), p_blnDontCreate);
}
