/*
 * Tests DateText under a fixed time zone and a fixed clock. It covers the zone offset, shifts
 * between local time and UTC, writing RFC 822 and W3C texts, and reading W3C, RFC 1123 and
 * yyyymmdd texts. It also covers how serials map to wall-clock fields. Each read test repeats its
 * cases for every entry of kZones. The expected values are written in UTC and moved by that
 * entry's offset with wallPlus, because the readers return local wall time. Texts that cannot be
 * read must give serial 0 in every zone.
 */
#include "foundation/DateText.h"

#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

#include "foundation/DateSerial.h"
#include "support/ZoneAndClock.h"

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Central Europe: one hour east of UTC, two in summer. India: five and a half hours, no summer time.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kIndia = "<+0530>-5:30";

// There are two clocks, one in winter and one in summer, because the conversions use the offset in
// force at the clock's moment, not at the date being converted.
const QDateTime kWinterNow(QDate(2007, 12, 28), QTime(12, 0));
const QDateTime kSummerNow(QDate(2007, 7, 15), QTime(12, 0));

// Builds a serial from wall-clock fields with no zone applied; the time fields default to zero, so
// serial(2007, 12, 28) is midnight.
DateSerial serial(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0)
{
    return toDateSerial(QDateTime(QDate(year, month, day), QTime(hours, minutes, seconds)));
}

/// The wall-clock fields of a serial, to compare dates without rounding noise.
QString wall(DateSerial value)
{
    const QDateTime fields = fromDateSerial(value);
    return fields.date().toString(Qt::ISODate) + QLatin1Char(' ')
           + fields.time().toString(QStringLiteral("HH:mm:ss"));
}

/// "yyyy-MM-dd HH:mm:ss" moved by a number of seconds.
QString wallPlus(const char* text, int seconds)
{
    const QString written = q(text);
    // The moment is built in UTC so that addSecs is plain arithmetic and the machine's own summer
    // time cannot shift it; "2007-12-28 09:30:00" plus 3600 gives "2007-12-28 10:30:00".
    const QDateTime moved = QDateTime(QDate::fromString(written.left(10), Qt::ISODate),
                                      QTime::fromString(written.mid(11), QStringLiteral("HH:mm:ss")),
                                      Qt::UTC)
                                .addSecs(seconds);
    return moved.date().toString(Qt::ISODate) + QLatin1Char(' ')
           + moved.time().toString(QStringLiteral("HH:mm:ss"));
}

// One zone and clock setting, with offset as the seconds east of UTC that DateText::zoneOffset is
// expected to report under it.
struct Zone
{
    const char* name;
    QDateTime now;
    int offset;
};

// Central Europe gives 3600 with the winter clock and 7200 with the summer clock, and India gives
// 19800 (5.5 × 3600) with either clock.
const Zone kZones[] = {
    {kCentralEurope, kWinterNow, 3600},
    {kCentralEurope, kSummerNow, 7200},
    {kIndia, kWinterNow, 19800},
    {kIndia, kSummerNow, 19800},
};

} // namespace

TEST(TimeConvZone, OffsetIncludesSummerTimeOnlyWhereTheZoneHasIt)
{
    for (const auto& zone : kZones) {
        SCOPED_TRACE(testing::Message() << zone.name << " " << zone.now.toString().toStdString());
        const ZoneAndClock setting(zone.name, zone.now);
        EXPECT_EQ(DateText::zoneOffset(), zone.offset);
    }
}

TEST(TimeConvZone, ConvertsWithTheOffsetInForceNowWhateverTheDate)
{
    {
        const ZoneAndClock winter(kCentralEurope, kWinterNow);
        // With the winter clock, 10:00 minus 3600 s is 09:00, and utcToLocal adds the same 3600 s
        // back.
        EXPECT_EQ(wall(DateText::localToUtc(serial(2007, 12, 28, 10))), q("2007-12-28 09:00:00"));
        EXPECT_EQ(wall(DateText::utcToLocal(serial(2007, 12, 28, 9))), q("2007-12-28 10:00:00"));
        // A July date still moves by the winter 3600 s, because the offset comes from the clock
        // and not from the date.
        EXPECT_EQ(wall(DateText::localToUtc(serial(2007, 7, 1, 10))), q("2007-07-01 09:00:00"));
        // Across midnight and the end of a year.
        EXPECT_EQ(wall(DateText::localToUtc(serial(2008, 1, 1, 0, 30))), q("2007-12-31 23:30:00"));
        // Without a value: now, in UTC.
        EXPECT_EQ(wall(DateText::localToUtc()), q("2007-12-28 11:00:00"));
    }
    {
        const ZoneAndClock summer(kCentralEurope, kSummerNow);
        // With the summer clock, a December date moves by 7200 s: 10:00 becomes 08:00.
        EXPECT_EQ(wall(DateText::localToUtc(serial(2007, 12, 28, 10))), q("2007-12-28 08:00:00"));
        // A local time that falls into the spring gap still converts by plain arithmetic.
        EXPECT_EQ(wall(DateText::utcToLocal(serial(2007, 3, 25, 0, 30))), q("2007-03-25 02:30:00"));
    }
    {
        const ZoneAndClock india(kIndia, kSummerNow);
        // 10:00 minus 5 h 30 min is 04:30.
        EXPECT_EQ(wall(DateText::localToUtc(serial(2007, 12, 28, 10))), q("2007-12-28 04:30:00"));
    }
}

TEST(TimeConvWrite, TextsAsPassedWithoutConversion)
{
    struct Case
    {
        DateSerial value;
        const char* rfc822;
        const char* w3cDateTime;
        const char* w3cDate;
    };

    const ZoneAndClock summer(kCentralEurope, kSummerNow); // must not matter
    // The writers treat the serial as UTC and label it GMT or +00:00, so the summer zone set above
    // shifts nothing.
    const Case kCases[] = {
        {serial(2007, 1, 5, 13, 45, 9),
         "Fri, 5 Jan 2007 13:45:09 GMT",
         "2007-01-05T13:45:09+00:00",
         "2007-01-05"},
        {serial(2007, 12, 28), "Fri, 28 Dec 2007 00:00:00 GMT", "2007-12-28T00:00:00+00:00", "2007-12-28"},
        {serial(2000, 2, 29, 23, 59, 59),
         "Tue, 29 Feb 2000 23:59:59 GMT",
         "2000-02-29T23:59:59+00:00",
         "2000-02-29"},
        // Fractions of seconds round to the nearest second, into the next day when they must.
        {serial(2007, 12, 31, 23, 59, 59) + 0.7 / 86400,
         "Tue, 1 Jan 2008 00:00:00 GMT",
         "2008-01-01T00:00:00+00:00",
         "2008-01-01"},
        {0.0, "Sat, 30 Dec 1899 00:00:00 GMT", "1899-12-30T00:00:00+00:00", "1899-12-30"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rfc822);
        // Each value is written in all three formats; the weekday and day are written without
        // padding, as in "Fri, 5 Jan 2007".
        EXPECT_EQ(DateText::toRfc822(c.value), q(c.rfc822));
        EXPECT_EQ(DateText::toW3cDateTime(c.value), q(c.w3cDateTime));
        EXPECT_EQ(DateText::toW3cDate(c.value), q(c.w3cDate));
    }
}

TEST(TimeConvWrite, EnglishNamesOfEveryMonthAndWeekday)
{
    const char* kMonths[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(DateText::monthName(serial(2007, month, 15)), q(kMonths[month - 1]));
    // 30 December 2007 was a Sunday.
    const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(DateText::weekdayName(serial(2007, 12, 30) + day), q(kWeekdays[day]));
}

TEST(TimeConvRead, W3cInUtcTermsThenLocal)
{
    struct Case
    {
        const char* text;
        const char* utc;
    };

    // The offset is subtracted to reach UTC: 10:30 at -05:00 is 15:30 and at +05:30 is 05:00. A
    // text without a zone is taken as UTC, and a missing month or day defaults to 1.
    const Case kCases[] = {
        {"2007-12-28T10:30:00+01:00", "2007-12-28 09:30:00"},
        {"2007-12-28T10:30:00Z", "2007-12-28 10:30:00"},
        {"2007-12-28T10:30:00z", "2007-12-28 10:30:00"},
        {"2007-12-28T10:30:00-05:00", "2007-12-28 15:30:00"},
        {"2007-12-28T10:30:00+05:30", "2007-12-28 05:00:00"},
        {"2007-12-28T10:30:00+10:00", "2007-12-28 00:30:00"},
        {"2007-12-28T10:30:00", "2007-12-28 10:30:00"},
        {"2007-12-28", "2007-12-28 00:00:00"},
        {"2007-12", "2007-12-01 00:00:00"},
        {"2007", "2007-01-01 00:00:00"},
        // Fractions of seconds and a missing seconds field keep the zone and its sign.
        {"2007-12-28T10:30:05.123+01:00", "2007-12-28 09:30:05"},
        {"2007-12-28T10:30:05.5-05:00", "2007-12-28 15:30:05"},
        {"2007-12-28T10:30:05.123Z", "2007-12-28 10:30:05"},
        {"2007-12-28T10:30+01:00", "2007-12-28 09:30:00"},
        {"2007-12-28T10:30Z", "2007-12-28 10:30:00"},
        {"2007-12-28T10:30:00+0100", "2007-12-28 09:30:00"},
        // Fields are read by position whatever stands between them.
        {"2007-12-28 10:30:00", "2007-12-28 10:30:00"},
        {"2007-12-28 10:30:00+01:00", "2007-12-28 09:30:00"},
        {"2007/12/28", "2007-12-28 00:00:00"},
        {"2007.12.28 10.30.00Z", "2007-12-28 10:30:00"},
        {"2007-12-28 10:30-05:00", "2007-12-28 15:30:00"},
        // Months and days out of range carry over.
        {"2007-13-01", "2008-01-01 00:00:00"},
        {"2007-03-00", "2007-02-28 00:00:00"},
        {"2007-12-31T23:30:00-01:00", "2008-01-01 00:30:00"},
    };
    for (const auto& zone : kZones) {
        const ZoneAndClock setting(zone.name, zone.now);
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << zone.name << " " << zone.offset << " " << c.text);
            // Under India, "2007-12-28T10:30:00+01:00" is 09:30 UTC, plus 19800 s, so 15:00 is
            // expected.
            EXPECT_EQ(wall(DateText::parseW3c(q(c.text))), wallPlus(c.utc, zone.offset));
        }
    }
}

TEST(TimeConvRead, Rfc1123InUtcTermsThenLocal)
{
    struct Case
    {
        const char* text;
        const char* utc;
    };

    // Zone letters are read without regard to case, numeric offsets work with or without a colon,
    // the two-digit year "07" reads as 2007, and the asctime order with the year last is accepted.
    const Case kCases[] = {
        {"Fri, 28 Dec 2007 10:30:00 GMT", "2007-12-28 10:30:00"},
        {"Fri, 28 Dec 2007 10:30:00", "2007-12-28 10:30:00"},
        {"Fri, 28 Dec 2007 10:30:00 EST", "2007-12-28 10:30:00"}, // zone names other than numbers: UTC
        {"28 Dec 2007 10:30:00 +0100", "2007-12-28 09:30:00"},
        {"Fri, 28 Dec 2007 10:30:00 -0800", "2007-12-28 18:30:00"},
        {"Fri, 28 Dec 2007 10:30:00 +0530", "2007-12-28 05:00:00"},
        {"Fri, 28 Dec 2007 10:30:00 +01:00", "2007-12-28 09:30:00"},
        {"fri, 28 dec 2007 10:30:00 gmt", "2007-12-28 10:30:00"},
        {"Fri, 8 Dec 2007 10:30:00", "2007-12-08 10:30:00"},
        {"Friday, 28-Dec-07 10:30:00 GMT", "2007-12-28 10:30:00"},
        {"Fri Dec 28 10:30:00 2007", "2007-12-28 10:30:00"},
        {"Sun, 01 Jan 2006 00:30:00 +0100", "2005-12-31 23:30:00"},
        // The first word that names a month is the month, even in the weekday's place.
        {"Mar, 28 Dec 2007 10:30:00 GMT", "2007-03-28 10:30:00"},
    };
    for (const auto& zone : kZones) {
        const ZoneAndClock setting(zone.name, zone.now);
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << zone.name << " " << zone.offset << " " << c.text);
            // As with W3C, the expected UTC fields plus the zone offset give the local wall time
            // returned.
            EXPECT_EQ(wall(DateText::parseRfc1123(q(c.text))), wallPlus(c.utc, zone.offset));
        }
    }
}

TEST(TimeConvRead, ParseChoosesTheReaderByTheEleventhCharacter)
{
    const ZoneAndClock winter(kCentralEurope, kWinterNow);
    // Spaces around the text are trimmed before the eleventh character is checked.
    EXPECT_EQ(DateText::parse(q("  2007-12-28T10:30:00Z ")), DateText::parseW3c(q("2007-12-28T10:30:00Z")));
    EXPECT_EQ(DateText::parse(q("Fri, 28 Dec 2007 10:30:00 GMT")),
              DateText::parseRfc1123(q("Fri, 28 Dec 2007 10:30:00 GMT")));
    // No "T" at the eleventh character: the RFC reader, which cannot read a W3C date.
    EXPECT_NE(DateText::parseW3c(q("2007-12-28")), 0.0);
    EXPECT_EQ(DateText::parse(q("2007-12-28")), 0.0);
}

TEST(TimeConvRead, YmdAsWritten)
{
    struct Case
    {
        const char* text;
        const char* date; // empty: the zero date-time
    };

    // These results are not shifted by the zone offset. Fields carry over: in "20071300", month 13
    // becomes January 2008 and day 0 steps back to 31 December 2007. Dashes or letters give 0.
    const Case kCases[] = {
        {"20071228", "2007-12-28 00:00:00"},
        {"200712", "2007-12-01 00:00:00"},
        {"2007", "2007-01-01 00:00:00"},
        {"20071300", "2007-12-31 00:00:00"},
        {"2007-12-28", ""},
        {"2007ab", ""},
        {"", ""},
    };
    for (const auto& zone : kZones) {
        const ZoneAndClock setting(zone.name, zone.now);
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << zone.name << " " << c.text);
            const DateSerial read = DateText::parseYmd(q(c.text));
            if (*c.date)
                EXPECT_EQ(wall(read), q(c.date));
            else
                EXPECT_EQ(read, 0.0);
        }
    }
}

// An unreadable text is the zero date-time itself, not the zero date-time moved by the zone offset.
TEST(TimeConvRead, UnreadableTextsGiveZeroInEveryZone)
{
    // Each entry must give exactly 0, including letters in digit fields, missing separators, extra
    // digits in the time, and the years 0000 and 9999.
    const char* kW3c[] = {"",
                          "garbage",
                          "20x7-12-28",
                          "2007-1x-28",
                          "2007-12-28T1x:30:00Z",
                          "20071102", // digits only: a yyyymmdd text
                          "2007-12-2810:30:00",
                          "2007-12-28T10:3000",
                          "2007-12-28T10:30:0x",
                          "0000-01-01",
                          "9999-12-31T23:30:00-05:00"};
    // Day 32, an unknown month, hour 25, a W3C text and trailing words each make the RFC reader
    // give 0.
    const char* kRfc[] = {"",
                          "not a date",
                          "Fri, 32 Dec 2007 10:30:00 GMT",
                          "Fri, 28 Foo 2007 10:30:00 GMT",
                          "Fri, 28 Dec 2007 25:30:00 GMT",
                          "2007-12-28",
                          "Fri, 28 Dec 2007 10:30:00 GMT extra 5"};
    for (const auto& zone : kZones) {
        const ZoneAndClock setting(zone.name, zone.now);
        for (const char* text : kW3c) {
            SCOPED_TRACE(testing::Message() << zone.name << " W3C " << text);
            EXPECT_EQ(DateText::parseW3c(q(text)), 0.0);
        }
        for (const char* text : kRfc) {
            SCOPED_TRACE(testing::Message() << zone.name << " RFC " << text);
            EXPECT_EQ(DateText::parseRfc1123(q(text)), 0.0);
        }
    }
}

TEST(DateSerialConversion, DaysBeforeTheEpochCountBackAndTheirFractionForward)
{
    struct Case
    {
        DateSerial serial;
        QDateTime fields;
    };

    // Serial 0 is 1899-12-30 at midnight. The whole days count back and the fraction adds time
    // forward. So -1.25 goes one day back to 29 December, then 0.25 × 24 = 6 h forward to 06:00.
    // Likewise -700.75 goes 700 days back to 1898-01-29, then forward to 18:00.
    const Case cases[] = {
        {-10.5, QDateTime(QDate(1899, 12, 20), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {-1.0, QDateTime(QDate(1899, 12, 29), QTime(0, 0))},
        {-700.75, QDateTime(QDate(1898, 1, 29), QTime(18, 0))},
        {2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(fromDateSerial(c.serial), c.fields);
        // The reverse conversion must give the same negative serial, so the two directions agree
        // for days before serial 0.
        EXPECT_DOUBLE_EQ(toDateSerial(c.fields), c.serial);
        // The exchange file writes the fields and reads them back.
        EXPECT_DOUBLE_EQ(toDateSerial(fromDateSerial(c.serial)), c.serial);
    }
}
