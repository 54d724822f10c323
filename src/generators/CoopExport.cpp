/*
 * Writes the results file in two passes. The keyword index is first built from the project's
 * pages; then, for each group key, the group's rows are read, each page's URL and title are looked
 * up, and the result is gathered into a CoopEntry. That entry is rendered as XML and appended to a
 * buffer, which is flushed to an OutputFiles target committed only at the end. run wraps
 * exportFile with the file question, the report and opening the folder, and the small helpers
 * produce the header, each group, the footer, escaped URLs and split titles.
 */
#include "generators/CoopExport.h"

#include <cmath>
#include <optional>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/AppInfo.h"
#include "foundation/Crc32.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/SafeFile.h"
#include "foundation/SafeText.h"
#include "foundation/SqlValues.h"
#include "foundation/Translator.h"
#include "foundation/WebEscape.h"
#include "generators/CoopKeywordIndex.h"
#include "generators/GeneratedByComment.h"
#include "generators/OutputFiles.h"
#include "generators/WriteReport.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"

namespace {

// Interface texts of the progress window and of the file question.
constexpr int kTextCaption = 170;
constexpr int kTextReading = 171;
constexpr int kTextWriting = 172;
constexpr int kTextAllFiles = 134;
constexpr int kTextXmlFiles = 160;

// The progress bar moves every third key: with 10 keys it is set at 3, 6 and 9, and the tenth is
// never shown before finish closes it.
constexpr qint64 kProgressEvery = 3;

// Every line of the file ends with CR LF, including the line after each group and after the
// footer.
const QString kCrLf = QStringLiteral("\r\n");

// A single CRC object is built on first use and serves the id of every group.
const Crc32& crc()
{
    static const Crc32 instance;
    return instance;
}

// The content goes in as given, so callers escape it first through htmlEncode or urlForXml; names
// are fixed literals.
QString output(const char* name, const QString& content)
{
    return QStringLiteral("<Output name=\"") + QLatin1String(name) + QStringLiteral("\">") + content
           + QStringLiteral("</Output>") + kCrLf;
}

/// The result group of one key: its query texts and its first pages with their titles and URLs.
std::optional<CoopEntry>
buildGroup(const QList<CoopGroupRow>& rows, QSqlQuery& page, QString& error, qint64& skipped)
{
    CoopEntry group;
    QString lastWord;
    // Rows arrive in groupRows order, highest pair priority first, so the links kept are those of
    // the highest priority.
    for (const CoopGroupRow& row : rows) {
        // The word is taken before the page skip below, so words met only on later rows still
        // become query texts, up to ten.
        if (row.word != lastWord) {
            lastWord = row.word;
            group.addQueryText(row.word);
            // The first word names the group: it gives the id, the title and the group's keyword.
            if (group.fullName.isEmpty())
                group.fullName = row.word;
        }
        // A page beyond the third would be dropped; it is read only while the group lacks its address.
        if (group.linkUrls().size() >= CoopEntry::kMaxPages && !group.mainUrl.isEmpty())
            continue;
        // The one prepared statement serves every row; finish() releases its result so the next
        // bind and exec start clean.
        page.bindValue(0, row.urlId);
        if (!page.exec()) {
            error = page.lastError().text();
            return std::nullopt;
        }
        QString url;
        QString title;
        // With no matching row, url and title stay empty, and the empty url then meets the
        // web-address check below.
        if (page.next()) {
            url = SqlValues::nzString(page.value(0));
            title = SqlValues::nzString(page.value(1));
        }
        page.finish();
        // A link must be a web address on one line: anything else stays out of the file.
        if (!SafeText::isWebUrl(url)) {
            // The count is a reference shared by all groups, so it totals the pages left out over
            // the whole export.
            ++skipped;
            continue;
        }
        const CoopTitleParts parts = CoopExport::splitTitle(title);
        group.addLinkAnchor(parts.anchor);
        group.addTextLine(parts.text);
        group.addLinkUrl(url);
        // The first kept link, the one of highest priority, becomes the more-results address.
        if (group.mainUrl.isEmpty())
            group.mainUrl = url;
    }
    return group;
}

} // namespace

QString CoopExport::xmlHeader(qint32 projectId, const QString& version)
{
    // The project id goes into the description attribute; the header ends with a blank line before
    // the first group.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCrLf + QStringLiteral("<Results>")
           + kCrLf + QStringLiteral("<AuthorInfo description=\"PROJECT_") + QString::number(projectId)
           + QStringLiteral("\" author=\"brindlemoss\"/>") + kCrLf + GeneratedByComment::text(version) + kCrLf
           + kCrLf;
}

QString CoopExport::groupXml(const CoopEntry& group)
{
    // The id is the CRC of the first query text, written as a decimal number.
    QString xml = QStringLiteral("<ResultSpec id=\"WORD_") + QString::number(crc().ofString(group.fullName))
                  + QStringLiteral("\" >") + kCrLf;
    for (const QString& query : group.queries())
        xml += QStringLiteral("<Query>") + WebEscape::htmlEncode(query) + QStringLiteral("</Query>") + kCrLf;
    xml += QStringLiteral("<Response>") + kCrLf;
    xml +=
        output("title", QStringLiteral("Saffronbowl results for ") + WebEscape::htmlEncode(group.fullName));
    xml += output("more_url", urlForXml(group.mainUrl));
    // Element names of the three triples, indexed by page.
    static const char* const kNames[][3] = {
        {"text1", "link1", "url1"}, {"text2", "link2", "url2"}, {"text3", "link3", "url3"}};
    for (qsizetype i = 0; i < CoopEntry::kMaxPages; ++i) {
        // The first triple is always written, the others when the group has that many pages.
        if (i > 0 && group.textLines().size() <= i)
            break;
        // value(i) gives an empty text where a list is shorter, so the first triple always has all
        // three elements.
        xml += output(kNames[i][0], WebEscape::htmlEncode(group.textLines().value(i)));
        xml += output(kNames[i][1], WebEscape::htmlEncode(group.linkAnchors().value(i)));
        xml += output(kNames[i][2], urlForXml(group.linkUrls().value(i)));
    }
    xml += QStringLiteral("</Response>") + kCrLf + QStringLiteral("</ResultSpec>");
    return xml;
}

QString CoopExport::xmlFooter()
{
    return QStringLiteral("</Results>") + kCrLf;
}

QString CoopExport::urlForXml(const QString& url)
{
    const QLatin1String plain("http://");
    return WebEscape::htmlEncode(url.startsWith(plain, Qt::CaseInsensitive) ? url.mid(plain.size()) : url);
}

CoopTitleParts CoopExport::splitTitle(const QString& title)
{
    // The colon is searched for in the whole title before any blank: "Home page: News" gives "Home
    // page:" and " News", with the blank kept in the text, while "Fresh bread" gives "Fresh " and
    // "bread".
    for (const QChar mark : {QLatin1Char(':'), QLatin1Char(' ')}) {
        const qsizetype at = title.indexOf(mark);
        if (at >= 0)
            return {title.left(at + 1), title.mid(at + 1)};
    }
    // Half of the characters, counted as code points so that no character is cut in two.
    const QList<uint> codePoints = title.toUcs4();
    // Seven code points give 3.5, which rounds to 4: a first part of 4 and a second of 3. An empty
    // title gives two empty texts.
    const auto half = static_cast<qsizetype>(std::nearbyint(double(codePoints.size()) / 2.0));
    // The same code point buffer is read as char32_t, both halves taken from it by offset and
    // count.
    return {QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), half),
            QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()) + half,
                              codePoints.size() - half)};
}

WriteResult CoopExport::exportFile(const CoopExportJob& job, WriteProgress& shownProgress)
{
    NoWriteProgress hidden;
    // Unattended runs hand a do-nothing progress; it lives for the whole function, so the
    // reference stays valid.
    WriteProgress& progress = AppInfo::isAutomated() ? static_cast<WriteProgress&>(hidden) : shownProgress;
    progress.start(kTextCaption, kTextReading, job.urlCount);
    // Every return goes through finish, so the progress window is closed on each path.
    const auto finish = [&progress](WriteResult result) {
        progress.finish();
        return result;
    };

    CoopKeywordIndex index(job.indexPath);
    if (!index.isOpen())
        return finish(WriteResult::failure(WriteStatus::WriteFailed, index.error()));
    // A default QSqlDatabase is invalid, which is what selects the main connection.
    const QSqlDatabase pages = job.pages.isValid() ? job.pages : Connections::main();
    // During the page pass the bar runs up to urlCount; it is reset to the key count below.
    const WriteResult pass = index.indexPages(job.projectId, pages, progress);
    if (!pass.ok())
        return finish(pass);
    const std::optional<QList<qint32>> keys = index.groupKeys(job.projectId);
    if (!keys)
        return finish(WriteResult::failure(WriteStatus::ReadFailed, index.error()));
    progress.setMaximum(keys->size());

    // Prepared once on the page database and reused by buildGroup for every row of every group.
    QSqlQuery page =
        Connections::prepare(pages, QStringLiteral("SELECT FullURL, Title FROM [TAB]URLs WHERE UrlId = ?"));
    if (page.lastError().isValid())
        return finish(WriteResult::failure(WriteStatus::ReadFailed, page.lastError().text()));

    // The early returns below never reach commit, so the target is not put in place after a
    // failure.
    OutputFiles files;
    SafeFile* file = files.add(job.targetPath);
    if (!file)
        return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error()));

    // The header waits in the buffer and reaches the file with the first flush.
    QByteArray buffer = xmlHeader(job.projectId, job.version).toUtf8();
    qint64 done = 0;
    qint64 skipped = 0;
    for (const qint32 key : *keys) {
        const std::optional<QList<CoopGroupRow>> rows = index.groupRows(job.projectId, key);
        if (!rows)
            return finish(WriteResult::failure(WriteStatus::ReadFailed, index.error()));
        QString error;
        const std::optional<CoopEntry> group = buildGroup(*rows, page, error, skipped);
        if (!group)
            return finish(WriteResult::failure(WriteStatus::ReadFailed, error));
        // A keyword whose pages were all left out has nothing to link.
        if (!group->linkUrls().isEmpty()) {
            buffer += groupXml(*group).toUtf8();
            buffer += "\r\n";
        }
        // With flushAbove at 10000, a buffer that reaches 10,240 bytes after a group is written
        // and cleared; a single group larger than that goes out whole.
        if (buffer.size() > job.flushAbove) {
            if (!file->write(buffer))
                return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString()));
            buffer.clear();
        }
        if (++done % kProgressEvery == 0)
            progress.value(done);
    }

    progress.label(kTextWriting);
    buffer += xmlFooter().toUtf8();
    buffer += "\r\n";
    if (!file->write(buffer))
        return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString()));
    // The target list is taken before commit.
    const QStringList targets = files.targets();
    if (!files.commit())
        return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error()));

    WriteResult result;
    result.status = WriteStatus::Written;
    result.files = targets;
    // done counts the keys visited, including groups left out for lack of links.
    result.urlsWritten = done;
    result.urlsSkipped = skipped;
    return finish(result);
}

WriteResult CoopExport::run(qint32 projectId, WriteProgress& progress)
{
    ProjectRecord project;
    // A project that cannot be loaded is logged and gives NothingToWrite with no detail.
    if (!project.load(projectId)) {
        Log::write(QStringLiteral("Coop_Run"), QStringLiteral("No project %1").arg(projectId));
        return WriteResult::failure(WriteStatus::NothingToWrite, {});
    }
    // The file question and the folder are the host's (the main window's).
    StoreHost& host = StoreHost::current();
    // The filter lists description and pattern pairs, all separated by '|'.
    const QString path =
        host.pickSaveFile(project.projectPath() + QStringLiteral("/sublink.xml"),
                          Translator::text(kTextXmlFiles) + QStringLiteral(" (*.xml)|*.xml|")
                              + Translator::text(kTextAllFiles) + QStringLiteral(" (*.*)|*.*"));
    // An empty path means the question was cancelled.
    if (path.isEmpty())
        return WriteResult::failure(WriteStatus::NothingToWrite, {});

    CoopExportJob job;
    job.projectId = projectId;
    job.targetPath = path;
    // The scratch index is always the one at the default path; pages stays invalid, so the main
    // connection is used.
    job.indexPath = CoopKeywordIndex::defaultPath();
    job.urlCount = project.urlCount();
    job.version = AppInfo::version();
    const WriteResult result = exportFile(job, progress);
    // Every outcome is reported, and the report comes before the folder opens.
    WriteReport::report(QStringLiteral("Coop_Export"), path, result);
    if (result.ok())
        host.openFolder(Files::pathPart(path));
    return result;
}
