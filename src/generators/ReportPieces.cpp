/*
 * Builds the shared pieces of report text (head, project line, closing line, indented blocks,
 * filled row templates, and date and number texts) and writes report text to a file. File output
 * goes through ReportFile. Its constructor checks that the path may be written, creates the folder
 * and opens a QSaveFile. append collects text and writes it encoded once the buffer passes 65,536
 * characters. commit adds the final CR LF and puts the file in place, or cancels it and logs. The
 * first failure sets a flag that turns later appends into no-ops and keeps its error text for
 * commit's result.
 */
#include "generators/ReportPieces.h"

#include <cmath>

#include <QDir>
#include <QLocale>
#include <QSaveFile>

#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/SafeText.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/ProjectFiles.h"
#include "store/ProjectRecord.h"

QString ReportPieces::indent(const QString& text, int blanks)
{
    QString lines = text;
    // CR LF is replaced before lone CR so that "a\r\nb" becomes one break, not two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lines.isEmpty())
        return {};
    // A negative count adds no blanks.
    const QString prefix(qMax(blanks, 0), QLatin1Char(' '));
    QStringList parts = lines.split(QLatin1Char('\n'));
    for (QString& part : parts)
        part.prepend(prefix);
    // Example: indent("a\nb", 2) gives "  a\r\n  b".
    return parts.join(kCrLf);
}

QString ReportPieces::rowFormat(const QString& text)
{
    QString format = text;
    return format.replace(QLatin1Char('\''), QLatin1Char('`'));
}

QString ReportPieces::rowTemplate(int textNr)
{
    return rowFormat(Translator::text(textNr));
}

QString ReportPieces::fill(const QString& text, const QStringList& values)
{
    QString result;
    result.reserve(text.size() + 64);
    qsizetype position = 0;
    while (position < text.size()) {
        const QChar c = text.at(position);
        if (c == QLatin1Char('%')) {
            qsizetype end = position + 1;
            // At most two digits are read, so "%123%" stays as written because the character after
            // "%12" is no "%".
            while (end < text.size() && end - position <= 2 && text.at(end).isDigit())
                ++end;
            if (end > position + 1 && end < text.size() && text.at(end) == QLatin1Char('%')) {
                const int number = text.mid(position + 1, end - position - 1).toInt();
                // A number outside 1 to 11, such as "%0%" or "%12%", is copied as written; "%5%"
                // with three values is dropped.
                if (number >= 1 && number <= 11) {
                    if (number <= values.size())
                        result += SafeText::singleLine(values.at(number - 1));
                    position = end + 1;
                    continue;
                }
            }
        }
        // A "%" that starts no placeholder is kept as it is.
        result += c;
        ++position;
    }
    return result;
}

QString ReportPieces::shortDate(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString ReportPieces::shortTime(const QTime& time)
{
    const QString separator = NumberText::localeInfo(kLocaleUserDefault, kLocaleTimeSeparator);
    return QStringLiteral("%1%2%3")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString ReportPieces::dateTime(const QDateTime& when)
{
    return shortDate(when.date()) + QLatin1Char(' ') + shortTime(when.time());
}

QString ReportPieces::oneDecimal(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // std::round rounds halves away from zero: 0.25 gives 2.5, then 3, then "0.3".
    const double rounded = std::round(value * 10.0) / 10.0;
    // A result of -0.0, for example from -0.04, is shown as "0.0" rather than "-0.0".
    return locale.toString(rounded == 0.0 ? 0.0 : rounded, 'f', 1);
}

QString ReportPieces::head(const ProjectRecord& project)
{
    return Translator::text(680) + QLatin1Char(' ') + SafeText::singleLine(project.projectName())
           + QStringLiteral("    ") + Translator::text(681) + QLatin1Char(' ') + dateTime(Clock::now())
           + kCrLf + kCrLf;
}

QString ReportPieces::projectLine(const ProjectRecord& project)
{
    return Translator::text(683) + QLatin1Char(' ') + SafeText::singleLine(project.mainUrl())
           + QStringLiteral("  ") + Translator::text(project.caseSensitive() ? 684 : 685) + kCrLf + kCrLf;
}

QString ReportPieces::closing()
{
    return kCrLf + Translator::text(682) + kCrLf;
}

qint64 ReportPieces::count(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    const QVariant value = Connections::scalar(db, sql, values);
    // A Null value, for example SUM over no rows, counts as 0.
    return value.isNull() ? 0 : value.toLongLong();
}

namespace {

// The threshold counts QString characters, not encoded bytes.
constexpr qsizetype kBufferChars = 65536;

} // namespace

struct ReportPieces::ReportFile::State
{
    QString place;
    QString path;
    QSaveFile file;
    QString buffer;
    bool failed = false;
    QString error;

    explicit State(const QString& target)
        : file(target)
    {
    }
};

ReportPieces::ReportFile::ReportFile(const QString& place, const QString& path)
    : m_state(std::make_unique<State>(path))
{
    m_state->place = place;
    m_state->path = path;
    const QString folder = Files::pathPart(path);
    // The write permission is checked before anything is created, so a refused path leaves no new
    // folder behind.
    if (QString reason; !ProjectFiles::mayWrite(path, &reason)) {
        // Whatever a project names, the program's own files are never replaced.
        m_state->failed = true;
        m_state->error = reason;
    } else if (!folder.isEmpty() && folder != path && !QDir().mkpath(folder)) {
        m_state->failed = true;
        m_state->error = QStringLiteral("the folder could not be created");
    } else if (!m_state->file.open(QIODevice::WriteOnly)) {
        m_state->failed = true;
        m_state->error = m_state->file.errorString();
    }
}

ReportPieces::ReportFile::~ReportFile() = default;

void ReportPieces::ReportFile::append(const QString& text)
{
    if (m_state->failed)
        return;
    m_state->buffer += text;
    if (m_state->buffer.size() > kBufferChars)
        flushBuffer();
}

void ReportPieces::ReportFile::flushBuffer()
{
    // The buffer is cleared even when the write fails; the failed flag then stops append from
    // writing again.
    const QByteArray bytes = Files::encodeText(m_state->buffer);
    m_state->buffer.clear();
    if (m_state->file.write(bytes) != bytes.size()) {
        m_state->failed = true;
        m_state->error = m_state->file.errorString();
    }
}

WriteResult ReportPieces::ReportFile::commit()
{
    WriteResult result;
    if (!m_state->failed) {
        // The final CR LF is added only while nothing has failed, and it goes out with the last
        // buffered text.
        m_state->buffer += kCrLf;
        flushBuffer();
    }
    // QSaveFile writes a temporary beside the target; commit syncs it and renames it over the target.
    if (!m_state->failed && !(m_state->file.flush() && m_state->file.commit())) {
        m_state->failed = true;
        m_state->error = m_state->file.errorString();
    }
    if (m_state->failed) {
        // Cancelling discards the temporary file, so an existing target keeps its earlier content.
        m_state->file.cancelWriting();
        result.status = WriteStatus::WriteFailed;
        result.detail = QDir::toNativeSeparators(m_state->path) + QStringLiteral(": ") + m_state->error;
        Log::write(m_state->place, QStringLiteral("Not written: ") + result.detail);
        return result;
    }
    result.status = WriteStatus::Written;
    result.files = QStringList{m_state->path};
    return result;
}

WriteResult ReportPieces::writeFile(const QString& place, const QString& path, const QString& text)
{
    // Each call builds its own ReportFile, so commit runs exactly once per file.
    ReportFile file(place, path);
    file.append(text);
    return file.commit();
}
