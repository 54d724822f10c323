#include "foundation/DateText.h"

#include <algorithm>
#include <iterator>

#include <QRegularExpression>
#include <QStringList>

#include "foundation/Clock.h"
#include "foundation/Strings.h"

namespace {

const char* const kMonthNames[] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}; // Qt: Monday = 1

// The range of the date type: 1 January 100 to 31 December 9999.
const QDateTime kFirstDate(QDate(100, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime kEndDate(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);

/// The wall-clock fields of a serial as a QDateTime in UTC terms, so arithmetic on it never meets a
/// summer-time gap of the local zone.
QDateTime fieldsOf(DateSerial value)
{
    // Built in UTC terms directly: a local date-time would cost a time-zone lookup per value.
    return fieldsOfDateSerial(value);
}

/// The fields rounded to the nearest second, as the writers show them.
QDateTime secondsOf(DateSerial value)
{
    const QDateTime fields = fieldsOf(value);
    const int ms = fields.time().msec();
    return fields.addMSecs(ms >= 500 ? 1000 - ms : -ms);
}

/// Appends a number of at least `width` digits, zeros in front (the writers write one per date field, so
/// this avoids the general number formatting).
void appendDigits(QString& out, int number, int width)
{
    if (number < 0) {
        out += QLatin1Char('-');
        number = -number;
    }
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < 11);
    for (int i = count; i < width; ++i)
        out += QLatin1Char('0');
    while (count > 0)
        out += QLatin1Char(digits[--count]);
}

void appendDate(QString& out, const QDate& date)
{
    appendDigits(out, date.year(), 4);
    out += QLatin1Char('-');
    appendDigits(out, date.month(), 2);
    out += QLatin1Char('-');
    appendDigits(out, date.day(), 2);
}

/// "HH:mm:ss" of a time.
void appendClock(QString& out, const QTime& time)
{
    appendDigits(out, time.hour(), 2);
    out += QLatin1Char(':');
    appendDigits(out, time.minute(), 2);
    out += QLatin1Char(':');
    appendDigits(out, time.second(), 2);
}

DateSerial shifted(DateSerial value, qint64 seconds)
{
    return toDateSerial(fieldsOf(value).addSecs(seconds));
}

bool inDateRange(const QDateTime& fields)
{
    return fields >= kFirstDate && fields < kEndDate;
}

/// Local time from a UTC value as a reader returns it; the zero date-time when the conversion leaves the
/// range of the date type.
DateSerial readerResult(const QDateTime& utcFields)
{
    const QDateTime local = utcFields.addSecs(DateText::zoneOffset());
    return inDateRange(local) ? toDateSerial(local) : 0.0;
}

std::optional<int> numberOf(const QString& field)
{
    bool ok = false;
    const int number = field.trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

/// A field at a fixed place of the text, or `fallback` when the text is too short for it.
QString fieldAt(const QString& text, qsizetype from, qsizetype length, const char* fallback)
{
    const QString field = text.mid(from, length);
    return field.isEmpty() ? QString::fromLatin1(fallback) : field;
}

/// Year, month and day form a date and hours, minutes and seconds a time of day; months, days and times
/// out of range carry over (month 13 is January of the next year, day 0 the last day of the month before).
std::optional<QDateTime>
dateTimeOf(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0)
{
    const QDate firstOfYear(year, 1, 1);
    if (!firstOfYear.isValid())
        return std::nullopt;
    const QDate date = firstOfYear.addMonths(month - 1).addDays(day - 1);
    const QDateTime fields =
        QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(qint64(hours) * 3600 + qint64(minutes) * 60 + seconds);
    if (!fields.isValid())
        return std::nullopt;
    return fields;
}

/// Minutes east of UTC of a W3C zone such as "+01:00", "-05:30" or "+0100"; 0 when it cannot be read.
int w3cZoneMinutes(QString zone)
{
    zone = zone.trimmed();
    if (!zone.contains(QLatin1Char(':')) && zone.size() >= 5)
        zone.insert(zone.size() - 2, QLatin1Char(':'));
    if (zone.size() < 5)
        return 0;
    const auto hours = numberOf(zone.mid(zone.size() - 5, 2));
    const auto minutes = numberOf(zone.right(2));
    if (!hours || !minutes)
        return 0;
    const int offset = *hours * 60 + *minutes;
    return zone.startsWith(QLatin1Char('+')) ? offset : -offset;
}

/// Whether the fields of a W3C text stand at their fixed places: every digit position that the text
/// reaches holds a digit, and every separator position a character that is not one. The separators
/// themselves may be anything ("2007-12-28 10:30:00", "2007/12/28"); a run of digits ("20071102") is a
/// yyyymmdd text, which reading by position would turn into a wrong date rather than none.
bool hasW3cFieldLayout(const QString& text)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    constexpr qsizetype kDateTimeLength = 19;
    constexpr qsizetype kSeparators[] = {4, 7, 10, 13, 16};
    if (text.size() < 4)
        return false;
    for (qsizetype i = 0; i < std::min(text.size(), kDateTimeLength); ++i) {
        const bool separator =
            std::find(std::begin(kSeparators), std::end(kSeparators), i) != std::end(kSeparators);
        if (isDigit(text.at(i)) == separator)
            return false;
    }
    return true;
}

/// The W3C text with a fraction of seconds removed and missing seconds added, so that the zone starts
/// at its fixed place ("10:30:05.123+01:00" and "10:30+01:00" both keep their offset and its sign).
QString w3cWithWholeSeconds(QString text)
{
    if (text.size() > 19 && (text.at(19) == QLatin1Char('.') || text.at(19) == QLatin1Char(','))) {
        qsizetype end = 20;
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        text.remove(19, end - 19);
    }
    // Minutes followed directly by the zone (or by nothing): the seconds are missing.
    if (text.size() >= 16 && !text.at(10).isDigit()
        && (text.size() == 16 || QStringView(u"+-Zz").contains(text.at(16))))
        text.insert(16, QLatin1String(":00"));
    return text;
}

int monthOfName(const QString& word)
{
    for (int i = 0; i < 12; ++i) {
        const QLatin1String name(kMonthNames[i]);
        if (word.compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    static const QStringList kFullNames = {
        QStringLiteral("January"),
        QStringLiteral("February"),
        QStringLiteral("March"),
        QStringLiteral("April"),
        QStringLiteral("May"),
        QStringLiteral("June"),
        QStringLiteral("July"),
        QStringLiteral("August"),
        QStringLiteral("September"),
        QStringLiteral("October"),
        QStringLiteral("November"),
        QStringLiteral("December"),
    };
    for (int i = 0; i < 12; ++i) {
        if (word.compare(kFullNames.at(i), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

struct HttpDate
{
    QDateTime fields; // as written, in UTC terms
    int zoneMinutes = 0;
};

/// The value of `count` ASCII digits from `at`; -1 when one of them is no digit.
int fixedDigits(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

bool isAsciiWord(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

/// The form HTTP servers send, "Fri, 28 Dec 2007 10:30:00 GMT", read by its fixed places; the general
/// reader below gives the same for it. None for any other text, valid or not: the general reader decides.
std::optional<HttpDate> readFixedHttpDate(QStringView text)
{
    if (text.size() != 29 || text.mid(3, 2) != u", " || text[7] != u' ' || text[11] != u' '
        || text[16] != u' ' || text[19] != u':' || text[22] != u':' || text.mid(25) != u" GMT")
        return std::nullopt;
    // A weekday that reads as a month would be taken as the month by the general reader.
    const QStringView weekday = text.left(3);
    const QStringView monthWord = text.mid(8, 3);
    if (!isAsciiWord(weekday) || !isAsciiWord(monthWord) || monthOfName(weekday.toString()) != 0)
        return std::nullopt;
    const int month = monthOfName(monthWord.toString());
    const int day = fixedDigits(text, 5, 2);
    const int year = fixedDigits(text, 12, 4);
    const int hour = fixedDigits(text, 17, 2);
    const int minute = fixedDigits(text, 20, 2);
    const int second = fixedDigits(text, 23, 2);
    const QDate calendarDate(year, month, day);
    const QTime timeOfDay(hour, minute, second);
    if (month == 0 || day < 0 || year < 0 || !calendarDate.isValid() || !timeOfDay.isValid())
        return std::nullopt;
    return HttpDate{QDateTime(calendarDate, timeOfDay, Qt::UTC), 0};
}

/// Reads "Fri, 28 Dec 2007 10:30:00 +0100", "28 Dec 2007 10:30:00 GMT", "Friday, 28-Dec-07 10:30:00 GMT"
/// and "Fri Dec 28 10:30:00 2007". Words that are not months (weekdays, zone names) are passed over.
std::optional<HttpDate> readHttpDate(QString text)
{
    if (auto fixed = readFixedHttpDate(text))
        return fixed;
    static const QRegularExpression kDashedDate(QStringLiteral("(\\d{1,2})-([A-Za-z]{3,9})-(\\d{2,4})"));
    static const QRegularExpression kSeparators(QStringLiteral("[\\s,]+"));
    static const QRegularExpression kTime(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    static const QRegularExpression kZone(QStringLiteral("^([+-])(\\d{2}):?(\\d{2})$"));
    static const QRegularExpression kNumber(QStringLiteral("^\\d{1,4}$"));
    static const QRegularExpression kWord(QStringLiteral("^[A-Za-z]+\\.?$"));

    text.replace(kDashedDate, QStringLiteral("\\1 \\2 \\3"));
    int month = 0;
    QList<int> numbers;
    QList<qsizetype> numberLengths;
    std::optional<QRegularExpressionMatch> time;
    HttpDate date;
    for (const QString& token : text.split(kSeparators, Qt::SkipEmptyParts)) {
        if (const auto match = kTime.match(token); match.hasMatch() && !time) {
            time = match;
        } else if (const auto zone = kZone.match(token); zone.hasMatch()) {
            const int minutes = zone.captured(2).toInt() * 60 + zone.captured(3).toInt();
            date.zoneMinutes = zone.captured(1) == QLatin1String("-") ? -minutes : minutes;
        } else if (kNumber.match(token).hasMatch()) {
            numbers += token.toInt();
            numberLengths += token.size();
        } else if (kWord.match(token).hasMatch()) {
            if (const int named = monthOfName(token); named && !month)
                month = named;
        } else {
            return std::nullopt;
        }
    }
    if (!month || numbers.size() != 2)
        return std::nullopt;

    const int day = numbers.at(0);
    int year = numbers.at(1);
    if (numberLengths.at(1) <= 2)
        year += year < 70 ? 2000 : 1900;
    const QDate calendarDate(year, month, day);
    if (!calendarDate.isValid())
        return std::nullopt;
    QTime timeOfDay(0, 0);
    if (time) {
        timeOfDay = QTime(time->captured(1).toInt(), time->captured(2).toInt(), time->captured(3).toInt());
        if (!timeOfDay.isValid())
            return std::nullopt;
    }
    date.fields = QDateTime(calendarDate, timeOfDay, Qt::UTC);
    return date;
}

} // namespace

QString DateText::monthName(DateSerial value)
{
    return QLatin1String(kMonthNames[secondsOf(value).date().month() - 1]);
}

QString DateText::weekdayName(DateSerial value)
{
    return QLatin1String(kWeekdayNames[secondsOf(value).date().dayOfWeek() - 1]);
}

qint32 DateText::zoneOffset()
{
    return qint32(Clock::now().offsetFromUtc());
}

DateSerial DateText::localToUtc(std::optional<DateSerial> value)
{
    const DateSerial local = value ? *value : toDateSerial(Clock::now());
    return shifted(local, -qint64(DateText::zoneOffset()));
}

DateSerial DateText::utcToLocal(DateSerial value)
{
    return shifted(value, DateText::zoneOffset());
}

QString DateText::toRfc822(DateSerial value)
{
    const QDateTime fields = secondsOf(value);
    const QDate date = fields.date();
    QString out;
    out.reserve(32);
    out += QLatin1String(kWeekdayNames[date.dayOfWeek() - 1]);
    out += QLatin1String(", ");
    appendDigits(out, date.day(), 1);
    out += QLatin1Char(' ');
    out += QLatin1String(kMonthNames[date.month() - 1]);
    out += QLatin1Char(' ');
    appendDigits(out, date.year(), 4);
    out += QLatin1Char(' ');
    appendClock(out, fields.time());
    out += QLatin1String(" GMT");
    return out;
}

QString DateText::toW3cDate(DateSerial value)
{
    QString out;
    out.reserve(10);
    appendDate(out, secondsOf(value).date());
    return out;
}

QString DateText::toW3cDateTime(DateSerial value)
{
    const QDateTime fields = secondsOf(value);
    QString out;
    out.reserve(25);
    appendDate(out, fields.date());
    out += QLatin1Char('T');
    appendClock(out, fields.time());
    out += QLatin1String("+00:00");
    return out;
}

DateSerial DateText::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 11 && trimmed.at(10) == QLatin1Char('T'))
        return DateText::parseW3c(trimmed);
    return DateText::parseRfc1123(trimmed);
}

DateSerial DateText::parseW3c(const QString& text)
{
    const QString s = w3cWithWholeSeconds(text);
    if (!hasW3cFieldLayout(s))
        return 0.0;
    const auto year = numberOf(s.left(4));
    const auto month = numberOf(fieldAt(s, 5, 2, "1"));
    const auto day = numberOf(fieldAt(s, 8, 2, "1"));
    const auto hours = numberOf(fieldAt(s, 11, 2, "0"));
    const auto minutes = numberOf(fieldAt(s, 14, 2, "0"));
    const auto seconds = numberOf(fieldAt(s, 17, 2, "0"));
    if (!year || !month || !day || !hours || !minutes || !seconds)
        return 0.0;
    const auto written = dateTimeOf(*year, *month, *day, *hours, *minutes, *seconds);
    if (!written)
        return 0.0;

    QString zone = fieldAt(s, 19, -1, "+00:00");
    zone.replace(QLatin1String("Z"), QLatin1String("+00:00"), Qt::CaseInsensitive);
    return readerResult(written->addSecs(-qint64(w3cZoneMinutes(zone)) * 60));
}

DateSerial DateText::parseYmd(const QString& text)
{
    if (Strings::keepAlphanumeric(text) != text)
        return 0.0;
    const auto year = numberOf(text.left(4));
    const auto month = numberOf(fieldAt(text, 4, 2, "1"));
    const auto day = numberOf(fieldAt(text, 6, 2, "1"));
    if (!year || !month || !day)
        return 0.0;
    const auto date = dateTimeOf(*year, *month, *day);
    if (!date || !inDateRange(*date))
        return 0.0;
    return toDateSerial(*date);
}

DateSerial DateText::parseRfc1123(const QString& text)
{
    const auto date = readHttpDate(text);
    if (!date)
        return 0.0;
    return readerResult(date->fields.addSecs(-qint64(date->zoneMinutes) * 60));
}
