#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

/// The parts of the FTP upload jobs that open no window: the log-file names, the private folder of uploads
/// without a project, the verification files and the FTP test file with their names, and the choice of a
/// project's sitemap files for "Upload sitemap.xml/.gz now".
namespace UploadJobs {

/// How a typed Yahoo! verification file name is taken.
enum class NameVerdict
{
    Accepted,
    /// Not of the expected form; the user may take it anyway.
    Doubtful,
    /// No plain file name (a folder part, "..", a control character): never taken.
    Refused,
};

/// The folder of files and logs of uploads without a project: private to the user, in the data folder.
QString noProjectFolder();

/// A new log file in `folder` for an upload started at `now`: "$FTP_yyyy-MM-dd_HH-mm--ss.LOG", with "_2",
/// "_3"... before ".LOG" when that name is taken. The file is created (empty) so that the next upload
/// takes another name.
QString newLogFile(const QString& folder, const QDateTime& now);

/// "<!-- Created by Quarrimondel <short date>/<HH:mm> <version> -->".
QString creatorComment(const QDateTime& now, const QString& version);

/// True for a name that is one path component: not empty, no "/", "\", no "." or "..", no control
/// character.
bool isPlainFileName(const QString& name);

/// A Google verification file name: "google" at the start and ".htm" or ".html" at the end (any case).
bool isGoogleName(const QString& name);

/// A Yahoo! verification file name: "y" at the start and ".txt", ".htm" or ".html" at the end (any case).
NameVerdict yahooNameVerdict(const QString& name);

/// The Google verification file's text (lines joined by CR LF, without the final line end).
QString googleFileText(const QString& creatorComment);

/// The Yahoo! verification file's text: the HTML form for a name ending in ".htm" or ".html", else the key
/// alone.
QString yahooFileText(const QString& fileName, const QString& key);

/// The FTP test file "$test.xml": 100 test items and the creator comment.
QString testFileText(const QString& creatorComment);

/// The project's own sitemap files filtered for an upload: the plain files and "testmap.xml" of the project
/// folder when `plain`, then the gzip copies and "testmap.xml.gz" when `gzip`, each only when it exists and
/// is none of the program's own files.
QStringList
sitemapUploadFiles(const QStringList& ownFiles, const QString& projectFolder, bool plain, bool gzip);

} // namespace UploadJobs
