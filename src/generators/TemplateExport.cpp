#include "generators/TemplateExport.h"

#include <deque>
#include <future>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/DateSerial.h"
#include "foundation/Files.h"
#include "foundation/Gzip.h"
#include "foundation/KeyedList.h"
#include "foundation/Log.h"
#include "foundation/SafeFile.h"
#include "foundation/SafeText.h"
#include "foundation/Strings.h"
#include "generators/OutputFiles.h"
#include "generators/SqliteRows.h"
#include "generators/TemplateRowFetcher.h"

namespace {

// Interface texts of the progress window.
constexpr int kTextExporting = 194;
constexpr int kTextWriting = 195;
constexpr int kTextCompressing = 196;

// Rows are filled and written in blocks of this many, up to this many blocks at once.
constexpr qsizetype kRowsPerBlock = 2000;
constexpr std::size_t kBlocksInWork = 4;

bool optionOn(const QString& templateText, const QString& blockName)
{
    bool ok = false;
    const double number = Strings::templateBlock(templateText, blockName).trimmed().toDouble(&ok);
    return ok && number == 1.0;
}

/// The file-name part alone, so that a template cannot propose a path outside the chosen folder.
QString fileNamePart(const QString& name)
{
    QString text = name.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return {};
    return text;
}

QString flag(const QVariant& stored)
{
    return stored.toLongLong() != 0 ? QStringLiteral("1") : QStringLiteral("0");
}

/// The `URLs` column behind each row field, in the order `addRowFields` appends the fields.
const char* const kRowFieldColumns[] = {"FullURL",
                                        "FullURL",
                                        "Description",
                                        "Keywords",
                                        "FullSourceUrl",
                                        "Title",
                                        "RobotsTag",
                                        "DateLastChange",
                                        "PageSize",
                                        "DateLastCrawl",
                                        "Priority",
                                        "Frequency",
                                        "Manual",
                                        "Include",
                                        "Crawl"};

/// The columns a plan of the row fields writes.
QStringList columnsUsedBy(const TemplatePlan& plan)
{
    QStringList columns;
    for (qsizetype i = 0; i < qsizetype(std::size(kRowFieldColumns)); ++i)
        if (plan.uses(i))
            columns << QLatin1String(kRowFieldColumns[i]);
    return columns;
}

/// The filled data block of some rows, as it goes to the file, and how many rows it holds or left out;
/// or why the rows could not be read.
struct FilledRows
{
    QByteArray text;
    qint64 written = 0;
    qint64 skipped = 0;
    QString readError;
};

FilledRows fillRows(const TemplatePlan& plan, const QList<TemplateRow>& rows, const QString& mainUrl)
{
    FilledRows filled;
    QString text;
    TemplateFields fields;
    for (const TemplateRow& row : rows) {
        fields.resize(0);
        TemplateExport::addRowFields(row, mainUrl, fields);
        // The URL field is empty when the stored URL is no web address.
        if (fields.constFirst().value.toString().isEmpty()) {
            ++filled.skipped;
            continue;
        }
        plan.fillInto(text, fields);
        ++filled.written;
    }
    filled.text = text.toUtf8();
    return filled;
}

/// A block of rows to fill: read already, or their ids in key order with the fetcher that reads them on
/// the filling thread.
struct RowBlock
{
    QList<TemplateRow> rows;
    std::vector<qint64> ids;
    TemplateRowFetcher* fetcher = nullptr;
};

FilledRows readAndFill(const TemplatePlan& plan, RowBlock block, const QString& mainUrl)
{
    if (block.fetcher != nullptr && !block.fetcher->fetch(block.ids, block.rows)) {
        FilledRows failed;
        failed.readError = block.fetcher->error();
        return failed;
    }
    return fillRows(plan, block.rows, mainUrl);
}

/// Reads and fills the rows on a thread of their own; on this thread, when no thread can be had.
std::future<FilledRows> startFilling(const TemplatePlan& plan, RowBlock block, const QString& mainUrl)
{
    try {
        return std::async(
            std::launch::async, readAndFill, std::cref(plan), std::move(block), std::cref(mainUrl));
    } catch (const std::system_error&) {
        std::promise<FilledRows> done;
        done.set_value(readAndFill(plan, std::move(block), mainUrl));
        return done.get_future();
    }
}

/// A connection of a filling thread's own, with the fetcher that reads the rows of its blocks.
struct RowFetching
{
    SqliteRows::Connection connection;
    std::unique_ptr<TemplateRowFetcher> fetcher;
};

/// One fetching per block in work; none when the database cannot be read on a connection of its own (it
/// lives in memory, or its file cannot be opened again).
std::vector<RowFetching> openRowFetchings(const TemplateSelection& selection, const QSqlDatabase& db)
{
    std::vector<RowFetching> fetchings;
    for (std::size_t i = 0; i < kBlocksInWork; ++i) {
        SqliteRows::Connection connection = SqliteRows::openReadOnlyTwin(SqliteAccess::handleOf(db));
        if (!connection)
            return {};
        auto fetcher = std::make_unique<TemplateRowFetcher>(selection, connection.get());
        if (!fetcher->ready())
            return {};
        fetchings.push_back({std::move(connection), std::move(fetcher)});
    }
    return fetchings;
}

/// A stored date as its serial; Null when there is none or it is no number.
QVariant dateSerial(const QVariant& stored)
{
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    return stored.isNull() || !ok ? QVariant() : QVariant(serial);
}

/// A URL as the outputs may hold it: a web address, else the empty text.
QString webUrl(const QVariant& stored)
{
    const QString url = stored.toString();
    return SafeText::isWebUrl(url) ? url : QString();
}

} // namespace

TemplateOptions TemplateExport::readOptions(const QString& templateText, const QString& languageCode)
{
    TemplateOptions options;
    options.htmlEncode = optionOn(templateText, QStringLiteral("opt-html-encode"));
    options.urlEncode = optionOn(templateText, QStringLiteral("opt-url-encode"));
    options.csvEncode = optionOn(templateText, QStringLiteral("opt-csv-encode"));
    options.singleLine = optionOn(templateText, QStringLiteral("opt-single-line"));
    options.gzResult = optionOn(templateText, QStringLiteral("opt-gz"));
    options.onlyInclude = optionOn(templateText, QStringLiteral("opt-onlyinclude"));
    options.onlyCrawl = optionOn(templateText, QStringLiteral("opt-onlycrawl"));
    options.defaultFileName =
        fileNamePart(Strings::templateBlock(templateText, QStringLiteral("default-file-name")));
    options.description = description(templateText, languageCode);
    options.author = Strings::templateBlock(templateText, QStringLiteral("author"));
    options.version = Strings::templateBlock(templateText, QStringLiteral("version"));
    return options;
}

QString TemplateExport::description(const QString& templateText, const QString& languageCode)
{
    const QString local = Strings::templateBlock(templateText, QStringLiteral("description-") + languageCode);
    return local.isEmpty() ? Strings::templateBlock(templateText, QStringLiteral("description")) : local;
}

QString TemplateExport::proposedFileName(const TemplateOptions& options, const QString& templatePath)
{
    return options.defaultFileName.isEmpty() ? QFileInfo(templatePath).fileName() : options.defaultFileName;
}

TemplateFields TemplateExport::projectFields(const TemplateExportJob& job)
{
    return {{QStringLiteral("MainUrl"), SafeText::visibleUrl(job.mainUrl)},
            {QStringLiteral("ProjectName"), job.projectName},
            {QStringLiteral("ProjectId"), job.projectId},
            {QStringLiteral("Now"), toDateSerial(Clock::now()), TemplateValueKind::LocalDate},
            {QStringLiteral("PrgVersion"), AppInfo::version()}};
}

void TemplateExport::addRowFields(const TemplateRow& row, const QString& mainUrl, TemplateFields& fields)
{
    using Kind = TemplateValueKind;
    // URLs are shown with the characters that would hide or reorder their text percent-encoded.
    const QString url = webUrl(row.FullURL);
    fields.append({QStringLiteral("URL"), SafeText::visibleUrl(url)});
    fields.append({QStringLiteral("RelURL"), SafeText::visibleUrl(url.mid(mainUrl.size()))});
    fields.append({QStringLiteral("Description"), row.Description.toString()});
    fields.append({QStringLiteral("Keywords"), row.Keywords.toString()});
    fields.append({QStringLiteral("SourceURL"), SafeText::visibleUrl(webUrl(row.FullSourceUrl))});
    fields.append({QStringLiteral("Title"), row.Title.toString()});
    fields.append({QStringLiteral("Robots"), row.RobotsTag.toString()});
    fields.append({QStringLiteral("DateLastChange"), dateSerial(row.DateLastChange), Kind::UtcDate});
    fields.append({QStringLiteral("PageSize"), row.PageSize.toLongLong(), Kind::ByteSize});
    // The crawl date is stored in local time, the change date in UTC.
    fields.append({QStringLiteral("DateLastCrawl"), dateSerial(row.DateLastCrawl), Kind::LocalDate});
    fields.append({QStringLiteral("Priority"), row.Priority.toDouble()});
    fields.append({QStringLiteral("Frequency"), row.Frequency.toLongLong()});
    fields.append({QStringLiteral("Manual"), flag(row.Manual)});
    fields.append({QStringLiteral("Include"), flag(row.Include)});
    fields.append({QStringLiteral("Crawl"), flag(row.Crawl)});
}

QStringList TemplateExport::rowFieldNames()
{
    TemplateFields fields;
    addRowFields({}, {}, fields);
    return namesOf(fields);
}

QStringList TemplateExport::namesOf(const TemplateFields& fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const TemplateField& field : fields)
        names.append(field.name);
    return names;
}

QString
TemplateExport::fill(const QString& text, const TemplateFields& fields, const TemplateOptions& options)
{
    return TemplatePlan::parse(text, namesOf(fields), options).fill(fields);
}

namespace {

/// Writes the data block once per selected row in key order; the result tells the rows written and left
/// out, or why the walk stopped (`Written` when it did not).
WriteResult writeRows(const TemplateExportJob& job,
                      const TemplateSelection& selection,
                      const QString& data,
                      SafeFile& file,
                      WriteProgress& progress)
{
    const TemplatePlan dataPlan = TemplatePlan::parse(data, TemplateExport::rowFieldNames(), job.options);
    TemplateSelection dataSelection = selection;
    // Only what the data block writes is read: long texts cost the most to read.
    dataSelection.columns = columnsUsedBy(dataPlan);
    TemplateRowReader rows(dataSelection, job.db, int(kRowsPerBlock));
    // This thread walks the key index for the ids in key order; the rows themselves, each a look-up of its
    // table page, are read by the filling threads on connections of their own, block n by fetching
    // n % kBlocksInWork, which is free again as at most kBlocksInWork blocks are in work.
    const std::vector<RowFetching> fetchings = openRowFetchings(dataSelection, rows.database());
    TemplateRowFetcher fetcherHere(dataSelection, SqliteAccess::handleOf(rows.database()));
    WriteResult result;
    result.status = WriteStatus::Written;
    // Declared after the fetchings: the threads still in work are waited for before their connections close.
    std::deque<std::future<FilledRows>> filling;
    const auto collectFirst = [&filling, &result, &file, &progress]() {
        const FilledRows filled = filling.front().get();
        filling.pop_front();
        if (!filled.readError.isEmpty()) {
            result = WriteResult::failure(WriteStatus::ReadFailed, filled.readError, result.urlsWritten);
            return false;
        }
        result.urlsWritten += filled.written;
        result.urlsSkipped += filled.skipped;
        progress.value(result.urlsWritten + result.urlsSkipped);
        if (!file.write(filled.text)) {
            result = WriteResult::failure(WriteStatus::WriteFailed, file.errorString(), result.urlsWritten);
            return false;
        }
        return true;
    };
    std::vector<qint64> ids;
    std::size_t blocks = 0;
    while (rows.nextIds(ids)) {
        if (filling.size() >= kBlocksInWork && !collectFirst())
            return result;
        RowBlock block;
        if (fetchings.empty()) {
            if (!fetcherHere.fetch(ids, block.rows))
                return WriteResult::failure(WriteStatus::ReadFailed, fetcherHere.error(), result.urlsWritten);
        } else {
            block.ids = std::exchange(ids, {});
            block.fetcher = fetchings[blocks++ % fetchings.size()].fetcher.get();
        }
        filling.push_back(startFilling(dataPlan, std::move(block), job.mainUrl));
    }
    progress.label(kTextWriting);
    while (!filling.empty())
        if (!collectFirst())
            return result;
    if (!rows.error().isEmpty())
        return WriteResult::failure(WriteStatus::ReadFailed, rows.error(), result.urlsWritten);
    return result;
}

} // namespace

WriteResult TemplateExport::write(const TemplateExportJob& job, WriteProgress& progress)
{
    progress.start(kTextExporting, kTextExporting, job.urlCount);
    const auto finish = [&progress](WriteResult result) {
        progress.finish();
        return result;
    };

    OutputFiles files;
    SafeFile* file = files.add(job.targetPath);
    if (!file)
        return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error(), 0));
    const auto append = [file](const QString& text) { return file->write(text.toUtf8()); };

    const TemplateSelection selection{job.projectId, job.options.onlyInclude, job.options.onlyCrawl, {}};
    TemplateFields headFields = projectFields(job);
    {
        TemplateRowReader top(selection, job.db);
        TemplateRow row;
        if (top.topPriorityRow(row))
            addRowFields(row, job.mainUrl, headFields);
        else if (!top.error().isEmpty())
            return finish(WriteResult::failure(WriteStatus::ReadFailed, top.error(), 0));
    }

    const QString data = Strings::templateBlock(job.templateText, QStringLiteral("data"));
    const auto planOf = [&job](const QString& block, const TemplateFields& fields) {
        return TemplatePlan::parse(
            Strings::templateBlock(job.templateText, block), namesOf(fields), job.options);
    };
    if (!append(planOf(QStringLiteral("head"), headFields).fill(headFields)))
        return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString(), 0));

    qint64 written = 0;
    qint64 skipped = 0;
    if (!data.isEmpty()) {
        const WriteResult rowsResult = writeRows(job, selection, data, *file, progress);
        if (!rowsResult.ok())
            return finish(rowsResult);
        written = rowsResult.urlsWritten;
        skipped = rowsResult.urlsSkipped;
    }
    if (skipped > 0)
        Log::write(QStringLiteral("TemplateExport_Write"),
                   QStringLiteral("%1: %2 URL(s) skipped: no http/https address without control characters")
                       .arg(QDir::toNativeSeparators(job.targetPath))
                       .arg(skipped));

    if (!append(planOf(QStringLiteral("foot"), headFields).fill(headFields)) || !file->finish())
        return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString(), written));

    if (job.options.gzResult) {
        progress.label(kTextCompressing);
        const QString gzTarget = job.targetPath + QLatin1String(".gz");
        SafeFile* gzFile = files.add(gzTarget);
        if (!gzFile)
            return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error(), written));
        if (!Gzip::compressInto(file->temporaryPath(), *gzFile))
            return finish(WriteResult::failure(
                WriteStatus::WriteFailed,
                QStringLiteral("%1: could not be compressed").arg(QDir::toNativeSeparators(gzTarget)),
                written));
    }

    const QStringList targets = files.targets();
    if (!files.commit())
        return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error(), written));
    WriteResult result;
    result.status = WriteStatus::Written;
    result.files = targets;
    result.urlsWritten = written;
    result.urlsSkipped = skipped;
    return finish(result);
}

QList<TemplateFile> TemplateExport::listTemplates(const QString& shippedFolder, const QString& userFolder)
{
    // Keyed by the lower-case name: a user file replaces a shipped one whatever the letter case.
    QMap<QString, TemplateFile> byName;
    for (const QString& folder : {shippedFolder, userFolder}) {
        if (folder.isEmpty())
            continue;
        const KeyedList names =
            Files::listFolder(folder, QStringLiteral("*.*"), QStringLiteral("vssver.scc"));
        for (qsizetype i = 1; i <= names.count(); ++i) {
            const QString name = names.key(i);
            byName.insert(name.toLower(), {name, QDir(folder).filePath(name)});
        }
    }
    return byName.values();
}

QList<TemplateFile> TemplateExport::listTemplates()
{
    return listTemplates(shippedTemplatesFolder(), userTemplatesFolder());
}

QString TemplateExport::shippedTemplatesFolder()
{
    return AppPaths::resourceDir() + QStringLiteral("/templates");
}

QString TemplateExport::userTemplatesFolder()
{
    return AppPaths::dataDir() + QStringLiteral("/templates");
}
