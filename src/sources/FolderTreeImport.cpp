/*
 * Turns the files below a folder into URLs under a base URL and stores them in the project's URL
 * list or in the crawler queue. walk() goes depth-first over raw byte paths with an explicit
 * stack, applies the project's extension, ban and drop rules, and reports each folder and each
 * accepted file through callbacks. importTree() loads those rules and writes the files in
 * transactions of kBatchSize rows. It commits before every folder report, so the host may run the
 * event loop with no transaction open. run() is the interactive command that asks for the start
 * folder, the base URL and the mode, and shows the final counts.
 */
#include "sources/FolderTreeImport.h"

#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/UrlRules.h"
#include "foundation/platform/FolderListing.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/UrlStore.h"

namespace {

// Source tag written on stored pages and queued entries alike, marking them as coming from a
// folder scan.
const QString kSource = QStringLiteral("[DIR_SCAN]");

/// The one place where a file reaches the URL store.
void saveFile(qint32 projectId, const QString& url, DateSerial changedUtc)
{
    // The file's modification time becomes the page's last-change date, with a fixed priority of
    // 0.5 and a frequency taken from that change date.
    PageRecord page;
    page.projectId = projectId;
    page.url = url;
    page.source = kSource;
    page.dateLastChange = changedUtc;
    page.priority = 0.5;
    page.frequency = kFrequencyFromChangeDate;
    ImportRules::storePage(page, QStringLiteral("FolderTreeImport"));
}

// A folder waiting on the walk stack: its path as the file system's bytes, and the URL prefix
// (ending in "/") that its files get.
struct PendingFolder
{
    QByteArray path;
    QString url;
};

/// A path for the log: readable, and on one line whatever its bytes.
QString shownPath(const QByteArray& path)
{
    return SafeText::singleLine(QFile::decodeName(path));
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name)
{
    // Adds a separator only when the folder lacks one, so a start folder "/" gives "/etc" and not
    // "//etc".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

QString FolderTreeImport::encodeSegment(const QByteArray& name)
{
    // The listed sub-delimiters are legal in a path segment and stay literal. "/" is not listed,
    // so a name holding it becomes "%2F" and cannot add a level. Example: "a b#c" gives
    // "a%20b%23c".
    return QString::fromLatin1(name.toPercentEncoding(QByteArrayLiteral("!$&'()*+,;=:@")));
}

void FolderTreeImport::bounce(int& value, int& direction)
{
    // Example going down: 1 gives 0, then 0 gives -1, which turns to 1 going up. At the top, 100
    // gives 101, which turns to 99 going down, so the value stays within 0 to 100.
    value += direction;
    if (value < 0) {
        direction = 1;
        value = 1;
    } else if (value > 100) {
        direction = -1;
        value = 99;
    }
}

FolderWalk FolderTreeImport::walk(const QString& startFolder,
                                  const QString& baseUrl,
                                  const FolderImportRules& rules,
                                  const std::function<void(const QString& folder)>& onFolder,
                                  const std::function<void(const FolderFile& file)>& onFile)
{
    const QString place = QStringLiteral("FolderTreeImport");
    FolderWalk walked;
    // Canonical paths of the folders already entered; this stops loops through links and a second
    // visit to one folder reached by two paths.
    QSet<QByteArray> visited;
    // An explicit stack instead of recursion: depth is bounded only by the tree.
    std::vector<PendingFolder> stack{{QFile::encodeName(startFolder), baseUrl}};
    QList<FolderListing::Entry> entries;
    while (!stack.empty()) {
        // Copied before pop_back, because popping destroys the element.
        const PendingFolder folder = stack.back();
        stack.pop_back();
        // An empty canonical path means the folder could not be resolved. Such a folder is never
        // skipped as a duplicate; it is counted as unreadable below.
        const QByteArray canonical = FolderListing::canonicalPath(folder.path);
        if (!canonical.isEmpty() && visited.contains(canonical))
            continue;
        visited.insert(canonical);
        // Reported before listing, so the host sees every folder, including the unreadable ones.
        onFolder(QFile::decodeName(folder.path));

        QString error;
        // A failed listing is logged with the path forced onto one line and counted; nothing below
        // that folder is seen.
        if (canonical.isEmpty() || !FolderListing::list(folder.path, entries, error)) {
            ++walked.unreadableFolders;
            Log::write(
                place, QStringLiteral("folder not read (%1): %2").arg(error, shownPath(folder.path)), 2);
            continue;
        }
        // Subfolders are collected and pushed only after every file of this folder has been handed
        // on, which is what puts files before subfolders.
        std::vector<PendingFolder> subfolders;
        for (const FolderListing::Entry& entry : entries) {
            // Hidden entries are dropped with no count and no log line.
            if (entry.name.startsWith('.'))
                continue;
            const QString segment = encodeSegment(entry.name);
            if (entry.kind == FolderListing::EntryKind::Folder) {
                subfolders.push_back(
                    {childPath(folder.path, entry.name), folder.url + segment + QLatin1Char('/')});
                continue;
            }
            // Links to folders are dropped silently: they are neither followed nor counted.
            if (entry.kind == FolderListing::EntryKind::FolderLink)
                continue;
            // Anything else that is not a plain readable file is counted in skippedFiles and
            // logged.
            if (entry.kind != FolderListing::EntryKind::File) {
                ++walked.skippedFiles;
                Log::write(place,
                           QStringLiteral("skipped, not a file that can be read: ")
                               + shownPath(childPath(folder.path, entry.name)),
                           2);
                continue;
            }
            // Files whose extension is in neither list, and files matching the ban list below, are
            // dropped without a count.
            if (!ImportRules::extensionAccepted(QFile::decodeName(entry.name), rules.extensionLists))
                continue;
            QString url = folder.url + segment;
            if (!UrlRules::isAllowed(url, rules.caseSensitive, rules.banList, rules.patternMatchMode))
                continue;
            // The drop rules may empty the URL entirely; such a file is dropped.
            url = UrlRules::applyParamDrop(url, rules.dropList);
            if (url.isEmpty())
                continue;
            // Encoded segments cannot hold control characters, so a refused URL gets them from the
            // base URL; it is logged and counted in refused.
            if (SafeText::hasControlCharacters(url)) {
                ++walked.refused;
                Log::write(place,
                           QStringLiteral("URL refused, it holds control characters: ")
                               + SafeText::singleLine(url),
                           2);
                continue;
            }
            // The modification time is passed on as the listing gave it and may be invalid.
            onFile({url, entry.modifiedUtc});
            ++walked.files;
        }
        // Pushed in reverse so that the first subfolder is walked first.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            stack.push_back(*it);
    }
    return walked;
}

FolderImportResult FolderTreeImport::importTree(
    qint32 projectId, const QString& startFolder, const QString& baseUrl, ImportMode mode, ImportHost& host)
{
    ProjectRecord project;
    // A project that cannot be loaded yields the default result: Cancelled with zero counts.
    if (!project.load(projectId))
        return {};
    FolderImportRules rules;
    rules.extensionLists = {project.extensionCrawlList(), project.extensionCheckList()};
    rules.caseSensitive = project.caseSensitive();
    rules.banList = ProjectRows::banUrls(projectId);
    rules.dropList = ProjectRows::paramDrop(projectId);
    rules.patternMatchMode = Settings::current().PatternMatchMode;

    // Add writes through the main connection and Queue through the queue connection; each batch
    // transaction opens on the chosen one.
    const QSqlDatabase db = mode == ImportMode::Add ? Connections::main() : Connections::queue();
    // Open only while rows are pending; the first file after a commit creates it.
    std::optional<DbTransaction> batch;
    int inBatch = 0;
    bool failed = false;
    // Commits and drops the batch. A failed commit sets failed, after which onFile ignores every
    // later file, although the walk goes on to its end.
    auto commitBatch = [&] {
        if (batch && !batch->commit())
            failed = true;
        batch.reset();
        inBatch = 0;
    };

    // Starts at 100 going down, so the first folder shows 99.
    int progressValue = 100;
    int direction = -1;
    const QString caption = Translator::text(140);
    const auto onFolder = [&](const QString& folder) {
        // The batch is committed before the host may run the event loop.
        commitBatch();
        bounce(progressValue, direction);
        host.progress(caption, QDir::toNativeSeparators(folder), progressValue, 100);
    };
    const auto onFile = [&](const FolderFile& file) {
        if (failed)
            return;
        if (!batch)
            batch.emplace(db);
        if (mode == ImportMode::Queue) {
            // A URL the queue refuses is logged and skipped; it does not fail the import.
            if (const Result<void> queued = CrawlerQueue::add(projectId, file.url, kSource, true); !queued)
                Log::write(QStringLiteral("FolderTreeImport"),
                           QStringLiteral("URL not queued: ") + queued.error().detail,
                           2);
        } else {
            // In Add mode a file without a readable change time is not stored, yet the walk still
            // counts it in the reported total.
            if (file.modifiedUtc.isValid())
                saveFile(projectId, file.url, toDateSerial(file.modifiedUtc));
        }
        // With kBatchSize 500, the 500th file in a batch commits it. Each folder entry also
        // commits, so one batch never spans two folders.
        if (++inBatch >= ImportRules::kBatchSize)
            commitBatch();
    };
    const QString base = baseUrl.endsWith(QLatin1Char('/')) ? baseUrl : baseUrl + QLatin1Char('/');
    const FolderWalk walked = walk(startFolder, base, rules, onFolder, onFile);
    // Commits the last, partial batch before the result is judged.
    commitBatch();
    host.progressDone();
    if (failed) {
        Prompt::message(Strings::replaceParams(Translator::text(6103), db.lastError().text()),
                        {},
                        Prompt::Icon::Critical);
        // The walk's counts are returned even when storing failed.
        return {ImportStatus::Failed, walked.files, walked};
    }
    return {ImportStatus::Done, walked.files, walked};
}

ImportOutcome FolderTreeImport::run(qint32 projectId, ImportHost& host)
{
    // Any file of the folder may be picked; only its folder is used, as the start of the walk.
    const QString picked = host.chooseFile(Translator::text(137), QString());
    if (picked.isEmpty())
        return {};
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    // The project's main URL is offered as the default. Cancelling or leaving it blank returns
    // Cancelled before anything is read.
    const auto baseUrl = Prompt::current().input(Translator::text(138), QString(), project.mainUrl());
    if (!baseUrl || baseUrl->trimmed().isEmpty())
        return {};
    const ImportMode mode = ImportRules::askMode();
    const FolderImportResult result =
        importTree(projectId, QFileInfo(picked).absolutePath(), baseUrl->trimmed(), mode, host);
    if (result.status == ImportStatus::Done) {
        // Text 141 is used for queued files and 142 for added ones, with result.count filling
        // their parameter.
        QString text =
            Strings::replaceParams(Translator::text(mode == ImportMode::Queue ? 141 : 142), result.count);
        const FolderWalk& walked = result.walk;
        // The left-out counts are appended only when they are non-zero.
        if (walked.unreadableFolders > 0 || walked.skippedFiles > 0)
            text += QLatin1Char('\n')
                    + Strings::replaceParams(
                        Translator::text(6109), walked.unreadableFolders, walked.skippedFiles);
        if (walked.refused > 0)
            text += QLatin1Char('\n') + Strings::replaceParams(Translator::text(6108), walked.refused);
        Log::write(QStringLiteral("FolderTreeImport"), SafeText::singleLine(text), 1);
        host.notice(Translator::text(143), text, 10);
    }
    return {result.status, result.count};
}
