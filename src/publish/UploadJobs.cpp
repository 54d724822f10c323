/*
 * Builds the parts of FTP upload jobs that need no window: log-file names, the private folder for
 * uploads without a project, the texts and names of the verification and test files, and the list
 * of sitemap files to send. No function keeps state between calls. noProjectFolder and newLogFile
 * create things on disk, while sitemapUploadFiles only checks that files exist.
 */
#include "publish/UploadJobs.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include "foundation/AppPaths.h"
#include "store/ProjectFiles.h"

namespace {

// The generated files join their lines with CR LF whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");

bool endsWithAny(const QString& name, std::initializer_list<QLatin1String> ends)
{
    for (QLatin1String end : ends) {
        if (name.endsWith(end, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isHtmlName(const QString& name)
{
    return endsWithAny(name, {QLatin1String(".htm"), QLatin1String(".html")});
}

} // namespace

QString UploadJobs::noProjectFolder()
{
    const QString folder = QDir(AppPaths::dataDir()).filePath(QStringLiteral("FtpUploads"));
    (void)AppPaths::ensureDir(folder);
    return folder;
}

QString UploadJobs::newLogFile(const QString& folder, const QDateTime& now)
{
    const QString stem = QStringLiteral("$FTP_") + now.toString(QStringLiteral("yyyy-MM-dd_HH-mm--ss"));
    QDir dir(folder);
    // The first try (n = 1) uses the bare stem; from n = 2 on, a suffix goes before ".LOG". So
    // with "<stem>.LOG" taken, the next try is "<stem>_2.LOG".
    for (int n = 1;; ++n) {
        const QString name =
            stem + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".LOG");
        QFile file(dir.filePath(name));
        // NewOnly: a name that another upload holds already is never shared.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        // Opening failed on a name that does not exist, so the folder itself takes no file; more
        // numbers would fail the same way, so this name is returned.
        if (!file.exists())
            return file.fileName(); // the folder takes no file: the window reports its failed writes
    }
}

QString UploadJobs::creatorComment(const QDateTime& now, const QString& version)
{
    // The date follows the user's system locale, and the time is always 24-hour.
    const QLocale locale = QLocale::system();
    return QStringLiteral("<!-- Created by Quarrimondel ") + locale.toString(now.date(), QLocale::ShortFormat)
           + QLatin1Char('/') + now.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + version
           + QStringLiteral(" -->");
}

bool UploadJobs::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        // Both separators and control characters are refused, so a name stays one component on
        // either kind of server.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool UploadJobs::isGoogleName(const QString& name)
{
    return isPlainFileName(name) && name.startsWith(QLatin1String("google"), Qt::CaseInsensitive)
           && isHtmlName(name);
}

UploadJobs::NameVerdict UploadJobs::yahooNameVerdict(const QString& name)
{
    if (!isPlainFileName(name))
        return NameVerdict::Refused;
    // A name that passes the plain check but misses the expected start or ending is Doubtful, not
    // Refused, so the caller can still offer it.
    if (name.startsWith(QLatin1Char('y'), Qt::CaseInsensitive)
        && endsWithAny(name, {QLatin1String(".txt"), QLatin1String(".htm"), QLatin1String(".html")}))
        return NameVerdict::Accepted;
    return NameVerdict::Doubtful;
}

QString UploadJobs::googleFileText(const QString& creatorComment)
{
    return QStringLiteral("<html><head><meta name=robots content=none></head><body>") + kCrLf
           + QStringLiteral("<p>No content required for the verification file.</p></body></html>") + kCrLf
           + creatorComment;
}

QString UploadJobs::yahooFileText(const QString& fileName, const QString& key)
{
    if (!isHtmlName(fileName))
        return key;
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">") + kCrLf
           + QStringLiteral("<html><head><meta name=\"robots\" content=\"none\"></head><body>") + kCrLf
           + QStringLiteral("<!-- ") + key + QStringLiteral(" -->") + kCrLf
           + QStringLiteral("</body></html>");
}

QString UploadJobs::testFileText(const QString& creatorComment)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCrLf
                   + QStringLiteral("<testitems>") + kCrLf;
    // The closing tag shares the 100th item's line; the creator comment follows the last CR LF
    // with no line end of its own.
    for (int n = 1; n <= 100; ++n) {
        text += QStringLiteral("<item><content>test %1</content></item>").arg(n);
        text += n == 100 ? QStringLiteral("</testitems>") : QString();
        text += kCrLf;
    }
    return text + creatorComment;
}

QStringList UploadJobs::sitemapUploadFiles(const QStringList& ownFiles,
                                           const QString& projectFolder,
                                           bool plain,
                                           bool gzip)
{
    QStringList plainFiles;
    QStringList gzipFiles;
    // The hand-made test sitemap of the project folder goes along with each kind.
    const QDir folder(projectFolder);
    // Both testmap files are always candidates; the .gz check below decides which list each one
    // goes to.
    const QStringList candidates = ownFiles
                                   + QStringList{folder.filePath(QStringLiteral("testmap.xml")),
                                                 folder.filePath(QStringLiteral("testmap.xml.gz"))};
    const ProjectFiles::ProgramFileSet programFiles;
    for (const QString& path : candidates) {
        // A path listed twice is sent once; the check compares the exact text of the path.
        if (plainFiles.contains(path) || gzipFiles.contains(path))
            continue;
        if (!QFile::exists(path))
            continue;
        // A project that names the program's own files never sends them anywhere.
        if (programFiles.isProgramFile(path))
            continue;
        if (path.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
            gzipFiles << path;
        else
            plainFiles << path;
    }
    // Plain files come first in the result, then gzip files, each group in the order of ownFiles
    // with its testmap file last.
    return (plain ? plainFiles : QStringList()) + (gzip ? gzipFiles : QStringList());
}
