#include "sources/SitemapImport.h"

#include <algorithm>
#include <optional>

#include <QFile>
#include <QSqlError>
#include <QXmlStreamReader>

#include "foundation/BusyPointer.h"
#include "foundation/DateText.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"
#include "store/UrlStore.h"

namespace {

const QString kSource = QStringLiteral("[SITEMAP]");

bool nameIs(QStringView name, const char* wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

bool isWebAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

/// The one place where an entry reaches the URL store.
void saveEntry(qint32 projectId, const SitemapEntry& entry)
{
    PageRecord page;
    page.projectId = projectId;
    page.url = entry.loc;
    page.source = kSource;
    page.dateLastChange = entry.lastModUtc;
    page.priority = entry.priority;
    page.frequency = entry.frequencyDays;
    ImportRules::storePage(page, QStringLiteral("SitemapImport"));
}

/// Reads the children of one url element (the reader stands on its start tag) into an entry.
/// Returns false when the entry has no usable loc.
bool readUrl(QXmlStreamReader& xml, SitemapEntry& entry, DateSerial defaultDateUtc)
{
    QString loc;
    QString lastmod;
    QString changefreq;
    QString priority;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            // Direct children only; anything nested deeper (an alternate-language link, an image block)
            // is read past.
            if (depth == 0) {
                const QStringView name = xml.name();
                QString* target = nameIs(name, "loc")          ? &loc
                                  : nameIs(name, "lastmod")    ? &lastmod
                                  : nameIs(name, "changefreq") ? &changefreq
                                  : nameIs(name, "priority")   ? &priority
                                                               : nullptr;
                if (target) {
                    *target = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                    continue;
                }
            }
            ++depth;
        }
    }
    entry.loc = loc;
    // A lastmod that is missing or cannot be read takes the default, not the zero date.
    const DateSerial lastmodLocal = lastmod.isEmpty() ? 0.0 : DateText::parseW3c(lastmod);
    entry.lastModUtc = lastmodLocal == 0.0 ? defaultDateUtc : DateText::localToUtc(lastmodLocal);
    entry.priority = SitemapImport::parsePriority(priority);
    entry.frequencyDays = SitemapImport::frequencyDays(changefreq);
    return isWebAddress(loc);
}

} // namespace

qint16 SitemapImport::frequencyDays(const QString& word)
{
    const QString w = word.trimmed().toUpper();
    if (w == QLatin1String("NEVER"))
        return 999;
    if (w == QLatin1String("ALWAYS") || w == QLatin1String("HOURLY"))
        return 0;
    if (w == QLatin1String("DAILY"))
        return 1;
    if (w == QLatin1String("MONTHLY"))
        return 30;
    if (w == QLatin1String("YEARLY"))
        return 300;
    return 7;
}

double SitemapImport::parsePriority(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0.5;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok); // QString::toDouble reads the C locale, whatever the user's is
    if (!ok || value != value)
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

SitemapReadResult SitemapImport::parse(QIODevice& input, DateSerial defaultDateUtc)
{
    SitemapReadResult result;
    QXmlStreamReader xml(&input);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            xml.raiseError(QStringLiteral("document type declarations are not accepted"));
            break;
        }
        if (token != QXmlStreamReader::StartElement || !nameIs(xml.name(), "url"))
            continue;
        SitemapEntry entry;
        if (!readUrl(xml, entry, defaultDateUtc)) {
            ++result.skipped;
            Log::write(
                QStringLiteral("SitemapImport"), QStringLiteral("url entry skipped, loc: ") + entry.loc, 2);
            continue;
        }
        if (result.entries.size() >= kMaxEntries) {
            xml.raiseError(QStringLiteral("more than %1 url entries").arg(kMaxEntries));
            break;
        }
        result.entries.append(entry);
    }
    if (xml.hasError()) {
        result.entries.clear();
        result.error = QStringLiteral("line %1, column %2: %3")
                           .arg(xml.lineNumber())
                           .arg(xml.columnNumber())
                           .arg(xml.errorString());
    }
    return result;
}

SitemapReadResult SitemapImport::readFile(const QString& path, DateSerial defaultDateUtc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SitemapReadResult result;
        result.error = file.errorString();
        return result;
    }
    if (file.size() > kMaxFileBytes) {
        SitemapReadResult result;
        result.error = QStringLiteral("the file is larger than %1 MB").arg(kMaxFileBytes / (1024 * 1024));
        return result;
    }
    return parse(file, defaultDateUtc);
}

bool SitemapImport::store(qint32 projectId, const QList<SitemapEntry>& entries, bool deleteFirst)
{
    DbTransaction transaction(Connections::main());
    if (!transaction.isActive())
        return false;
    if (deleteFirst
        && Connections::execute(QStringLiteral("DELETE FROM [TAB]URLs WHERE ProjectId = ?"), {projectId}) < 0)
        return false;
    for (const SitemapEntry& entry : entries)
        saveEntry(projectId, entry);
    return transaction.commit();
}

ImportOutcome SitemapImport::run(qint32 projectId, ImportHost& host)
{
    const QString path = host.chooseFile(QString(), Translator::text(134) + QStringLiteral(" (*.*)|*.*"));
    if (path.isEmpty())
        return {};
    if (!Prompt::yesNo(Translator::text(175) + QLatin1Char('\n') + Translator::text(176))) {
        Prompt::message(Translator::text(177));
        return {};
    }
    // The whole file is read before the project changes, so a file that is not a sitemap costs nothing.
    const DateSerial yesterdayUtc = DateText::localToUtc() - 1.0;
    std::optional<BusyPointer> busy(std::in_place);
    const SitemapReadResult read = readFile(path, yesterdayUtc);
    busy.reset();
    if (!read.error.isEmpty()) {
        Prompt::message(
            Strings::replaceParams(Translator::text(6101), path, read.error), {}, Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }
    if (read.entries.isEmpty()) {
        Prompt::message(Strings::replaceParams(Translator::text(6102), path), {}, Prompt::Icon::Warning);
        return {ImportStatus::Failed, 0};
    }
    const bool deleteFirst = Prompt::yesNo(Translator::text(178));
    busy.emplace();
    const bool stored = store(projectId, read.entries, deleteFirst);
    busy.reset();
    if (!stored) {
        Prompt::message(
            Strings::replaceParams(Translator::text(6103), Connections::main().lastError().text()),
            {},
            Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }
    Prompt::message(Translator::text(179));
    return {ImportStatus::Done, read.entries.size()};
}
