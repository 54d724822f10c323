#pragma once
#include <memory>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "generators/WriteResult.h"

class ProjectRecord;

/// The pieces that the statistics reports and the robots.txt writer share: the report head, project line
/// and closing line, row texts from numbered texts, indentation, date and number texts, and the file write.
namespace ReportPieces {

inline constexpr QLatin1StringView kCrLf("\r\n");

/// Every line break of the text (CR LF, LF or CR) as CR LF; with `blanks` above 0 each line gets that
/// many blanks in front, so a text ending with a line break ends with a line of blanks only.
QString indent(const QString& text, int blanks);

/// A row format made from a translated text: every apostrophe shown as a backtick.
QString rowFormat(const QString& text);

/// `rowFormat` of a numbered text.
QString rowTemplate(int textNr);

/// The text with "%1%" to "%11%" (any letter case) replaced by `values` in one pass: a value is never
/// searched for placeholders itself and is kept on its line (`SafeText::singleLine`); a placeholder without
/// a value is removed.
QString fill(const QString& text, const QStringList& values);

/// The locale's short date.
QString shortDate(const QDate& date);

/// Hours and minutes of the 24-hour clock, two digits each, joined by the locale's time separator.
QString shortTime(const QTime& time);

/// Short date, a blank and the short time.
QString dateTime(const QDateTime& when);

/// A figure rounded to one decimal (half away from zero) with the locale's decimal separator, no grouping.
QString oneDecimal(double value);

/// The report head (texts 680 and 681, the project name and the present date and time) and its blank line.
/// Data such as names and URLs stays on its line in every report (`SafeText::singleLine`).
QString head(const ProjectRecord& project);

/// The project line: text 683, the main URL and text 684 (case-sensitive URLs) or 685, and a blank line.
QString projectLine(const ProjectRecord& project);

/// A line break, text 682 and a line break.
QString closing();

/// The first column of the first row as a whole number; 0 for Null, no row or a failing statement.
qint64 count(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

/// Where a report's text goes, piece by piece.
class TextSink
{
public:
    virtual ~TextSink() = default;
    virtual void append(const QString& text) = 0;
};

/// Collects the text in memory.
class StringSink final : public TextSink
{
public:
    void append(const QString& text) override { m_text += text; }

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

/// A report file written piece by piece (UTF-8) into a temporary file that replaces the target on
/// `commit` only when every piece and one final CR LF were written; the folder is created. Only a small
/// buffer is held, so a long report needs little memory.
class ReportFile final : public TextSink
{
public:
    ReportFile(const QString& place, const QString& path);
    ~ReportFile() override;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    void append(const QString& text) override;

    /// Adds the final CR LF and puts the file in place; a failure is logged under the place.
    [[nodiscard]] WriteResult commit();

private:
    void flushBuffer();

    struct State;
    std::unique_ptr<State> m_state;
};

/// Writes the text and one CR LF (UTF-8) through a temporary file that replaces the target only when
/// it is complete; the folder is created. A failure is logged under `place`.
[[nodiscard]] WriteResult writeFile(const QString& place, const QString& path, const QString& text);

} // namespace ReportPieces
