#pragma once
#include <QString>

#include "store/ExchangeFile.h"

class StoreProgress;

/// A project written to and read from the project exchange file (format: `ExchangeFile.h`), and the
/// command that opens a project's folders or its sitemap address.

/// What an export holds.
enum ExportScope : int
{
    ExportComplete = 1, ///< settings, filter lists and URLs
    ExportSettings = 2, ///< settings (without name and main URL) and filter lists
    ExportFilters = 3,  ///< filter lists only
};

namespace ProjectExchange {

/// Writes the project's exchange file. An empty file name asks for one with the save dialog (proposing a
/// name in the project folder), and afterwards reports the export and opens the file's folder. The FTP
/// settings go in only for scopes 1 and 2 when the project uploads by FTP, and, when `ask` is set, only
/// when the user says so; their passwords never go in.
void exportProjects(qint32 projectId, const QString& fileName, bool ask, ExportScope scope);

/// Writes the file in one piece through a `SafeFile`: it replaces an earlier file only complete and synced;
/// false when it could not be written, and the earlier file is then unchanged.
[[nodiscard]] bool writeExchangeFile(qint32 projectId,
                                     const QString& path,
                                     ExportScope scope,
                                     bool includeFtp,
                                     const ExchangeStamp& stamp,
                                     StoreProgress& progress);

} // namespace ProjectExchange

/// What an import goes into.
enum ExchangeImportMode : int
{
    ImportAsk = 0,     ///< ask when interactive, else a new project
    ImportNew = 1,     ///< a new project
    ImportReplace = 2, ///< the selected project, whose URLs, lists and queue entries are replaced
};

namespace ProjectExchange {

/// Reads an exchange file into a new project or into the selected one. An empty file name asks with the
/// open dialog. The whole file is read and checked first; a damaged file changes nothing. The project
/// is written in one transaction. Names of the file are matched against the table's columns; keys come
/// from the database, never from the file; a path that leads outside the projects folder or into another
/// project's folder, the after-automation command and the automation flag only when the user confirms
/// them (never in an unattended run); URLs only as http/https addresses without control characters (others
/// are counted in the log), list entries without control characters. A file over
/// `ExchangeFile::kMaxFileBytes` is refused, and so is a file of the open database, unread. `interactive`:
/// questions and the closing message may be shown. `nameSuffix` is appended to the imported project name. The
/// number of the project that received the data; 0 when nothing was imported (dialog cancelled, damaged file,
/// project being crawled, database failure).
qint32 importFile(qint32 selectedProjectId,
                  const QString& fileName,
                  bool interactive,
                  const QString& nameSuffix,
                  ExchangeImportMode mode);

} // namespace ProjectExchange

/// What `ProjectExchange::openFile` opens.
enum class ProjectPlace
{
    SitemapFolder = 1,  ///< the folder of the project's sitemap file
    ProjectFolder = 2,  ///< the project folder, created when missing
    SitemapAddress = 3, ///< the web address of the sitemap's published copy (`PublishingRun::sitemapAddress`)
};

namespace ProjectExchange {

/// Opens a folder of the project with the desktop; the sitemap's address is not opened here.
void openFile(qint32 projectId, ProjectPlace place);

} // namespace ProjectExchange
