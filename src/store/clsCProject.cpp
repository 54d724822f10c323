/*
 * Loads one row of Projects into this object's fields and derives the project's folder and file
 * paths from them. GetProject first runs the statement that names every column and reads it by
 * position; when that statement is not active it reads SELECT * by column name, so a column the
 * row lacks becomes Null. When no row comes back, ResetProject sets the no-project state.
 * ProjectPath builds the folder from the stored path or the project name and creates it unless
 * told not to. Every file helper goes through ProjectPath, so asking for a file name can create
 * the folder.
 */
#include "store/clsCProject.h"

#include <array>

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "foundation/AppPaths.h"
#include "foundation/clsXCollection.h"
#include "foundation/modXDAO.h"
#include "foundation/modXFiles.h"
#include "store/CrawlDb.h"

const QString clsCProject::kNoProjectText = QStringLiteral("x-no-project-x");

namespace {

// Both separators count, so stored paths written with either slash are trimmed alike.
bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

/// A folder path without its final separator; a root ("/", "D:\") keeps it.
QString withoutFinalSeparator(QString path)
{
    // "D:\" and "D:/" are the only three-character drive roots kept whole; "D:\x\" becomes "D:\x",
    // and "/" is kept because its size is 1.
    const bool driveRoot = path.size() == 3 && path.at(1) == QLatin1Char(':');
    if (path.size() > 1 && !driveRoot && isSeparator(path.back()))
        path.chop(1);
    return path;
}

/// The columns that the record reads, in the order of the statement that names them.
enum ProjectColumn
{
    // nextValues and namedColumnsSql index kProjectColumnNames by these values, so each name must
    // sit at the position of its enumerator.
    colProjectName,
    colCaseSensitive,
    colExtentionList,
    colExtentionCheckList,
    colMainUrl,
    colProjectId,
    colFtpSettings,
    colRemoveSlash,
    colCustom404,
    colActionError404,
    colSitemapDateInclude,
    colSitemapPriorityInclude,
    colSitemapFrequencyInclude,
    colCrawlPriority,
    colProjectPath,
    colSitemapFile,
    colUrllistFile,
    colRemoveHtmlComments,
    // The last enumerator is the column count and sizes both arrays; a new column needs its
    // enumerator and its name added at the same position.
    kProjectColumnCount
};

constexpr std::array<const char*, kProjectColumnCount> kProjectColumnNames = {"ProjectName",
                                                                              "CaseSensitive",
                                                                              "ExtentionList",
                                                                              "ExtentionCheckList",
                                                                              "MainUrl",
                                                                              "ProjectId",
                                                                              "FtpSettings",
                                                                              "RemoveSlash",
                                                                              "Custom404",
                                                                              "ActionError404",
                                                                              "Sitemap_DateInclude",
                                                                              "Sitemap_PriorityInclude",
                                                                              "Sitemap_FrequencyInclude",
                                                                              "CrawlPriority",
                                                                              "ProjectPath",
                                                                              "SitemapFile",
                                                                              "UrllistFile",
                                                                              "RemoveHtmlComments"};

using ProjectValues = std::array<QVariant, kProjectColumnCount>;

/// The statement that names the columns, so that it stays prepared from one load to the next.
const QString& namedColumnsSql()
{
    // The lambda runs once and joins the names in enumerator order, giving "SELECT ProjectName,
    // CaseSensitive, … FROM [TAB]Projects WHERE ProjectId = ?". Every call returns the same text.
    static const QString sql = [] {
        QStringList names;
        for (const char* name : kProjectColumnNames)
            names << QLatin1String(name);
        return QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
               + QStringLiteral(" FROM [TAB]Projects WHERE ProjectId = ?");
    }();
    return sql;
}

/// The values of the statement's next row: by position from the named statement, else by name (a
/// column the file lacks reads as Null). False when there is no row.
bool nextValues(QSqlQuery& query, bool byPosition, ProjectValues& values)
{
    if (!query.next())
        return false;
    // A record is fetched only for the by-name read; reading by position needs no lookup.
    const QSqlRecord record = byPosition ? QSqlRecord() : query.record();
    for (int column = 0; column < kProjectColumnCount; ++column) {
        // indexOf gives -1 for a column the row lacks, which the next line turns into a Null
        // value.
        const int at = byPosition ? column : record.indexOf(QLatin1String(kProjectColumnNames[column]));
        values[column] = at < 0 ? QVariant() : query.value(at);
    }
    return true;
}

// Any nonzero number counts as set, so both 1 and -1 give true.
bool flag(const QVariant& value)
{
    return Db_NzLong(value) != 0;
}

} // namespace

bool clsCProject::GetProject(qint32 p_lngProjectId)
{
    ProjectValues values;
    bool found = false;
    // The project number is bound to the single placeholder.
    CrawlDbStatement named(g_objDbMain(), namedColumnsSql(), {p_lngProjectId});
    if (named.isActive()) {
        found = nextValues(named.query(), true, values);
    } else {
        // A file that lacks one of the columns is read whole.
        CrawlDbStatement whole(g_objDbMain(),
                               QStringLiteral("SELECT * FROM [TAB]Projects WHERE ProjectId = ?"),
                               {p_lngProjectId});
        // An inactive statement yields no row either, so a failing fallback also ends in the
        // no-project state.
        found = nextValues(whole.query(), false, values);
    }
    if (!found) {
        ResetProject();
        return false;
    }
    // Every value is replaced, so nothing of a project loaded before survives.
    m_strProjectName = Db_NzString(values[colProjectName]);
    m_blnCaseSensitive = flag(values[colCaseSensitive]);
    m_strExtentionCrawlList = Db_NzString(values[colExtentionList]);
    m_strExtentionCheckList = Db_NzString(values[colExtentionCheckList]);
    m_strMainUrl = Db_NzString(values[colMainUrl]);
    // The number is taken from the row, not from the argument.
    m_lngProjectId = Db_NzLong(values[colProjectId]);
    m_strFtpSettings = Db_NzString(values[colFtpSettings]);
    m_blnRemoveSlash = flag(values[colRemoveSlash]);
    m_strCustom404 = Db_NzString(values[colCustom404]);
    m_intActionError404 = qint16(Db_NzLong(values[colActionError404]));
    m_blnSitemapDateInclude = flag(values[colSitemapDateInclude]);
    m_blnSitemapPriorityInclude = flag(values[colSitemapPriorityInclude]);
    m_blnSitemapFrequencyInclude = flag(values[colSitemapFrequencyInclude]);
    m_intCrawlPriority = qint16(Db_NzLong(values[colCrawlPriority]));
    m_strProjectPath = Db_NzString(values[colProjectPath]);
    m_strSitemapFile = Db_NzString(values[colSitemapFile]);
    m_strUrllistFile = Db_NzString(values[colUrllistFile]);
    m_blnRemoveHtmlComments = flag(values[colRemoveHtmlComments]);
    return true;
}

void clsCProject::ResetProject()
{
    // These defaults differ from the member initializers: here the three sitemap flags and
    // RemoveHtmlComments are true. The path fields are cleared, so the path helpers fall back to
    // the folder built from the name and to the default file names.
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
    // The collection is filled from the stored settings text.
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
    // Each of these characters becomes "_": "My Site: v1" becomes "My_Site__v1".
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
        // The stored path is resolved against the data folder, not the projects folder.
        path = File_ResolveRelative(m_strProjectPath, AppPaths::dataDir());
    }
    // Callers append "/" and a file name, so a kept final separator would double it.
    path = withoutFinalSeparator(path);
    if (!p_blnDontCreate)
        AppPaths::ensureDir(path);
    return path;
}

QString clsCProject::resolveFile(const QString& storedFile, const QString& defaultName) const
{
    // The folder is always created here, even when the stored file name points elsewhere.
    const QString folder = ProjectPath();
    if (storedFile.isEmpty())
        return folder + QLatin1Char('/') + defaultName;
    // A stored name is resolved against the project folder.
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
    // The flag goes on to ProjectPath, so FileName_Stat(true) and the other fixed names build a
    // path without creating the folder.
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
