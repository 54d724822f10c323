#include "store/CrawlerQueue.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include "foundation/Clock.h"
#include "foundation/DateSerial.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlControl.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"
#include "store/RowValues.h"
#include "store/StoreHost.h"
#include "store/UrlKeys.h"
#include "store/UrlStore.h"

QString& CrawlerQueue::publishAfterCrawl()
{
    static QString projects;
    return projects;
}

namespace {

constexpr int kSeenSize = 1000;

/// A recently added URL: project, hash and key (the key tells URLs with the same hash apart).
struct SeenUrl
{
    qint32 projectId = 0;
    qint32 hash = 0;
    QString key;

    friend bool operator==(const SeenUrl& a, const SeenUrl& b)
    {
        return a.projectId == b.projectId && a.hash == b.hash && a.key == b.key;
    }

    // The hash is the key's CRC-32 already.
    friend size_t qHash(const SeenUrl& seen, size_t seed = 0)
    {
        return qHashMulti(seed, seen.projectId, seen.hash);
    }
};

/// The queue keys of recently offered URLs, per letter-case rule: a site's pages mostly repeat the links of
/// the pages before them, and checking and keying a URL costs more than finding it here. None for a URL
/// that is no web address. Bounded in entries and in the length of the URLs it keeps.
class KeyMemo
{
public:
    std::optional<UrlKey> keyOf(const QString& url, UrlCase letterCase)
    {
        QHash<QString, std::optional<UrlKey>>& keys = m_keys[letterCase == UrlCase::Sensitive ? 1 : 0];
        if (const auto found = keys.constFind(url); found != keys.cend())
            return *found;
        std::optional<UrlKey> key;
        if (SafeText::isWebUrl(url))
            key = UrlKeys::queueKey(url, letterCase);
        if (url.size() <= kLongestUrl) {
            if (keys.size() >= kEntries)
                keys.clear();
            keys.insert(url, key);
        }
        return key;
    }

private:
    static constexpr qsizetype kEntries = 2048;
    static constexpr qsizetype kLongestUrl = 1024;
    std::array<QHash<QString, std::optional<UrlKey>>, 2> m_keys;
};

struct QueueModule
{
    std::array<QueueEntry, kQueueBufferSize> buffer; // slot n is buffer[n - 1]
    int next = 0;                                    // next slot to hand out; 0 when empty
    int count = 0;                                   // filled slots
    bool inGetNext = false;

    std::array<SeenUrl, kSeenSize> seen; // the memory in the order of recording, oldest overwritten first
    int seenPos = 0;                     // last written slot, 0 after clearing
    QHash<SeenUrl, int> seenIndex;       // the URLs in `seen` (with a key) and how often each is there

    ProjectRecord project; // the project of the last add
    KeyMemo keys;
    QString webmasterSite = QStringLiteral("https://www.google.com");
};

QueueModule& module()
{
    static QueueModule instance;
    return instance;
}

DateSerial nowLocal()
{
    return toDateSerial(Clock::now());
}

/// The recently-added memory: true for a URL among the last 1000 that reached it; a miss records it.
bool seenRecently(qint32 projectId, const UrlKey& key)
{
    QueueModule& m = module();
    SeenUrl url{projectId, key.hash, key.key};
    if (!url.key.isEmpty() && m.seenIndex.contains(url))
        return true;
    m.seenPos = m.seenPos % kSeenSize + 1;
    SeenUrl& slot = m.seen[m.seenPos - 1];
    if (!slot.key.isEmpty()) {
        const auto it = m.seenIndex.find(slot);
        if (it != m.seenIndex.end() && --it.value() == 0)
            m.seenIndex.erase(it);
    }
    slot = std::move(url);
    if (!slot.key.isEmpty())
        ++m.seenIndex[slot];
    return false;
}

/// The ids of the project's entries for the key; entries that only share the hash are left out.
QList<qint64> entriesOf(const ProjectRecord& project, qint32 projectId, const UrlKey& key)
{
    QList<qint64> ids;
    StoreStatement rows(
        Connections::queue(),
        QStringLiteral(
            "SELECT CrawlerQueueId, FullURL FROM [TAB]CrawlerQueue WHERE ProjectId = ? AND UrlHash = ?"),
        {projectId, key.hash});
    while (rows.next()) {
        if (UrlKeys::queueKey(SqlValues::nzString(rows.value(1)), project).key == key.key)
            ids << rows.value(0).toLongLong();
    }
    return ids;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QLatin1Char(','));
}

/// The keys of the project's entries that share a hash with one of `keys`: one lookup for them all (the
/// hashes go in as one JSON list), or one per key where SQLite has no JSON functions.
QSet<QString> knownKeys(const ProjectRecord& project, qint32 projectId, const QList<UrlKey>& keys)
{
    QSet<QString> known;
    QStringList hashes;
    for (const UrlKey& key : keys)
        hashes << QString::number(key.hash);
    StoreStatement rows(
        Connections::queue(),
        QStringLiteral("SELECT FullURL FROM [TAB]CrawlerQueue WHERE ProjectId = ? AND UrlHash IN "
                       "(SELECT value FROM json_each(?))"),
        {projectId, QLatin1Char('[') + hashes.join(QLatin1Char(',')) + QLatin1Char(']')});
    if (!rows.isActive()) {
        for (const UrlKey& key : keys) {
            if (!entriesOf(project, projectId, key).isEmpty())
                known.insert(key.key);
        }
        return known;
    }
    while (rows.next())
        known.insert(UrlKeys::queueKey(SqlValues::nzString(rows.value(0)), project).key);
    return known;
}

Result<int> insertEntry(const ProjectRecord& project,
                        qint32 projectId,
                        const UrlKey& key,
                        const QString& source,
                        bool toBeCrawled)
{
    return Connections::write(
        Connections::queue(),
        QStringLiteral("INSERT INTO [TAB]CrawlerQueue (ProjectId, URL, FullURL, UrlHash, LinkFrom, "
                       "FullLinkFrom, DateAdded, ErrorCount, Priority, State) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
        {projectId,
         RowValues::storedText(Strings::limitBytes(key.url, 250)),
         RowValues::storedText(key.url),
         key.hash,
         RowValues::storedText(Strings::limitBytes(source, 250)),
         RowValues::storedText(source),
         nowLocal(),
         CrawlerQueue::clampPriority(project.crawlPriority()),
         toBeCrawled ? QueueState::Waiting : QueueState::Crawled});
}

/// Loads the project of an add unless it is loaded already; false for a project that does not exist.
bool loadAddProject(qint32 projectId)
{
    ProjectRecord& project = module().project;
    if (project.projectId() == projectId)
        return true;
    return project.load(projectId);
}

QString fixedWidth(const QString& label)
{
    return label.leftJustified(18, QLatin1Char(' '), true);
}

qint32 leadingNumber(const QString& piece)
{
    // As a number reader that skips blanks and stops at the first character that is no digit;
    // a number too large for a project number counts as none.
    qint64 value = 0;
    for (const QChar c : piece) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return qint32(value);
}

} // namespace

QString CrawlerQueue::webmasterSite()
{
    return module().webmasterSite;
}

void CrawlerQueue::setWebmasterSite(const QString& site)
{
    module().webmasterSite = site;
}

qint16 CrawlerQueue::clampPriority(qint64 priority)
{
    return qint16(
        std::clamp<qint64>(priority, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

QString CrawlerQueue::fillQueryName(double random)
{
    return random <= 0.9 ? QStringLiteral("CQ_Next") : QStringLiteral("CQ_Last");
}

QList<QList<int>> CrawlerQueue::releaseBatches(int next, int count)
{
    QList<QList<int>> batches;
    QList<int> batch;
    for (int slot = std::max(next, 1); slot <= count; ++slot) {
        batch << slot;
        if (slot % 10 == 0 || slot == count) {
            batches << batch;
            batch.clear();
        }
    }
    return batches;
}

QList<qint32> CrawlerQueue::publishProjects(const QString& publishList)
{
    QList<qint32> projects;
    for (const QString& piece : publishList.split(QLatin1Char(','))) {
        const qint32 projectId = leadingNumber(piece);
        if (projectId > 0)
            projects << projectId;
    }
    return projects;
}

bool CrawlerQueue::exists(qint32 projectId, const QString& url)
{
    if (!loadAddProject(projectId))
        return false;
    const ProjectRecord& project = module().project;
    return !entriesOf(project, projectId, UrlKeys::queueKey(url, project)).isEmpty();
}

void CrawlerQueue::clearSeen()
{
    QueueModule& m = module();
    m.seen.fill(SeenUrl{});
    m.seenPos = 0;
    m.seenIndex.clear();
}

void CrawlerQueue::forgetDatabase()
{
    CrawlerQueue::releaseBuffer();
    CrawlerQueue::clearSeen();
    module().project = ProjectRecord();
}

Result<void> CrawlerQueue::add(qint32 projectId, const QString& url, const QString& source, bool toBeCrawled)
{
    return CrawlerQueue::addAll(projectId, {url}, source, toBeCrawled);
}

Result<void>
CrawlerQueue::addAll(qint32 projectId, const QStringList& urls, const QString& source, bool toBeCrawled)
{
    // A project deleted meanwhile gets no entries.
    if (urls.isEmpty() || !loadAddProject(projectId))
        return {};
    const ProjectRecord& project = module().project;
    // The memory answers first, URL by URL in their order; the database is asked about the rest at once.
    QList<UrlKey> unseen;
    qsizetype refused = 0;
    const UrlCase letterCase = UrlKeys::urlCase(project.caseSensitive());
    for (const QString& url : urls) {
        // Only web addresses are queued, whatever a page or a list handed on.
        std::optional<UrlKey> key = module().keys.keyOf(url, letterCase);
        if (!key) {
            ++refused;
            continue;
        }
        if (!seenRecently(projectId, *key))
            unseen << std::move(*key);
    }
    if (refused > 0)
        Log::write(QStringLiteral("CrawlerQueue"),
                   QStringLiteral("%1 URLs not queued: no web address").arg(refused));
    if (unseen.isEmpty())
        return {};
    QSet<QString> known = knownKeys(project, projectId, unseen);
    for (const UrlKey& key : unseen) {
        // A URL twice in the list is queued once.
        if (known.contains(key.key))
            continue;
        if (const Result<int> inserted = insertEntry(project, projectId, key, source, toBeCrawled);
            !inserted) {
            // The memory must not keep URLs that are not in the queue: a later add tries them again.
            CrawlerQueue::clearSeen();
            return inserted.error();
        }
        known.insert(key.key);
    }
    return {};
}

Result<void> CrawlerQueue::fillBuffer()
{
    QueueModule& m = module();
    m.count = 0;
    m.next = 0;

    const QString view = CrawlerQueue::fillQueryName(QRandomGenerator::global()->generateDouble());
    // The views hold the order; it is repeated here because a LIMIT over a view does not promise it.
    const QString order = view == QStringLiteral("CQ_Next") ? QStringLiteral("Priority DESC, CrawlerQueueId")
                                                            : QStringLiteral("CrawlerQueueId");
    const QSqlDatabase db = Connections::queue();
    DbTransaction transaction(db, DbTransaction::Mode::Immediate);
    QSqlQuery rows = Connections::query(
        db,
        QStringLiteral("SELECT ProjectId, FullURL, CrawlerQueueId, FullLinkFrom FROM [TAB]") + view
            + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ")
            + QString::number(kQueueBufferSize));
    if (!rows.isActive()) {
        const QSqlError error = rows.lastError();
        Log::write(QStringLiteral("Queue_FillBuffer"), error.text() + QStringLiteral(" / ") + view);
        return Error{error.nativeErrorCode().toInt(), error.text()};
    }
    QVariantList ids;
    while (m.count < kQueueBufferSize && rows.next()) {
        QueueEntry& slot = m.buffer[m.count];
        slot.ProjectId = SqlValues::nzLong(rows.value(0));
        slot.FullURL = SqlValues::nzString(rows.value(1));
        slot.CrawlerQueueId = SqlValues::nzLong(rows.value(2));
        slot.FullLinkFrom = SqlValues::nzString(rows.value(3));
        ids << slot.CrawlerQueueId;
        ++m.count;
    }
    rows.finish();
    if (m.count == 0)
        return {};
    const Result<int> taken =
        Connections::write(db,
                           QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = 1 WHERE CrawlerQueueId IN (")
                               + placeholders(ids.size()) + QStringLiteral(")"),
                           ids);
    if (!taken || (transaction.isActive() && !transaction.commit())) {
        // Entries that are not marked as taken must not be handed out twice.
        m.count = 0;
        if (!taken)
            return taken.error();
        return Error{transaction.error().nativeErrorCode().toInt(), transaction.error().text()};
    }
    m.next = 1;
    return {};
}

TakeResult CrawlerQueue::takeNext(QueueEntry& entry)
{
    QueueModule& m = module();
    if (m.inGetNext)
        return TakeResult::Empty;
    m.inGetNext = true;
    TakeResult found = TakeResult::Empty;
    if ((m.count == 0 || m.next > m.count) && !CrawlerQueue::fillBuffer())
        found = TakeResult::Failed;
    if (m.count != 0 && m.next >= 1 && m.next <= m.count) {
        entry = m.buffer[m.next - 1];
        ++m.next;
        found = TakeResult::Taken;
    }
    m.inGetNext = false;
    return found;
}

void CrawlerQueue::releaseBuffer()
{
    QueueModule& m = module();
    const QList<QList<int>> batches = CrawlerQueue::releaseBatches(m.next, m.count);
    if (!batches.isEmpty()) {
        DbTransaction transaction(Connections::queue());
        for (const QList<int>& batch : batches) {
            QVariantList ids;
            for (int slot : batch)
                ids << m.buffer[slot - 1].CrawlerQueueId;
            Connections::executeQueue(
                QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = 0 WHERE State = 1 AND "
                               "CrawlerQueueId IN (")
                    + placeholders(ids.size()) + QStringLiteral(")"),
                ids);
        }
        // A failed commit (logged) leaves the entries taken; the start-up repair puts them back.
        if (transaction.isActive() && !transaction.commit())
            Log::write(QStringLiteral("Queue_ReleaseBuffer"), QStringLiteral("Buffered entries stay taken"));
    }
    m.count = 0;
    m.next = 0;
}

Result<void> CrawlerQueue::itemDone(const QueueEntry& entry, const QueueOutcome& outcome)
{
    qint64 errorCount = 0;
    qint64 priority = 0;
    QString linkFrom;
    // Only a failure needs the entry's counts; the other updates find no row when it was deleted meanwhile.
    if (outcome.result == QueueResult::Failed) {
        StoreStatement row(
            Connections::queue(),
            QStringLiteral(
                "SELECT ErrorCount, Priority, FullLinkFrom FROM [TAB]CrawlerQueue WHERE CrawlerQueueId = ?"),
            {entry.CrawlerQueueId});
        if (!row.isActive()) {
            const QSqlError error = row.lastError();
            return Error{error.nativeErrorCode().toInt(), error.text()};
        }
        if (!row.next())
            return {};
        errorCount = SqlValues::nzLong(row.value(0));
        priority = SqlValues::nzLong(row.value(1));
        linkFrom = SqlValues::nzString(row.value(2));
    }

    const bool notFound = outcome.resultCode == kResultNotFound;
    bool aborted = false;
    const QDateTime now = Clock::now();
    // Each outcome returns its own statement's result (nothing left unset for the compiler to doubt).
    const auto write = [&]() -> Result<int> {
        switch (outcome.result) {
        case QueueResult::Failed: {
            // A page that does not exist gives up at once; other errors get ten tries.
            const qint64 errors = notFound ? kQueueMaxErrors + 1 : errorCount + 1;
            aborted = errors >= kQueueMaxErrors;
            QString sql = QStringLiteral(
                "UPDATE [TAB]CrawlerQueue SET ErrorCount = ?, Priority = ?, State = ?, ErrorText = ?");
            QVariantList values = {CrawlerQueue::clampPriority(errors),
                                   CrawlerQueue::clampPriority(priority - 10),
                                   aborted ? QueueState::Aborted : QueueState::Waiting,
                                   RowValues::storedText(outcome.errorText)};
            if (aborted) {
                sql += QStringLiteral(", DateAborted = ?");
                values << toDateSerial(now);
            }
            values << entry.CrawlerQueueId;
            return Connections::write(
                Connections::queue(), sql + QStringLiteral(" WHERE CrawlerQueueId = ?"), values);
        }
        case QueueResult::Crawled:
            return Connections::write(
                Connections::queue(),
                QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = ?, DateCrawled = ?, ErrorText = '' "
                               "WHERE CrawlerQueueId = ?"),
                {QueueState::Crawled, toDateSerial(now), entry.CrawlerQueueId});
        case QueueResult::Untried:
            return Connections::write(
                Connections::queue(),
                QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = ? WHERE CrawlerQueueId = ?"),
                {QueueState::Waiting, entry.CrawlerQueueId});
        }
        return 0;
    };
    const Result<int> written = write();
    if (!written)
        return written.error();

    if (aborted) {
        CrawlerQueue::logAborted(entry.ProjectId, entry.FullURL, outcome.errorText, linkFrom, now);
        if (notFound && outcome.notFoundAction >= 1)
            UrlStore::notFoundAction(entry.ProjectId, entry.FullURL, outcome.notFoundAction);
    }
    return {};
}

void CrawlerQueue::remove(qint32 projectId, const QString& url)
{
    // Buffered entries go back first, so that none of the deleted ones is handed out afterwards.
    CrawlerQueue::releaseBuffer();
    if (url.isEmpty()) {
        Connections::executeQueue(QStringLiteral("DELETE FROM [TAB]CrawlerQueue WHERE ProjectId = ?"),
                                  {projectId});
    } else {
        // By key, not by the 125-character URL column, so that long URLs are found too.
        const ProjectRecord project = ProjectRecord::orStandIn(projectId);
        const QList<qint64> ids = entriesOf(project, projectId, UrlKeys::queueKey(url, project));
        for (qint64 id : ids)
            Connections::executeQueue(
                QStringLiteral("DELETE FROM [TAB]CrawlerQueue WHERE CrawlerQueueId = ?"), {id});
    }
    module().project = ProjectRecord();
    CrawlControl::current().forgetProject(projectId);
    CrawlerQueue::clearSeen();
}

void CrawlerQueue::setPriority(qint32 projectId, int priority)
{
    Connections::executeQueue(QStringLiteral("UPDATE [TAB]CrawlerQueue SET Priority = ? WHERE ProjectId = ?"),
                              {CrawlerQueue::clampPriority(priority), projectId});
}

void CrawlerQueue::logAborted(qint32 projectId,
                              const QString& url,
                              const QString& errorText,
                              const QString& source,
                              const QDateTime& when)
{
    const ProjectRecord project = ProjectRecord::orStandIn(projectId);
    const QString file = project.abortedFileName();
    const QLocale locale = QLocale::system();
    const QString stamp = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                          + locale.toString(when.time(), QLocale::ShortFormat);
    const QString indent = QStringLiteral("   ");
    Files::appendLine(file, Strings::replaceParams(Translator::text(112), stamp));
    Files::appendLine(file, indent + fixedWidth(Translator::text(113)) + QLatin1Char(' ') + url);
    Files::appendLine(file, indent + fixedWidth(Translator::text(114)) + QLatin1Char(' ') + errorText);
    Files::appendLine(file, indent + fixedWidth(Translator::text(115)) + QLatin1Char(' ') + source);
    Files::appendLine(file, QStringLiteral(" "));
}

void CrawlerQueue::crawlFinished()
{
    if (CrawlerQueue::publishAfterCrawl().isEmpty())
        return;
    const QList<qint32> projects = CrawlerQueue::publishProjects(CrawlerQueue::publishAfterCrawl());
    CrawlerQueue::publishAfterCrawl().clear();

    StoreHost& host = StoreHost::current();
    SitemapGenerateFlags flags;
    flags.silent = true;
    for (qint32 projectId : projects)
        host.generateSitemap(projectId, flags);

    host.hideCrawlWatchWindow();
    // The search engine's page for site owners belongs to the ping; without a ping address nothing is
    // announced and nothing opened. The site address is a setting: only a web address is handed on.
    const QUrl page(CrawlerQueue::webmasterSite() + QStringLiteral("/webmasters/sitemaps"));
    const QString scheme = page.scheme().toLower();
    if (!Settings::current().SitemapPingUrl.trimmed().isEmpty() && page.isValid() && !page.host().isEmpty()
        && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")))
        host.openWebPage(page.toString());
    QCoreApplication::processEvents();

    const QString message = projects.size() < 2
                                ? Translator::text(110)
                                : Strings::replaceParams(Translator::text(109), projects.size());
    host.refreshUrlList();
    host.showNotice(Translator::text(111), message, 10);
}
