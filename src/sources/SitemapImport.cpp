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
#include "foundation/Result.h"
#include "foundation/SafeText.h"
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

/// The XML reader fed block by block, so that neither a long piece of markup nor deep nesting makes it
/// hold more than a bounded amount: a piece that needs more than `kMaxPieceBytes` of input, or nesting
/// deeper than `kMaxDepth`, is a fault like any other in the file.
class BoundedXmlReader final
{
public:
    explicit BoundedXmlReader(QIODevice& input)
        : m_input(input)
    {
    }

    /// The next token; Invalid at the end of the file or at a fault.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token != QXmlStreamReader::Invalid) {
                m_fedSinceToken = 0;
                return checked(token);
            }
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed())
                return QXmlStreamReader::Invalid;
        }
    }

    QXmlStreamReader& xml() { return m_xml; }

    int depth() const { return m_depth; }

    /// Where and why reading stopped; empty when the file was read to its end.
    QString fault() const
    {
        if (!m_xml.hasError() || m_complete)
            return {};
        return QStringLiteral("line %1, column %2: %3")
            .arg(m_xml.lineNumber())
            .arg(m_xml.columnNumber() + 1)
            .arg(m_xml.errorString());
    }

    void stop(const QString& why) { m_xml.raiseError(why); }

private:
    QXmlStreamReader::TokenType checked(QXmlStreamReader::TokenType token)
    {
        if (token == QXmlStreamReader::DTD) {
            stop(QStringLiteral("document type declarations are not accepted"));
            return QXmlStreamReader::Invalid;
        }
        if (token == QXmlStreamReader::StartElement && ++m_depth > SitemapImport::kMaxDepth) {
            stop(QStringLiteral("elements nested deeper than %1 levels").arg(SitemapImport::kMaxDepth));
            return QXmlStreamReader::Invalid;
        }
        if (token == QXmlStreamReader::EndElement && --m_depth == 0)
            m_rootEnded = true;
        return token;
    }

    /// Gives the reader the next block; false at the end of the input or at a fault (then raised).
    bool feed()
    {
        if (m_fedSinceToken > SitemapImport::kMaxPieceBytes) {
            stop(QStringLiteral("a piece of markup or text longer than %1 KB")
                     .arg(SitemapImport::kMaxPieceBytes / 1024));
            return false;
        }
        QByteArray block(kBlockBytes, Qt::Uninitialized);
        const qint64 got = m_input.read(block.data(), kBlockBytes);
        if (got < 0) {
            stop(QStringLiteral("the file could not be read: ") + m_input.errorString());
            return false;
        }
        // At the end of the input the reader, fed block by block, still waits for more. That is no fault
        // once the root element has ended; otherwise the file ends inside an element.
        if (got == 0) {
            m_complete = m_rootEnded;
            return false;
        }
        block.truncate(got);
        m_fedSinceToken += got;
        m_xml.addData(block);
        return true;
    }

    static constexpr qint64 kBlockBytes = 64 * 1024;

    QIODevice& m_input;
    QXmlStreamReader m_xml;
    qint64 m_fedSinceToken = 0;
    int m_depth = 0;
    bool m_rootEnded = false;
    bool m_complete = false;
};

/// The four fields of one url entry as read.
struct EntryTexts
{
    QString loc;
    QString lastmod;
    QString changefreq;
    QString priority;

    QString* field(QStringView name)
    {
        return nameIs(name, "loc")          ? &loc
               : nameIs(name, "lastmod")    ? &lastmod
               : nameIs(name, "changefreq") ? &changefreq
               : nameIs(name, "priority")   ? &priority
                                            : nullptr;
    }
};

/// Reads the children of one url element (the reader stands on its start tag) without recursion: the
/// text of its direct loc, lastmod, changefreq and priority children; anything nested deeper (an
/// alternate-language link, an image block) is read past. False when the file ends or faults before the
/// entry's end tag.
bool readEntryTexts(BoundedXmlReader& reader, EntryTexts& texts)
{
    const int entryDepth = reader.depth();
    QString* target = nullptr;
    for (;;) {
        const auto token = reader.next();
        switch (token) {
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::StartElement:
            if (reader.depth() == entryDepth + 1)
                target = texts.field(reader.xml().name());
            break;
        case QXmlStreamReader::Characters:
            if (target && reader.depth() == entryDepth + 1) {
                if (target->size() + reader.xml().text().size() > SitemapImport::kMaxPieceBytes) {
                    reader.stop(QStringLiteral("a value longer than %1 KB")
                                    .arg(SitemapImport::kMaxPieceBytes / 1024));
                    return false;
                }
                target->append(reader.xml().text());
            }
            break;
        case QXmlStreamReader::EndElement:
            if (reader.depth() < entryDepth)
                return true;
            if (reader.depth() == entryDepth)
                target = nullptr;
            break;
        default:
            break;
        }
    }
}

SitemapEntry toEntry(const EntryTexts& texts, DateSerial defaultDateUtc)
{
    SitemapEntry entry;
    entry.loc = texts.loc.simplified();
    const QString lastmod = texts.lastmod.simplified();
    // A lastmod that is missing or cannot be read takes the default, not the zero date.
    const DateSerial lastmodLocal = lastmod.isEmpty() ? 0.0 : DateText::parseW3c(lastmod);
    entry.lastModUtc = lastmodLocal == 0.0 ? defaultDateUtc : DateText::localToUtc(lastmodLocal);
    entry.priority = SitemapImport::parsePriority(texts.priority);
    entry.frequencyDays = SitemapImport::frequencyDays(texts.changefreq);
    return entry;
}

bool isWebAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

/// Text lines for what an import left out, each only when it left something out.
QString leftOutReport(const SitemapReadResult& read)
{
    QString text;
    if (!read.fault.isEmpty())
        text += QLatin1Char('\n') + Strings::replaceParams(Translator::text(6106), read.fault);
    if (read.skipped > 0)
        text += QLatin1Char('\n') + Strings::replaceParams(Translator::text(6107), read.skipped);
    if (read.refused > 0)
        text += QLatin1Char('\n') + Strings::replaceParams(Translator::text(6108), read.refused);
    return text;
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

SitemapReadResult SitemapImport::parse(QIODevice& input, DateSerial defaultDateUtc, const EntrySink& onEntry)
{
    SitemapReadResult result;
    BoundedXmlReader reader(input);
    for (;;) {
        const auto token = reader.next();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token != QXmlStreamReader::StartElement || !nameIs(reader.xml().name(), "url"))
            continue;
        EntryTexts texts;
        if (!readEntryTexts(reader, texts))
            break;
        const SitemapEntry entry = toEntry(texts, defaultDateUtc);
        if (SafeText::hasControlCharacters(entry.loc)) {
            ++result.refused;
            Log::write(QStringLiteral("SitemapImport"),
                       QStringLiteral("url entry refused, its loc holds control characters: ")
                           + SafeText::singleLine(entry.loc).left(200),
                       2);
            continue;
        }
        if (!isWebAddress(entry.loc)) {
            ++result.skipped;
            Log::write(
                QStringLiteral("SitemapImport"), QStringLiteral("url entry skipped, loc: ") + entry.loc, 2);
            continue;
        }
        if (result.entries >= kMaxEntries) {
            reader.stop(QStringLiteral("more than %1 url entries").arg(kMaxEntries));
            break;
        }
        if (onEntry)
            onEntry(entry);
        ++result.entries;
    }
    result.fault = reader.fault();
    if (!result.fault.isEmpty())
        Log::write(QStringLiteral("SitemapImport"), QStringLiteral("reading stopped at ") + result.fault, 2);
    return result;
}

SitemapReadResult
SitemapImport::readFile(const QString& path, DateSerial defaultDateUtc, const EntrySink& onEntry)
{
    if (const QString refusal = Connections::readRefusal(path); !refusal.isEmpty()) {
        SitemapReadResult result;
        result.error = refusal;
        return result;
    }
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
    return parse(file, defaultDateUtc, onEntry);
}

Result<SitemapReadResult>
SitemapImport::store(qint32 projectId, const QString& path, DateSerial defaultDateUtc, bool deleteFirst)
{
    DbTransaction transaction(Connections::main());
    if (!transaction.isActive())
        return Error{0, transaction.error().text()};
    if (deleteFirst
        && Connections::execute(QStringLiteral("DELETE FROM [TAB]URLs WHERE ProjectId = ?"), {projectId}) < 0)
        return Error{0, Connections::main().lastError().text()};
    SitemapReadResult read = readFile(
        path, defaultDateUtc, [projectId](const SitemapEntry& entry) { saveEntry(projectId, entry); });
    // A file that cannot be read now, or that changed and holds no entry any more, changes nothing; the
    // rollback undoes the delete too.
    if (!read.error.isEmpty() || read.entries == 0)
        return read;
    if (!transaction.commit())
        return Error{0, transaction.error().text()};
    return read;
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
    // The file is read once before the project changes, so a file that is not a sitemap costs nothing.
    const DateSerial yesterdayUtc = DateText::localToUtc() - 1.0;
    std::optional<BusyPointer> busy(std::in_place);
    const SitemapReadResult counted = readFile(path, yesterdayUtc, {});
    busy.reset();
    const QString unreadable = !counted.error.isEmpty() ? counted.error : counted.fault;
    if (counted.entries == 0 && !unreadable.isEmpty()) {
        Prompt::message(
            Strings::replaceParams(Translator::text(6101), path, unreadable), {}, Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }
    if (counted.entries == 0) {
        Prompt::message(Strings::replaceParams(Translator::text(6102), path) + leftOutReport(counted),
                        {},
                        Prompt::Icon::Warning);
        return {ImportStatus::Failed, 0};
    }
    const bool deleteFirst = Prompt::yesNo(Translator::text(178));
    busy.emplace();
    const Result<SitemapReadResult> stored = store(projectId, path, yesterdayUtc, deleteFirst);
    busy.reset();
    if (!stored) {
        Prompt::message(Strings::replaceParams(Translator::text(6103), stored.error().detail),
                        {},
                        Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }
    if (!stored->error.isEmpty() || stored->entries == 0) {
        const QString why = !stored->error.isEmpty() ? stored->error : stored->fault;
        Prompt::message(Strings::replaceParams(Translator::text(why.isEmpty() ? 6102 : 6101), path, why),
                        {},
                        Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }
    Prompt::message(Translator::text(179) + leftOutReport(*stored));
    return {ImportStatus::Done, stored->entries};
}
