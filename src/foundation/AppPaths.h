#pragma once
#include <QString>
#include <QStringList>

/// Where the program finds its files.
///
/// Read-only resources (language files, templates, the template database, the style sheet) sit beside
/// the executable in a build tree, or in `<prefix>/share/quarrimondel` when installed.
/// Writable files: when `QUARRIMONDEL_HOME` is set, everything lives in that one folder; otherwise the
/// settings and key file live in the per-user config folder and logs, databases, "Projects" and reports
/// in the per-user data folder. Writable folders are created with mode 0700.
namespace AppPaths {

/// The program's name as it appears in file names ("DEBUG_Quarrimondel.LOG", "Quarrimondel.Ini").
QString programName();

/// Folder of read-only resources.
QString resourceDir();

/// Folder of the settings file and the key file (created when missing).
QString configDir();

/// Folder of logs, databases, reports and "Projects" (created when missing).
QString dataDir();

/// The default folder of project folders: dataDir() + "/Projects" (created when missing).
QString projectsDir();

/// The project database of a first start: "Quarrimondel.db3" in the data folder.
QString defaultDatabaseFile();

/// Folder of the client certificates of the machine ("Local Machine Store"): /etc/quarrimondel/certs, or
/// "machine-certs" in `QUARRIMONDEL_HOME`. Not created.
QString machineCertificatesDir();

/// Folder of the user's client certificates ("Current User Store"): "certs" in the data folder. Not created.
QString userCertificatesDir();

/// Full path of a read-only resource file.
QString resourceFile(const QString& name);

/// Creates a folder (and its parents) with mode 0700; true when it exists afterwards.
bool ensureDir(const QString& path);

/// Full path of the first of the named programs found on the search path; empty when none is there.
QString findProgram(const QStringList& names);

} // namespace AppPaths
