/*
 * Writes a project to a text exchange file and reads such a file back into a project. On export,
 * exportProjects picks and checks the path and asks about FTP settings. writeExchangeFile then
 * writes a header, one TABLE section per table chosen by the scope, and a footer through a
 * SafeFile that is committed only after every piece was written. On import, importFile reads and
 * checks the whole file and decides between a new project and replacing the selected one. It asks
 * all questions about paths and automation before writeImport opens a single immediate transaction
 * that clears, updates and inserts rows. Values from a file pass through rowValues, which never
 * takes keys, ProjectId or TempKey and cuts texts to their column sizes.
 */
#include "store/ProjectExchange.h"

#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/KeyedList.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeFile.h"
#include "foundation/SafeText.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/SystemInfo.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlControl.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectFiles.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/RowValues.h"
#include "store/StoreHost.h"
#include "store/UrlKeys.h"

namespace {

// Every piece written to the exchange file ends its lines with CR LF.
const QString kCrLf = QStringLiteral("\r\n");
// The place name under which every log entry of this file is written.
const QString kPlace = QStringLiteral("ProjectIO");

/// The keys of the FTP settings that hold passwords or a trusted certificate pin; an export never carries
/// them, and an import drops a pin (trust is never taken from a file).
const QStringList kFtpPasswordKeys = {
    QStringLiteral("Password"), QStringLiteral("ProxyPassword"), QStringLiteral("TlsPin")};
// Import removes only this key, while export removes all three keys above.
const QString kFtpPinKey = QStringLiteral("TlsPin");

// Interface texts.
constexpr int kTextPathQuestion = 6371;
constexpr int kTextPathInOtherProject = 6378;
constexpr int kTextTooLarge = 6372;
constexpr int kTextOwnFile = 6375;
constexpr int kTextOpenDatabaseFile = 6377;

/// The longest URL taken from a file, and the longest FTP settings text.
constexpr qsizetype kMaxUrlChars = 8192;
// 64 × 1024 = 65536 characters; a longer FtpSettings text from a file is dropped whole, not cut.
constexpr qsizetype kMaxFtpSettingsChars = 64 * 1024;

struct Column
{
    QString name;
    ExchangeKind kind = ExchangeKind::Text;
    bool primaryKey = false;
};

// Columns come in declaration order (cid), so exported fields follow the table's layout. A table
// name SQLite does not know yields an empty list.
QList<Column> tableColumns(const QString& table)
{
    QList<Column> columns;
    QSqlQuery query =
        SqlDatabase::run(Connections::main(),
                         QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"),
                         {table});
    while (query.next()) {
        const QString name = query.value(0).toString();
        columns.append(
            {name, ExchangeFile::columnKind(name, query.value(1).toString()), query.value(2).toInt() > 0});
    }
    return columns;
}

// SQLite column names ignore letter case, so every name check in this file does too.
bool containsAnyCase(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// ---- export ---------------------------------------------------------------------------------------------

/// One table section of the file.
struct ExportSection
{
    // sectionName is written as the TABLE Name attribute and read back on import. table is the
    // database table. order is an SQL suffix appended to the SELECT. labelText is the progress
    // label's text id. leftOut lists columns never written.
    QString sectionName;
    QString table;
    QString order;
    int labelText;
    QStringList leftOut;
};

// Parses the serialized settings, removes each password and pin key that exists, and serializes
// the rest, so every other setting keeps its value.
QString withoutFtpPasswords(const QString& serialText)
{
    KeyedList settings;
    settings.setSerialText(serialText);
    for (const QString& key : kFtpPasswordKeys) {
        if (settings.exists(key))
            settings.remove(key);
    }
    return settings.serialText();
}

// Complete gives Projects, the three lists and URLs. Settings gives Projects without name and main
// URL, plus the three lists. Any other scope gives only the three lists. The Projects section has
// no ORDER BY because it holds one row.
QList<ExportSection> exportSections(ExportScope scope, bool includeFtp)
{
    QList<ExportSection> sections;
    if (scope == ExportComplete || scope == ExportSettings) {
        QStringList leftOut = {QStringLiteral("ProjectId"), QStringLiteral("TempKey")};
        // FtpSettings is left out unless the caller decided to include it; even then, fieldLines
        // strips its passwords and pin.
        if (!includeFtp)
            leftOut << QStringLiteral("FtpSettings");
        if (scope == ExportSettings)
            leftOut << QStringLiteral("ProjectName") << QStringLiteral("MainUrl");
        sections.append({QStringLiteral("Projects"), QStringLiteral("Projects"), QString(), 148, leftOut});
    }
    sections.append({QStringLiteral("URLBan"),
                     QStringLiteral("UrlBan"),
                     QStringLiteral(" ORDER BY Url, UrlBanId"),
                     149,
                     {QStringLiteral("ProjectId"), QStringLiteral("TempKey"), QStringLiteral("UrlBanId")}});
    sections.append(
        {QStringLiteral("ParamDrop"),
         QStringLiteral("ParamDrop"),
         QStringLiteral(" ORDER BY ParamText, ParamDropId"),
         150,
         {QStringLiteral("ProjectId"), QStringLiteral("ParamDropId"), QStringLiteral("TempKey")}});
    sections.append(
        {QStringLiteral("ParamRemove"),
         QStringLiteral("ParamRemove"),
         QStringLiteral(" ORDER BY ParamText, ParamRemoveId"),
         151,
         {QStringLiteral("ProjectId"), QStringLiteral("ParamRemoveId"), QStringLiteral("TempKey")}});
    if (scope == ExportComplete) {
        sections.append({QStringLiteral("URLS"),
                         QStringLiteral("URLs"),
                         QStringLiteral(" ORDER BY URL, UrlId"),
                         152,
                         {QStringLiteral("ProjectId"), QStringLiteral("UrlId"), QStringLiteral("TempKey")}});
    }
    return sections;
}

// Returns false when the encoded text could not be written. The attribute makes callers check the
// result, since a partial file must not be committed.
[[nodiscard]] bool writePiece(SafeFile& file, const QString& piece)
{
    return file.write(Files::encodeText(piece));
}

// A column on the left-out list, or one whose typed text comes back empty, produces no line. A
// null column therefore simply has no field in the record.
QStringList fieldLines(const QSqlQuery& row, const QList<Column>& columns, const QStringList& leftOut)
{
    QStringList lines;
    for (const Column& column : columns) {
        if (containsAnyCase(leftOut, column.name))
            continue;
        QVariant value = row.value(column.name);
        // Applies whenever the column is written, so passwords and the pin never reach a file,
        // whatever includeFtp was.
        if (column.name.compare(QStringLiteral("FtpSettings"), Qt::CaseInsensitive) == 0 && !value.isNull())
            value = withoutFtpPasswords(value.toString());
        const QString typed = ExchangeFile::typedValue(value, column.kind);
        if (!typed.isEmpty())
            lines.append(ExchangeFile::fieldLine(column.name, typed));
    }
    return lines;
}

// Writes the opening tag, sets the progress maximum to the project's row count, writes one record
// per row in the section's order, then writes the closing tag. Any failed write returns false at
// once, and writeExchangeFile then returns without committing the file.
[[nodiscard]] bool
writeSection(SafeFile& file, const ExportSection& section, qint32 projectId, StoreProgress& progress)
{
    progress.setLabel(Translator::text(section.labelText));
    if (!writePiece(file,
                    QStringLiteral("  <TABLE Name=\"") + section.sectionName + QStringLiteral("\">") + kCrLf))
        return false;

    const QList<Column> columns = tableColumns(section.table);
    progress.setValue(0);
    progress.setMaximum(SqlValues::nzLong(Connections::scalar(
        Connections::main(),
        QStringLiteral("SELECT COUNT(*) FROM [TAB]") + section.table + QStringLiteral(" WHERE ProjectId = ?"),
        {projectId})));
    QSqlQuery rows = Connections::query(Connections::main(),
                                        QStringLiteral("SELECT * FROM [TAB]") + section.table
                                            + QStringLiteral(" WHERE ProjectId = ?") + section.order,
                                        {projectId});
    qint64 counter = 0;
    while (rows.next()) {
        progress.setValue(++counter);
        // Runs the event loop after roughly one row in ten, keeping the window responsive on large
        // URL tables.
        if (QRandomGenerator::global()->generateDouble() > 0.9)
            QCoreApplication::processEvents();
        if (!writePiece(file, ExchangeFile::record(fieldLines(rows, columns, section.leftOut)) + kCrLf))
            return false;
    }
    return writePiece(file, QStringLiteral("  </TABLE>") + kCrLf + kCrLf);
}

// FTP settings are only ever included with the Projects section, and only when the project has FTP
// switched on. With ask set, the user must answer yes, and the question defaults to no. Without
// ask they are included.
bool includeFtpSettings(const ProjectRecord& project, bool ask, ExportScope scope)
{
    if (scope != ExportComplete && scope != ExportSettings)
        return false;
    if (!ProjectRecord::ftpIsOn(project.ftpSettings()))
        return false;
    return !ask || Prompt::yesNo(Translator::text(157), {}, false);
}

// ---- import -------------------------------------------------------------------------------------------

/// The longest text a column holds, in bytes of its two-byte form as `Strings::limitBytes` counts them:
/// the sizes the store's own writers cut to (125 characters for the short URL copies, 124 for titles and
/// meta texts, 25 for the robots tag, 249 for the project's and the lists' texts). The long twins
/// (`FullURL`, `FullSourceUrl`) and `FtpSettings` hold whole texts and are not listed.
struct TextLimit
{
    const char* table;
    const char* column;
    qint32 bytes;
};

// 249 two-byte characters: 249 × 2 = 498 bytes.
constexpr qint32 kShortText = 498;

// The same limits in bytes: URL 250 = 125 characters, Title 249 = 124 whole characters, RobotsTag
// 50 = 25 characters.
const TextLimit kTextLimits[] = {
    {"Projects", "ProjectName", kShortText},
    {"Projects", "MainUrl", kShortText},
    {"Projects", "ExtentionList", kShortText},
    {"Projects", "ExtentionCheckList", kShortText},
    {"Projects", "Custom404", kShortText},
    {"Projects", "ProjectPath", kShortText},
    {"Projects", "SitemapFile", kShortText},
    {"Projects", "UrllistFile", kShortText},
    {"Projects", "AutoEndCommand", kShortText},
    {"UrlBan", "Url", kShortText},
    {"ParamDrop", "ParamText", kShortText},
    {"ParamRemove", "ParamText", kShortText},
    {"URLs", "URL", 250},
    {"URLs", "SourceURL", 250},
    {"URLs", "Title", 249},
    {"URLs", "Description", 249},
    {"URLs", "Keywords", 249},
    {"URLs", "RobotsTag", 50},
};

/// The limit of a text column in bytes; 0 when it holds whole texts.
qint32 textLimit(const QString& table, const QString& column)
{
    // A linear search over the table; names match in any letter case.
    for (const TextLimit& limit : kTextLimits) {
        if (table.compare(QLatin1String(limit.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(limit.column), Qt::CaseInsensitive) == 0)
            return limit.bytes;
    }
    return 0;
}

/// The record's fields that name a column of the table and hold a value the column takes, texts cut to
/// the column's size. Keys, the project number and `TempKey` are never taken from a file.
RowValues rowValues(const ExchangeRecord& record, const QString& table, const QList<Column>& columns)
{
    // Fields whose name matches no column are ignored, and a field whose text does not convert to
    // the column's kind is left out. The row then lacks that column, and the table's default or
    // the existing value stays.
    RowValues row;
    for (const auto& [name, typed] : record.fields) {
        for (const Column& column : columns) {
            if (column.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // The break also skips unknown-kind handling, so a file cannot choose row keys or move
            // a row to another project.
            if (column.primaryKey
                || containsAnyCase({QStringLiteral("ProjectId"), QStringLiteral("TempKey")}, column.name))
                break;
            QVariant value = ExchangeFile::columnValue(ExchangeFile::readTypedValue(typed), column.kind);
            if (!value.isValid())
                break;
            // Only text values are cut. For example, a 300-character Title is cut to 249 bytes,
            // that is 124 characters. Numbers and other types pass unchanged.
            if (const qint32 limit = textLimit(table, column.name);
                limit > 0 && value.typeId() == QMetaType::QString)
                value = Strings::limitBytes(value.toString(), limit);
            row.set(column.name, value);
            break;
        }
    }
    return row;
}

/// A path from a file stays when it leads to its place without a ".." step: the project folder to one
/// inside the projects folder that no other project uses, an output file to one inside the project folder.
/// Another place only when the user, asked with the exact text, agrees (never in an unattended run); a
/// path holding control characters never. `others`: the database's other projects.
void confirmPaths(RowValues& project, bool interactive, const QList<ProjectFiles::ProjectFolder>& others)
{
    const auto stored = [&project](const char* column) {
        return project.value(QLatin1String(column)).toString();
    };
    // `place`: where the path leads; `ownFolder`: the folder in which the project may use any place.
    const auto askOrDrop = [&](const char* column,
                               bool stays,
                               const QString& place,
                               const QString& ownFolder) {
        const QString name = QLatin1String(column);
        const QString value = stored(column);
        // A path that stays in its place, or an empty one, is kept without a question.
        if (stays || value.isEmpty())
            return;
        // Without permission to ask, or for a path with control characters, the value is always
        // dropped, whatever the user might answer.
        const bool mayAsk = interactive && !AppInfo::isAutomated() && !SafeText::hasControlCharacters(value);
        // The question says which case it is: a place of another project, or one outside the projects folder.
        const auto question = [&] {
            const bool ofOtherProject = ProjectFiles::otherOwner(place, ownFolder, others).has_value();
            return Strings::replaceParams(
                Translator::text(ofOtherProject ? kTextPathInOtherProject : kTextPathQuestion), name, value);
        };
        if (mayAsk && Prompt::yesNo(question(), {}, false, Prompt::Icon::Warning))
            return;
        // A dropped path is logged and removed from the row, so the project keeps its current or
        // default value for it.
        Log::write(kPlace,
                   QStringLiteral("Path not taken from the file: ") + name + QStringLiteral("=") + value);
        project.remove(name);
    };
    // The other projects' folders, so that folderDelete can refuse a folder that one of them uses.
    QStringList otherFolders;
    for (const ProjectFiles::ProjectFolder& other : others)
        otherFolders << other.folder;
    const QString data = AppPaths::dataDir();
    const QString projectPath = stored("ProjectPath");
    // A relative ProjectPath from the file resolves against the data folder.
    const QString folderGiven = Files::resolveRelative(projectPath, data);
    // The project folder stays only when it lies inside the projects folder and is not another
    // project's folder. An empty ownFolder means no folder exempts it from the question.
    askOrDrop("ProjectPath",
              ProjectFiles::staysInside(projectPath, data, AppPaths::projectsDir())
                  && ProjectFiles::folderDelete(folderGiven, otherFolders)
                         == ProjectFiles::FolderDelete::Allowed,
              folderGiven,
              QString());
    // The output files resolve against the project folder the file leaves, or else the default one.
    const QString folder = project.contains(QStringLiteral("ProjectPath")) && !projectPath.trimmed().isEmpty()
                               ? folderGiven
                               : AppPaths::projectsDir() + QStringLiteral("/Imported");
    // Each output file must lie inside the chosen project folder. Asked and accepted, it may point
    // anywhere.
    for (const char* column : {"SitemapFile", "UrllistFile"})
        askOrDrop(column,
                  ProjectFiles::staysInside(stored(column), folder, folder),
                  Files::resolveRelative(stored(column), folder),
                  folder);
}

/// The main URL only as a web address, and the FTP settings only within their size.
void dropUnsafeTexts(RowValues& project)
{
    // A row without MainUrl stays as it is. Only a present value that is not a web address is
    // removed, and it is logged as a single line.
    const QString mainUrl = project.value(QStringLiteral("MainUrl")).toString();
    if (project.contains(QStringLiteral("MainUrl")) && !SafeText::isWebUrl(mainUrl)) {
        Log::write(kPlace,
                   QStringLiteral("Main URL not taken from the file: ") + SafeText::singleLine(mainUrl));
        project.remove(QStringLiteral("MainUrl"));
    }
    // Compared in characters against kMaxFtpSettingsChars. A missing value converts to an empty
    // text and is never dropped.
    if (project.value(QStringLiteral("FtpSettings")).toString().size() > kMaxFtpSettingsChars) {
        Log::write(kPlace, QStringLiteral("FTP settings not taken from the file: too long"));
        project.remove(QStringLiteral("FtpSettings"));
    }
}

// Rewrites FtpSettings only when it holds the pin key. All other keys keep their values; a missing
// or null value is left alone.
void dropFtpPin(RowValues& project)
{
    const QVariant value = project.value(QStringLiteral("FtpSettings"));
    if (!value.isValid() || value.isNull())
        return;
    KeyedList settings;
    settings.setSerialText(value.toString());
    if (!settings.exists(kFtpPinKey))
        return;
    settings.remove(kFtpPinKey);
    Log::write(kPlace, QStringLiteral("Certificate pin not taken from the file"));
    project.set(QStringLiteral("FtpSettings"), settings.serialText());
}

/// The after-automation command and the automation flag only when the user confirms what the file asks.
void confirmAutomation(RowValues& project, bool interactive)
{
    // Any nonzero SimpleAutomation counts as switched on.
    const QString command = project.value(QStringLiteral("AutoEndCommand")).toString();
    const bool automated = project.value(QStringLiteral("SimpleAutomation")).toInt() != 0;
    if (command.isEmpty() && !automated)
        return;
    bool confirmed = false;
    // The question lists what the file asks for, in parts separated by blank lines, and defaults
    // to no.
    if (interactive && !AppInfo::isAutomated()) {
        QStringList parts;
        if (automated)
            parts << Translator::text(736);
        if (!command.isEmpty())
            parts << Strings::replaceParams(Translator::text(737), command);
        parts << Translator::text(738);
        confirmed = Prompt::yesNo(parts.join(QStringLiteral("\n\n")), {}, false, Prompt::Icon::Warning);
    }
    // Declined, not asked, or in an unattended run, both values are removed together, even if the
    // file set only one of them.
    if (!confirmed) {
        Log::write(kPlace, QStringLiteral("Automation settings of the file not taken"));
        project.remove(QStringLiteral("AutoEndCommand"));
        project.remove(QStringLiteral("SimpleAutomation"));
    }
}

// ProjectId and a fresh TempKey are set last, so they replace anything the row held. The result is
// true when the insert ran.
bool insertRow(const QString& table, qint32 projectId, RowValues row)
{
    row.set(QStringLiteral("ProjectId"), projectId);
    row.set(QStringLiteral("TempKey"), SqlValues::makeTempKey());
    return RowValues::insertRow(Connections::main(), table, row).isActive();
}

/// The values of the file's project record, checked and confirmed; nothing when the file has none.
std::optional<RowValues> projectRowValues(const ExchangeContent& content,
                                          bool interactive,
                                          const QList<ProjectFiles::ProjectFolder>& others)
{
    // Only the first Projects record of the file is used; any later ones are ignored.
    std::optional<ExchangeRecord> first;
    content.forEachRecord(QStringLiteral("Projects"), [&first](const ExchangeRecord& record) {
        if (!first)
            first = record;
    });
    if (!first)
        return std::nullopt;
    RowValues row = rowValues(*first, QStringLiteral("Projects"), tableColumns(QStringLiteral("Projects")));
    // Order matters: the path check reads ProjectPath before the other checks, and every check
    // works on the already filtered row.
    confirmPaths(row, interactive, others);
    dropUnsafeTexts(row);
    dropFtpPin(row);
    confirmAutomation(row, interactive);
    return row;
}

// Without a project record, the Projects row is not touched, so a new project keeps the defaults
// ProjectRows::newProject gave it.
void importProjectRow(qint32 projectId, std::optional<RowValues> row, const QString& nameSuffix)
{
    if (!row)
        return;
    if (!nameSuffix.isEmpty()) {
        QString name = row->value(QStringLiteral("ProjectName")).toString();
        // Without a name in the file, the suffix goes onto the target project's current name,
        // either the replaced project's name or the new row's default.
        if (!row->contains(QStringLiteral("ProjectName"))) {
            name = ProjectRecord::orStandIn(projectId).projectName();
        }
        row->set(QStringLiteral("ProjectName"), Strings::limitBytes(name + nameSuffix, kShortText));
    }
    // An update with no columns is skipped.
    if (!row->isEmpty())
        RowValues::updateRow(
            Connections::main(), QStringLiteral("Projects"), *row, QStringLiteral("ProjectId"), projectId);
}

// Fills one list table from one file section. The progress maximum is the section's record count.
void importList(qint32 projectId,
                const ExchangeContent& content,
                const QString& section,
                const QString& table,
                StoreProgress& progress)
{
    const QList<Column> columns = tableColumns(table);
    progress.setValue(0);
    progress.setMaximum(content.recordCount(section));
    qint64 counter = 0;
    qint64 refused = 0;
    content.forEachRecord(section, [&](const ExchangeRecord& record) {
        progress.setValue(++counter);
        const RowValues row = rowValues(record, table, columns);
        // An entry is one line of a list (and of robots.txt): a line break in it is refused.
        for (const QString& column : row.columns()) {
            // One text column with a control character refuses the whole entry. Refused entries
            // are counted and logged once after the loop, not shown to the user.
            if (SafeText::hasControlCharacters(row.value(column).toString())) {
                ++refused;
                return;
            }
        }
        insertRow(table, projectId, row);
    });
    if (refused > 0)
        Log::write(
            kPlace,
            QStringLiteral("%1 entries of %2 with control characters not taken").arg(refused).arg(section));
}

void importUrls(qint32 projectId, const ExchangeContent& content, StoreProgress& progress)
{
    // With the settings the file has just given it.
    const ProjectRecord project = ProjectRecord::orStandIn(projectId);
    // Every record needs a full URL. FullURL is used first and URL as a fallback; a record with
    // neither is skipped without counting as refused.
    const QList<Column> columns = tableColumns(QStringLiteral("URLs"));
    progress.setValue(0);
    progress.setMaximum(content.recordCount(QStringLiteral("URLs")));
    QSet<QString> keys;
    qint64 counter = 0;
    qint64 refused = 0;
    content.forEachRecord(QStringLiteral("URLs"), [&](const ExchangeRecord& record) {
        progress.setValue(++counter);
        RowValues row = rowValues(record, QStringLiteral("URLs"), columns);
        QString fullUrl = row.value(QStringLiteral("FullURL")).toString();
        if (fullUrl.isEmpty())
            fullUrl = row.value(QStringLiteral("URL")).toString();
        if (fullUrl.isEmpty())
            return;
        // Example: a "javascript:" address, or one longer than 8192 characters, is counted as
        // refused, and no row is written.
        if (!SafeText::isWebUrl(fullUrl) || fullUrl.size() > kMaxUrlChars) {
            ++refused;
            return;
        }
        const QString source = row.value(QStringLiteral("FullSourceUrl")).toString();
        // A bad source URL only loses that column; the URL row itself is still written.
        if (SafeText::hasControlCharacters(source) || source.size() > kMaxUrlChars)
            row.remove(QStringLiteral("FullSourceUrl"));
        // A URL listed twice gives one row.
        const UrlKey key = UrlKeys::storeKey(fullUrl, project);
        // Duplicates are found by the store key computed with this project's settings, so two
        // spellings that give the same key yield one row, the first one.
        if (keys.contains(key.key))
            return;
        keys.insert(key.key);
        row.set(QStringLiteral("FullURL"), fullUrl);
        // The short copies are rebuilt from the full texts, cut to 250 bytes (125 characters).
        // Values the file gave for URL, SourceURL and UrlHash are replaced.
        row.set(QStringLiteral("URL"), Strings::limitBytes(fullUrl, 250));
        row.set(QStringLiteral("UrlHash"), key.hash);
        row.set(QStringLiteral("SourceURL"),
                Strings::limitBytes(row.value(QStringLiteral("FullSourceUrl")), 250));
        insertRow(QStringLiteral("URLs"), projectId, row);
    });
    if (refused > 0)
        Log::write(kPlace,
                   QStringLiteral("%1 URLs not taken: not http/https, too long or with control characters")
                       .arg(refused));
}

// Removes the project's URLs and list rows but keeps its Projects row, which importProjectRow then
// updates in place.
void clearProject(qint32 projectId)
{
    for (const char* table : {"URLs", "UrlBan", "ParamDrop", "ParamRemove"}) {
        Connections::execute(QStringLiteral("DELETE FROM [TAB]") + QLatin1String(table)
                                 + QStringLiteral(" WHERE ProjectId = ?"),
                             {projectId});
    }
}

bool projectExists(qint32 projectId)
{
    // Project numbers start above 0, so 0 or a negative number never exists, and the database is
    // not queried for them.
    return projectId > 0
           && SqlValues::nzLong(Connections::scalar(
                  Connections::main(),
                  QStringLiteral("SELECT COUNT(*) FROM [TAB]Projects WHERE ProjectId = ?"),
                  {projectId}))
                  > 0;
}

/// True: the data goes into a new project; false: it replaces the selected one.
bool importsIntoNewProject(qint32 selectedProjectId, bool interactive, ExchangeImportMode mode)
{
    // Without an existing selected project there is nothing to replace. ImportAsk asks only when
    // interactive, and yes, the default, means a new project. Every other case also gives a new
    // project.
    if (!projectExists(selectedProjectId))
        return true;
    if (mode == ImportReplace)
        return false;
    if (mode == ImportAsk && interactive)
        return Prompt::yesNo(Translator::text(153), {}, true);
    return true;
}

void showDatabaseFailure(const QSqlError& error)
{
    // The driver's own text is preferred, with the generic text as a fallback. It is both logged
    // and shown.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    Log::write(kPlace, QStringLiteral("Import failed: ") + text);
    Prompt::message(text, {}, Prompt::Icon::Critical);
}

/// Writes the whole import in one transaction; the project's number, or 0 when nothing was written.
qint32 writeImport(const ExchangeContent& content,
                   const std::optional<RowValues>& projectRow,
                   qint32 selectedProjectId,
                   bool intoNewProject,
                   const QString& nameSuffix,
                   StoreProgress& progress)
{
    // An immediate transaction takes the write lock at its start, so the import fails here rather
    // than halfway if another writer holds the database.
    DbTransaction transaction(Connections::main(), DbTransaction::Mode::Immediate);
    if (!transaction.isActive()) {
        showDatabaseFailure(transaction.error());
        return 0;
    }
    // The new project row is made inside the same transaction as its contents. Every failure
    // returns 0 without committing.
    const qint32 projectId = intoNewProject ? ProjectRows::newProject() : selectedProjectId;
    if (projectId == 0) {
        showDatabaseFailure(Connections::main().lastError());
        return 0;
    }
    // Replacing clears the old lists and URLs first, so the file's rows are not added to them.
    if (!intoNewProject)
        clearProject(projectId);

    // The project row is written before the URLs, because importUrls reads the project's settings
    // to compute URL keys.
    progress.setLabel(Translator::text(148));
    importProjectRow(projectId, projectRow, nameSuffix);
    progress.setLabel(Translator::text(149));
    importList(projectId, content, QStringLiteral("URLBan"), QStringLiteral("UrlBan"), progress);
    progress.setLabel(Translator::text(150));
    importList(projectId, content, QStringLiteral("ParamDrop"), QStringLiteral("ParamDrop"), progress);
    progress.setLabel(Translator::text(151));
    importList(projectId, content, QStringLiteral("ParamRemove"), QStringLiteral("ParamRemove"), progress);
    progress.setLabel(Translator::text(152));
    importUrls(projectId, content, progress);

    // Returns the project number only after a successful commit; a failed commit is reported and
    // gives 0.
    if (!transaction.commit()) {
        showDatabaseFailure(transaction.error());
        return 0;
    }
    return projectId;
}

} // namespace

// ---- public -----------------------------------------------------------------------------------------------

bool ProjectExchange::writeExchangeFile(qint32 projectId,
                                        const QString& path,
                                        ExportScope scope,
                                        bool includeFtp,
                                        const ExchangeStamp& stamp,
                                        StoreProgress& progress)
{
    // The header carries the project's name, the program version, the stamp and the scope. Any
    // failed piece returns false before commit, so only a fully written file is committed.
    const ProjectRecord project = ProjectRecord::orStandIn(projectId);
    // The path goes through the project write check as well as the caller's mayWrite check.
    SafeFile file(path, ProjectFiles::writeCheck());
    if (!file.open()
        || !writePiece(file, ExchangeFile::header(project.projectName(), AppInfo::version(), stamp, scope)))
        return false;
    for (const ExportSection& section : exportSections(scope, includeFtp))
        if (!writeSection(file, section, projectId, progress))
            return false;
    return writePiece(file, ExchangeFile::footer()) && file.commit();
}

void ProjectExchange::exportProjects(qint32 projectId, const QString& fileName, bool ask, ExportScope scope)
{
    // Scopes outside ExportComplete..ExportFilters are ignored without a message.
    if (scope < ExportComplete || scope > ExportFilters)
        return;
    StoreHost& host = StoreHost::current();
    const ProjectRecord project = ProjectRecord::orStandIn(projectId);

    QString path = fileName;
    // With no file name given, the user picks one. The proposal lies in the project folder and
    // uses one name text per scope, counted from id 180. Cancelling ends the export quietly.
    if (path.isEmpty()) {
        const QString proposed = project.projectPath() + QLatin1Char('/')
                                 + Files::safeName(Strings::replaceParams(Translator::text(180 + scope - 1),
                                                                          project.projectName()));
        path = host.pickSaveFile(proposed, Translator::text(134) + QStringLiteral("|*.*"));
        if (path.isEmpty())
            return;
    }
    // Refuses to overwrite one of the program's own files, and both logs and shows the refusal.
    if (!ProjectFiles::mayWrite(path)) {
        Log::write(kPlace, QStringLiteral("Export refused, one of the program's files: ") + path);
        Prompt::message(
            Strings::replaceParams(Translator::text(kTextOwnFile), path), {}, Prompt::Icon::Critical);
        return;
    }
    // The FTP question is asked before the progress window opens.
    const bool includeFtp = includeFtpSettings(project, ask, scope);

    bool written = false;
    {
        std::unique_ptr<StoreProgress> progress = host.openProgress(Translator::text(158));
        progress->setLabel(QString());
        const ExchangeStamp stamp{Clock::now(), SystemInfo::computerName(), SystemInfo::userName()};
        written = ProjectExchange::writeExchangeFile(projectId, path, scope, includeFtp, stamp, *progress);
    }
    if (!written) {
        Log::write(kPlace, QStringLiteral("Export failed: ") + path);
        Prompt::message(Strings::replaceParams(Translator::text(739), path), {}, Prompt::Icon::Critical);
        return;
    }
    // With a file name given by the caller, a successful export ends silently, with no message and
    // no folder opened.
    if (!fileName.isEmpty())
        return;
    Prompt::message(Translator::text(159) + QLatin1Char('\n') + QDir::toNativeSeparators(path),
                    {},
                    Prompt::Icon::Information);
    host.openFolder(Files::pathPart(path));
}

qint32 ProjectExchange::importFile(qint32 selectedProjectId,
                                   const QString& fileName,
                                   bool interactive,
                                   const QString& nameSuffix,
                                   ExchangeImportMode mode)
{
    // Returns the number of the project written, or 0 when the user cancelled, the file was
    // refused or the database failed.
    StoreHost& host = StoreHost::current();
    QString path = fileName;
    if (path.isEmpty()) {
        path = host.pickOpenFile(QString(), Translator::text(134) + QStringLiteral(" (*.*)|*.*"));
        if (path.isEmpty())
            return 0;
    }

    // The whole file is read and checked before anything changes.
    const ExchangeContent content = ExchangeFile::read(path);
    // Refusals are checked in order: a file of the open database, then one that is too large, then
    // a broken one. Each is logged with the reader's problem text and shown.
    if (content.belongsToOpenDatabase()) {
        Log::write(kPlace,
                   QStringLiteral("Import refused, ") + content.problem() + QStringLiteral(": ") + path);
        Prompt::message(Strings::replaceParams(Translator::text(kTextOpenDatabaseFile), path),
                        {},
                        Prompt::Icon::Critical);
        return 0;
    }
    if (content.isTooLarge()) {
        Log::write(kPlace,
                   QStringLiteral("Import refused, ") + content.problem() + QStringLiteral(": ") + path);
        // The limit is shown in whole mebibytes. For example, 52428800 bytes / 1048576 shows as
        // 50.
        Prompt::message(Strings::replaceParams(Translator::text(kTextTooLarge),
                                               path,
                                               QString::number(ExchangeFile::kMaxFileBytes / (1024 * 1024))),
                        {},
                        Prompt::Icon::Critical);
        return 0;
    }
    if (content.isBroken()) {
        Log::write(kPlace,
                   QStringLiteral("Import refused, ") + content.problem() + QStringLiteral(": ") + path);
        Prompt::message(Strings::replaceParams(Translator::text(735), path), {}, Prompt::Icon::Critical);
        return 0;
    }
    // A file without any table would only clear the selected project, or make an empty one.
    if (content.isEmpty()) {
        Log::write(kPlace, QStringLiteral("Import refused, the file holds no table: ") + path);
        Prompt::message(Strings::replaceParams(Translator::text(6140), path), {}, Prompt::Icon::Critical);
        return 0;
    }

    const bool intoNewProject = importsIntoNewProject(selectedProjectId, interactive, mode);
    // An existing project is not replaced while it is being crawled. Importing into a new project
    // is still allowed.
    if (!intoNewProject && CrawlControl::current().isProjectCrawled(selectedProjectId)) {
        Prompt::message(Translator::text(730), {}, Prompt::Icon::Critical);
        return 0;
    }

    // Questions come before the transaction: no window runs while it is open.
    const std::optional<RowValues> projectRow = projectRowValues(
        content, interactive, ProjectFiles::otherProjects(intoNewProject ? 0 : selectedProjectId));

    qint32 projectId = 0;
    {
        std::unique_ptr<StoreProgress> progress = host.openProgress(Translator::text(154));
        progress->setLabel(QString());
        // Lets the progress window paint before the transaction blocks the thread.
        QCoreApplication::processEvents();
        // Called only when an existing project is replaced, before its rows change.
        if (!intoNewProject)
            CrawlerQueue::releaseBuffer();
        projectId =
            writeImport(content, projectRow, selectedProjectId, intoNewProject, nameSuffix, *progress);
        // The replaced project's queue entries go too; workers drop what they hold of it.
        if (projectId != 0 && !intoNewProject)
            CrawlerQueue::remove(projectId, QString());
    }
    // Success is announced only in interactive runs; failures were already reported inside
    // writeImport.
    if (projectId != 0 && interactive)
        Prompt::message(Translator::text(155), {}, Prompt::Icon::Information);
    return projectId;
}

// A project that cannot be loaded opens nothing. SitemapFolder opens the folder of the sitemap
// file, ProjectFolder the project folder itself.
void ProjectExchange::openFile(qint32 projectId, ProjectPlace place)
{
    StoreHost& host = StoreHost::current();
    ProjectRecord project;
    if (!project.load(projectId))
        return;
    switch (place) {
    case ProjectPlace::SitemapFolder:
        host.openFolder(Files::pathPart(project.sitemapFile()));
        break;
    case ProjectPlace::ProjectFolder:
        host.openFolder(project.projectPath());
        break;
    case ProjectPlace::SitemapAddress:
        // Which copy is published is the publishing runs' knowledge; they open its address.
        break;
    }
}
