/*
 * Checks that TransferRate turns the bytes seen over the time of an injected clock into a
 * per-second text, under a dot-decimal and a comma-decimal default locale, and that its base point
 * moves forward as time passes while reset starts it over.
 */
#include "publish/ui/TransferRate.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct Case
{
    double seconds;
    qint64 bytes;
    const char* dot;
    const char* comma;
};

/// Restores the default locale when the test ends.
struct DefaultLocale
{
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }

    ~DefaultLocale() { QLocale::setDefault(m_saved); }

    // Member initializers run before the constructor body, so this holds the default locale in
    // force before setDefault replaces it.
    QLocale m_saved = QLocale();
};

} // namespace

TEST(TransferRate, ShowsBytesKilobytesAndMegabytesPerSecond)
{
    // At 1 s, 1536 bytes give 1.5 KB/s while exactly 1024 bytes stay in B/s, and no elapsed time
    // gives 0 B/s.
    const Case kCases[] = {
        {1.0, 1536, "1.5 KB/s", "1,5 KB/s"},
        {1.0, 1024, "1024 B/s", "1024 B/s"},
        {1.0, 1048576, "1024.0 KB/s", "1024,0 KB/s"},
        {1.0, 2097152, "2.0 MB/s", "2,0 MB/s"},
        {0.0, 5000, "0 B/s", "0 B/s"},
    };
    for (const char* localeName : {"en_US", "de_DE"}) {
        DefaultLocale locale{QLocale(QLatin1String(localeName))};
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.dot);
            double now = 100.0;
            TransferRate rate([&now] { return now; });
            now += c.seconds;
            EXPECT_EQ(rate.text(c.bytes), QLatin1String(localeName[0] == 'e' ? c.dot : c.comma));
        }
    }
}

TEST(TransferRate, FollowsTheRecentSpeedAfterAFewSeconds)
{
    double now = 0.0;
    TransferRate rate([&now] { return now; });
    now = 3.0;
    EXPECT_EQ(rate.text(3000), QStringLiteral("1000 B/s")); // second point taken at 3 s
    now = 5.0;
    EXPECT_EQ(rate.text(5000), QStringLiteral("1000 B/s")); // base moves to the 3 s point
    now = 6.0;
    EXPECT_EQ(rate.text(9000), QStringLiteral("2.0 KB/s")); // (9000 - 3000) / 3 s
    rate.reset();
    EXPECT_EQ(rate.text(0), QStringLiteral("0 B/s"));
}
