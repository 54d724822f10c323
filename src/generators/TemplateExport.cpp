#include "generators/TemplateExport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/DateSerial.h"
#include "foundation/DateText.h"
#include "foundation/Files.h"
#include "foundation/Gzip.h"
#include "foundation/KeyedList.h"
#include "foundation/SafeFile.h"
#include "foundation/Strings.h"
#include "foundation/WebEscape.h"
#include "generators/OutputFiles.h"
#include "generators/PicturePattern.h"

namespace {

// Interface texts of the progress window.
constexpr int kTextExporting = 194;
constexpr int kTextWriting = 195;
constexpr int kTextCompressing = 196;

// Filled rows collect in memory and go to the file in pieces of about this many characters.
constexpr qsizetype kFlushChars = 64 * 1024;
constexpr qint64 kProgressEvery = 1000;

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

QVariant dateValue(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    return ok ? QVariant(fromDateSerial(serial)) : QVariant();
}

QString flag(const QVariant& stored)
{
    return stored.toLongLong() != 0 ? QStringLiteral("1") : QStringLiteral("0");
}

/// The value of one placeholder as text, before encoding.
QString valueText(const TemplateField& field, const QString& format)
{
    const QVariant& value = field.value;
    const bool isDate = value.typeId() == QMetaType::QDateTime;
    auto utcSerial = [&field, &value] {
        const DateSerial serial = toDateSerial(value.toDateTime());
        return field.localTime ? DateText::localToUtc(serial) : serial;
    };
    if (format.isEmpty())
        return PicturePattern::plainText(value);
    if (format.compare(QLatin1String("rfc822"), Qt::CaseInsensitive) == 0)
        return isDate ? DateText::toRfc822(utcSerial()) : QString();
    if (format.compare(QLatin1String("iso8601"), Qt::CaseInsensitive) == 0)
        return isDate ? DateText::toW3cDateTime(utcSerial()) : QString();
    if (format.compare(QLatin1String("iso8601d"), Qt::CaseInsensitive) == 0)
        return isDate ? DateText::toW3cDate(toDateSerial(value.toDateTime())) : QString();
    return PicturePattern::format(value, format);
}

bool startsWithSwitch(const QString& text, QLatin1String sw)
{
    return text.startsWith(sw, Qt::CaseInsensitive);
}

} // namespace

TemplateOptions TemplateExport::readOptions(const QString& templateText, const QString& languageCode)
{
    TemplateOptions options;
    options.htmlEncode = optionOn(templateText, QStringLiteral("opt-html-encode"));
    options.urlEncode = optionOn(templateText, QStringLiteral("opt-url-encode"));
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
    return {{QStringLiteral("MainUrl"), job.mainUrl},
            {QStringLiteral("ProjectName"), job.projectName},
            {QStringLiteral("ProjectId"), job.projectId},
            {QStringLiteral("Now"), Clock::now(), true},
            {QStringLiteral("PrgVersion"), AppInfo::version()}};
}

void TemplateExport::addRowFields(const TemplateRow& row, const QString& mainUrl, TemplateFields& fields)
{
    const QString url = row.FullURL.toString();
    fields.append({QStringLiteral("URL"), url});
    fields.append({QStringLiteral("RelURL"), url.mid(mainUrl.size())});
    fields.append({QStringLiteral("Description"), row.Description.toString()});
    fields.append({QStringLiteral("Keywords"), row.Keywords.toString()});
    fields.append({QStringLiteral("SourceURL"), row.FullSourceUrl.toString()});
    fields.append({QStringLiteral("Title"), row.Title.toString()});
    fields.append({QStringLiteral("Robots"), row.RobotsTag.toString()});
    fields.append({QStringLiteral("DateLastChange"), dateValue(row.DateLastChange)});
    fields.append({QStringLiteral("PageSize"), Files::formatSize(double(row.PageSize.toLongLong()))});
    // The crawl date is stored in local time, the change date in UTC.
    fields.append({QStringLiteral("DateLastCrawl"), dateValue(row.DateLastCrawl), true});
    fields.append({QStringLiteral("Priority"), row.Priority.toDouble()});
    fields.append({QStringLiteral("Frequency"), row.Frequency.toLongLong()});
    fields.append({QStringLiteral("Manual"), flag(row.Manual)});
    fields.append({QStringLiteral("Include"), flag(row.Include)});
    fields.append({QStringLiteral("Crawl"), flag(row.Crawl)});
}

QString
TemplateExport::fill(const QString& text, const TemplateFields& fields, const TemplateOptions& options)
{
    QString out = text;
    for (const TemplateField& field : fields) {
        const QString opening = QLatin1Char('[') + field.name;
        qsizetype p = out.indexOf(opening, 0, Qt::CaseInsensitive);
        while (p >= 0) {
            const qsizetype close = out.indexOf(QLatin1Char(']'), p);
            if (close < 0) {
                p = out.indexOf(opening, p + 1, Qt::CaseInsensitive);
                continue;
            }
            bool urlEncode = options.urlEncode;
            bool htmlEncode = options.htmlEncode;
            const QString inner = out.mid(p + 1, close - p - 1);
            QString switches =
                inner.size() > field.name.size() ? inner.mid(field.name.size()).trimmed() : QString();
            if (startsWithSwitch(switches, QLatin1String("/u"))) {
                urlEncode = true;
                switches.remove(0, 2);
            }
            if (startsWithSwitch(switches, QLatin1String("/h"))) {
                htmlEncode = true;
                switches.remove(0, 2);
            }
            if (switches.startsWith(QLatin1Char(':')))
                switches.remove(0, 1);
            QString value = valueText(field, switches);
            if (urlEncode)
                value = WebEscape::urlEncode(value);
            else if (htmlEncode)
                value = WebEscape::htmlEncode(value);
            out.replace(p, close - p + 1, value);
            // The inserted value is never searched again for this field.
            p = out.indexOf(opening, p + value.size(), Qt::CaseInsensitive);
        }
    }
    return out;
}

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

    const TemplateSelection selection{job.projectId, job.options.onlyInclude, job.options.onlyCrawl};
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
    if (!append(
            fill(Strings::templateBlock(job.templateText, QStringLiteral("head")), headFields, job.options)))
        return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString(), 0));

    qint64 written = 0;
    if (!data.isEmpty()) {
        TemplateRowReader rows(selection, job.db);
        QString buffer;
        buffer.reserve(kFlushChars + 4096);
        TemplateRow row;
        while (rows.next(row)) {
            TemplateFields fields;
            fields.reserve(15);
            addRowFields(row, job.mainUrl, fields);
            buffer += fill(data, fields, job.options);
            ++written;
            if (buffer.size() >= kFlushChars) {
                progress.label(kTextWriting);
                if (!append(buffer))
                    return finish(
                        WriteResult::failure(WriteStatus::WriteFailed, file->errorString(), written));
                buffer.resize(0);
                progress.label(kTextExporting);
            }
            if (written % kProgressEvery == 0)
                progress.value(written);
        }
        if (!rows.error().isEmpty())
            return finish(WriteResult::failure(WriteStatus::ReadFailed, rows.error(), written));
        progress.label(kTextWriting);
        if (!append(buffer))
            return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString(), written));
    }

    if (!append(
            fill(Strings::templateBlock(job.templateText, QStringLiteral("foot")), headFields, job.options))
        || !file->finish())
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
