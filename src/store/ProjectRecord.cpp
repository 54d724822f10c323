/*
 * Reads one Projects row into the record's members and derives the project's folder and file paths
 * from them. load prepares a statement that names each column the record uses, in ProjectColumn
 * order, and reads the row by position. When that statement cannot run, it selects the whole row
 * and reads each column by name, so a column the file lacks comes back as an invalid value. A row
 * that is not found sends the record through reset to the no-project state. Every file-name method
 * goes through projectPath, which creates the folder by default, so asking for a file name can
 * create a directory.
 */
#include "store/ProjectRecord.h"

#include <array>

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/KeyedList.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"

// The text that reset puts into the name, both extension lists and the main URL of the no-project
// state.
const QString ProjectRecord::kNoProjectText = QStringLiteral("x-no-project-x");

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

/// A folder path without its final separator; a root ("/", "D:\") keeps it.
QString withoutFinalSeparator(QString path)
{
    // A drive root such as "D:\" is three characters with a colon second, and it keeps its
    // separator, as does the one-character "/"; "C:\work\" becomes "C:\work".
    const bool driveRoot = path.size() == 3 && path.at(1) == QLatin1Char(':');
    if (path.size() > 1 && !driveRoot && isSeparator(path.back()))
        path.chop(1);
    return path;
}

/// The columns that the record reads, in the order of the statement that names them.
enum ProjectColumn
{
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
    // Not a column but the number of them, which sizes kProjectColumnNames and ProjectValues.
    kProjectColumnCount
};

// Must list the names in the same order as ProjectColumn, because values from the named statement
// are read by position.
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
    // Built once on the first call and reused, so each load passes the same SQL text.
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
bool nextValues(StoreStatement& query, bool byPosition, ProjectValues& values)
{
    if (!query.next())
        return false;
    for (int column = 0; column < kProjectColumnCount; ++column) {
        // Read by name, the index is -1 for a column the row lacks, and that becomes an invalid
        // QVariant below.
        const int at = byPosition ? column : query.columnIndex(QLatin1String(kProjectColumnNames[column]));
        values[column] = at < 0 ? QVariant() : query.value(at);
    }
    return true;
}

// Any nonzero number counts as set, so 2 or -1 count as much as 1.
bool flag(const QVariant& value)
{
    return SqlValues::nzLong(value) != 0;
}

} // namespace

ProjectRecord ProjectRecord::orStandIn(qint32 projectId)
{
    ProjectRecord record;
    // A failed load has already left the no-project values from reset, and those are what the
    // caller gets.
    [[maybe_unused]] const bool found = record.load(projectId);
    return record;
}

bool ProjectRecord::load(qint32 projectId)
{
    ProjectValues values;
    bool found = false;
    // Binds the id to the single placeholder; isActive then tells whether the named statement
    // could run at all.
    StoreStatement named(Connections::main(), namedColumnsSql(), {projectId});
    if (named.isActive()) {
        found = nextValues(named, true, values);
    } else {
        // A file that lacks one of the columns is read whole.
        StoreStatement whole(Connections::main(),
                             QStringLiteral("SELECT * FROM [TAB]Projects WHERE ProjectId = ?"),
                             {projectId});
        found = nextValues(whole, false, values);
    }
    // Both a missing row and a fallback query that returns no row end here.
    if (!found) {
        reset();
        return false;
    }
    // Every value is replaced, so nothing of a project loaded before survives.
    m_projectName = SqlValues::nzString(values[colProjectName]);
    m_caseSensitive = flag(values[colCaseSensitive]);
    m_extentionCrawlList = SqlValues::nzString(values[colExtentionList]);
    m_extentionCheckList = SqlValues::nzString(values[colExtentionCheckList]);
    m_mainUrl = SqlValues::nzString(values[colMainUrl]);
    // The id is taken from the row, not from the argument.
    m_projectId = SqlValues::nzLong(values[colProjectId]);
    m_ftpSettings = SqlValues::nzString(values[colFtpSettings]);
    m_removeSlash = flag(values[colRemoveSlash]);
    m_custom404 = SqlValues::nzString(values[colCustom404]);
    m_actionError404 = qint16(SqlValues::nzLong(values[colActionError404]));
    m_sitemapDateInclude = flag(values[colSitemapDateInclude]);
    m_sitemapPriorityInclude = flag(values[colSitemapPriorityInclude]);
    m_sitemapFrequencyInclude = flag(values[colSitemapFrequencyInclude]);
    m_crawlPriority = qint16(SqlValues::nzLong(values[colCrawlPriority]));
    m_projectPath = SqlValues::nzString(values[colProjectPath]);
    m_sitemapFile = SqlValues::nzString(values[colSitemapFile]);
    m_urllistFile = SqlValues::nzString(values[colUrllistFile]);
    m_removeHtmlComments = flag(values[colRemoveHtmlComments]);
    return true;
}

void ProjectRecord::reset()
{
    // Unlike a default-constructed record, whose flags are all false and whose id is 0, the
    // no-project state turns the three sitemap options and comment removal on and takes
    // kNoProjectId.
    m_projectId = kNoProjectId;
    m_projectName = kNoProjectText;
    m_extentionCrawlList = kNoProjectText;
    m_extentionCheckList = kNoProjectText;
    m_mainUrl = kNoProjectText;
    m_ftpSettings.clear();
    m_custom404.clear();
    m_projectPath.clear();
    m_sitemapFile.clear();
    m_urllistFile.clear();
    m_caseSensitive = false;
    m_removeSlash = false;
    m_sitemapDateInclude = true;
    m_sitemapPriorityInclude = true;
    m_sitemapFrequencyInclude = true;
    m_removeHtmlComments = true;
    m_crawlPriority = 0;
    m_actionError404 = 0;
}

KeyedList ProjectRecord::ftpSettings() const
{
    KeyedList settings;
    // A fresh KeyedList is filled from m_ftpSettings on each call, so changes made to it never
    // reach the record.
    settings.setSerialText(m_ftpSettings);
    return settings;
}

qint32 ProjectRecord::urlCount() const
{
    // Counts only rows that carry this record's id; in the no-project state that id is
    // kNoProjectId.
    return SqlValues::nzLong(
        Connections::scalar(Connections::main(),
                            QStringLiteral("SELECT COUNT(*) FROM [TAB]URLs WHERE ProjectId = ?"),
                            {m_projectId}));
}

QString ProjectRecord::folderName(const QString& projectName, qint32 projectId)
{
    // Each of these eleven characters becomes an underscore, so "My Site: A/B" becomes
    // "My_Site__A_B".
    static const QString kReplaced = QStringLiteral("\\: ,/><;*?|");
    QString name = projectName;
    for (const QChar c : kReplaced)
        name.replace(c, QLatin1Char('_'));
    // "." and ".." would name the "Projects" folder itself or its parent.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("ProjectId_") + QString::number(projectId);
    return name;
}

QString ProjectRecord::projectPath(bool dontCreate) const
{
    QString path;
    // With no stored path, the folder sits under AppPaths::projectsDir() and takes its name from
    // folderName.
    if (m_projectPath.isEmpty()) {
        const QString projects = AppPaths::projectsDir();
        QString name = folderName(m_projectName, m_projectId);
        path = projects + QLatin1Char('/') + name;
        // The name may hold nothing that leads elsewhere; check the result all the same.
        if (QDir::cleanPath(path + QStringLiteral("/..")) != QDir::cleanPath(projects))
            path = projects + QStringLiteral("/ProjectId_") + QString::number(m_projectId);
    } else {
        // A stored path is resolved against the data folder and may lie outside "Projects"; the
        // parent check above applies only to the derived folder.
        path = Files::resolveRelative(m_projectPath, AppPaths::dataDir());
    }
    // Both branches pass through here, so only a root keeps a final separator.
    path = withoutFinalSeparator(path);
    // The folder is created after trimming, so the created folder matches the returned text.
    if (!dontCreate)
        AppPaths::ensureDir(path);
    return path;
}

QString ProjectRecord::resolveFile(const QString& storedFile, const QString& defaultName) const
{
    // Calls projectPath with its default, so the project folder is created even when the stored
    // file name resolves somewhere else.
    const QString folder = projectPath();
    if (storedFile.isEmpty())
        return folder + QLatin1Char('/') + defaultName;
    return Files::resolveRelative(storedFile, folder);
}

QString ProjectRecord::sitemapFile() const
{
    return resolveFile(m_sitemapFile, QStringLiteral("sitemap.xml"));
}

QString ProjectRecord::urllistFile() const
{
    return resolveFile(m_urllistFile, QStringLiteral("urllist.txt"));
}

QString ProjectRecord::generalFileName(const QString& filename, bool dontCreate) const
{
    // The file name is appended as given after a single "/", with no check of its own separators.
    return projectPath(dontCreate) + QLatin1Char('/') + filename;
}

QString ProjectRecord::statFileName(bool dontCreate) const
{
    return generalFileName(QStringLiteral("Last_Stats.txt"), dontCreate);
}

QString ProjectRecord::robotsFileName(bool dontCreate) const
{
    return generalFileName(QStringLiteral("Robots.txt"), dontCreate);
}

QString ProjectRecord::abortedFileName(bool dontCreate) const
{
    return generalFileName(QStringLiteral("Aborted.txt"), dontCreate);
}

bool ProjectRecord::ftpIsOn(const KeyedList& ftpSettings)
{
    // The match is exact text: "1" turns FTP on, while " 1", "2" or "1.0" do not, though ftpFlag
    // accepts those.
    return ftpSettings.item(QString::fromLatin1(ProjectRecord::kFtpOnKey)).toString() == QStringLiteral("1");
}

bool ProjectRecord::ftpFlag(const KeyedList& ftpSettings, const char* key)
{
    bool isNumber = false;
    // The text is trimmed and read as a number, so " 2 " gives true, "0" and "0.0" give false, and
    // "yes" gives false because it is not a number.
    const double value = ftpSettings.item(QString::fromLatin1(key)).toString().trimmed().toDouble(&isNumber);
    return isNumber && value != 0;
}
