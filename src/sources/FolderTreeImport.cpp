#include "sources/FolderTreeImport.h"

#include <optional>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QUrl>

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/UrlRules.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/UrlStore.h"

namespace {

const QString kSource = QStringLiteral("[DIR_SCAN]");

/// The one place where a file reaches the URL store.
void saveFile(qint32 projectId, const QString& url, DateSerial changedUtc)
{
    PageRecord page;
    page.projectId = projectId;
    page.url = url;
    page.source = kSource;
    page.dateLastChange = changedUtc;
    page.priority = 0.5;
    page.frequency = kFrequencyFromChangeDate;
    ImportRules::storePage(page, QStringLiteral("FolderTreeImport"));
}

struct PendingFolder
{
    QString path;
    QString url;
};

} // namespace

QString FolderTreeImport::encodeSegment(const QString& name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArrayLiteral("!$&'()*+,;=:@")));
}

void FolderTreeImport::bounce(int& value, int& direction)
{
    value += direction;
    if (value < 0) {
        direction = 1;
        value = 1;
    } else if (value > 100) {
        direction = -1;
        value = 99;
    }
}

qint64 FolderTreeImport::walk(const QString& startFolder,
                              const QString& baseUrl,
                              const FolderImportRules& rules,
                              const std::function<void(const QString& folder)>& onFolder,
                              const std::function<void(const FolderFile& file)>& onFile)
{
    qint64 count = 0;
    QSet<QString> visited;
    // An explicit stack instead of recursion: depth is bounded only by the tree.
    std::vector<PendingFolder> stack{{startFolder, baseUrl}};
    while (!stack.empty()) {
        const PendingFolder folder = stack.back();
        stack.pop_back();
        const QString canonical = QFileInfo(folder.path).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            continue;
        visited.insert(canonical);
        onFolder(folder.path);

        const QDir dir(folder.path);
        // Names in exact order, so "A.TXT" and "a.txt" stay two files.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        std::vector<PendingFolder> subfolders;
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith(QLatin1Char('.')))
                continue;
            if (entry.isDir()) {
                if (!entry.isSymLink())
                    subfolders.push_back(
                        {entry.filePath(), folder.url + encodeSegment(entry.fileName()) + QLatin1Char('/')});
                continue;
            }
            if (!ImportRules::extensionAccepted(entry.fileName(), rules.extensionLists))
                continue;
            QString url = folder.url + encodeSegment(entry.fileName());
            if (!UrlRules::isAllowed(url, rules.caseSensitive, rules.banList, rules.patternMatchMode))
                continue;
            url = UrlRules::applyParamDrop(url, rules.dropList);
            if (url.isEmpty())
                continue;
            onFile({url, entry.filePath()});
            ++count;
        }
        // Pushed in reverse so that the first subfolder is walked first.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            stack.push_back(*it);
    }
    return count;
}

ImportOutcome FolderTreeImport::importTree(
    qint32 projectId, const QString& startFolder, const QString& baseUrl, ImportMode mode, ImportHost& host)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    FolderImportRules rules;
    rules.extensionLists = {project.extensionCrawlList(), project.extensionCheckList()};
    rules.caseSensitive = project.caseSensitive();
    rules.banList = ProjectRows::banUrls(projectId);
    rules.dropList = ProjectRows::paramDrop(projectId);
    rules.patternMatchMode = Settings::current().PatternMatchMode;

    const QSqlDatabase db = mode == ImportMode::Add ? Connections::main() : Connections::queue();
    std::optional<DbTransaction> batch;
    int inBatch = 0;
    bool failed = false;
    auto commitBatch = [&] {
        if (batch && !batch->commit())
            failed = true;
        batch.reset();
        inBatch = 0;
    };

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
            if (const Result<void> queued = CrawlerQueue::add(projectId, file.url, kSource, true); !queued)
                Log::write(QStringLiteral("FolderTreeImport"),
                           QStringLiteral("URL not queued: ") + queued.error().detail,
                           2);
        } else {
            const QDateTime changed = QFileInfo(file.path).lastModified();
            if (changed.isValid())
                saveFile(projectId, file.url, toDateSerial(changed.toUTC()));
        }
        if (++inBatch >= ImportRules::kBatchSize)
            commitBatch();
    };
    const QString base = baseUrl.endsWith(QLatin1Char('/')) ? baseUrl : baseUrl + QLatin1Char('/');
    const qint64 count = walk(startFolder, base, rules, onFolder, onFile);
    commitBatch();
    host.progressDone();
    if (failed) {
        Prompt::message(Strings::replaceParams(Translator::text(6103), db.lastError().text()),
                        {},
                        Prompt::Icon::Critical);
        return {ImportStatus::Failed, count};
    }
    return {ImportStatus::Done, count};
}

ImportOutcome FolderTreeImport::run(qint32 projectId, ImportHost& host)
{
    const QString picked = host.chooseFile(Translator::text(137), QString());
    if (picked.isEmpty())
        return {};
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    const auto baseUrl = Prompt::current().input(Translator::text(138), QString(), project.mainUrl());
    if (!baseUrl || baseUrl->trimmed().isEmpty())
        return {};
    const ImportMode mode = ImportRules::askMode();
    const ImportOutcome outcome =
        importTree(projectId, QFileInfo(picked).absolutePath(), baseUrl->trimmed(), mode, host);
    if (outcome.status == ImportStatus::Done)
        host.notice(
            Translator::text(143),
            Strings::replaceParams(Translator::text(mode == ImportMode::Queue ? 141 : 142), outcome.count),
            10);
    return outcome;
}
