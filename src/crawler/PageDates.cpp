/*
 * Turns the text of date meta tags into date values and chooses a page's change date.
 * parseDateScheme picks a reader by the tag's scheme and falls back to parseAnyFormat, which moves
 * on to the next reader while the year lies outside 1990 to the current year. metaDate runs this
 * over a fixed list of meta names found through HtmlScan. chooseChangeDate then weighs that result
 * against the server date.
 */
#include "crawler/PageDates.h"

#include "crawler/HtmlScan.h"
#include "foundation/DateText.h"
#include "foundation/Strings.h"

namespace PageDates {

namespace {

// 1 January 100 and 31 December 9999: what a calendar date can hold.
constexpr DateSerial kFirstCalendarDay = -657434.0;
constexpr DateSerial kLastCalendarDay = 2958466.0;

// The unset date of the parser's fields: 1 January 1900.
constexpr DateSerial kUnsetDate = 2.0;

bool isPlausible(DateSerial date, int currentYear)
{
    const int year = yearOf(date);
    return year >= 1990 && year <= currentYear;
}

DateSerial parseAnyFormat(const QString& content, int currentYear)
{
    DateSerial date = DateText::parseW3c(content);
    // When no reader gives a plausible year, the yyyymmdd reader's result is returned as it is.
    if (!isPlausible(date, currentYear))
        date = DateText::parseRfc1123(content);
    if (!isPlausible(date, currentYear))
        date = DateText::parseYmd(content);
    return date;
}

} // namespace

int yearOf(DateSerial date)
{
    // The negated range test also turns NaN into 0 before the calendar conversion; the last-day
    // bound itself is excluded.
    if (!(date >= kFirstCalendarDay && date < kLastCalendarDay))
        return 0;
    return fromDateSerial(date).date().year();
}

DateSerial parseDateScheme(const QString& content, const QString& scheme, int currentYear)
{
    // The readers work by fixed character positions: blanks around the value (as after a
    // "(scheme=W3CDTF)" prefix) would shift every field.
    const QString text = content.trimmed();
    if (scheme.isEmpty())
        return parseAnyFormat(text, currentYear);

    // An unknown scheme leaves 2.0, whose year 1900 is below 1990, so the test below falls back to
    // trying every reader.
    DateSerial date = kUnsetDate;
    const QString kind = Strings::keepAlphanumeric(scheme).toUpper();
    // This is a substring test on the joined names: "DCTERMS.W3CDTF" becomes "DCTERMSW3CDTF",
    // which is found.
    if (QStringLiteral("ISO8601,DCTERMSW3CDTF,W3CDTF,ISO311192").contains(kind))
        date = DateText::parseW3c(text);
    else if (QStringLiteral("IETFRFC822,RFC822").contains(kind))
        date = DateText::parseRfc1123(text);
    else if (QStringLiteral("ANSIX3301985,ANSIX3,FGDC").contains(kind))
        date = DateText::parseYmd(text);
    if (yearOf(date) < 1990)
        date = parseAnyFormat(text, currentYear);
    return date;
}

DateSerial metaDate(const QString& head, int currentYear)
{
    DateSerial result = 0;
    // A head without "date" in any letter case cannot hold one of the names, so the tag searches
    // are skipped.
    if (!head.contains(QLatin1String("date"), Qt::CaseInsensitive))
        return result;
    static const char* const kNames[] = {
        "date", "dc.date", "dc.date.created", "dc.date.modified", "dc.Date.x-metadatalastmodified"};
    for (const char* name : kNames) {
        const HtmlScan::MetaValue meta =
            HtmlScan::metaContentScheme(head, QLatin1String(name), QStringLiteral("content"));
        if (meta.content.isEmpty())
            continue;
        const DateSerial date = parseDateScheme(meta.content, meta.scheme, currentYear);
        const int year = yearOf(date);
        // A later name overwrites an earlier match. This test is stricter than the others, so a
        // date in 1990 is not kept.
        if (year > 1990 && year <= currentYear)
            result = date;
    }
    return result;
}

DateSerial chooseChangeDate(DateSerial metaDate, DateSerial serverDate, DateSerial now)
{
    // The zero date from metaDate lies two days before 1 January 1900, so it yields the server
    // date.
    if (yearOf(metaDate) >= 1990 && metaDate <= now)
        return metaDate;
    return serverDate;
}

} // namespace PageDates
