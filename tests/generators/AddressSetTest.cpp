#include "generators/AddressSet.h"

#include <limits>

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

QByteArray address(int n)
{
    return "https://example.com/section" + QByteArray::number(n % 97) + "/page" + QByteArray::number(n)
           + ".html";
}

} // namespace

// Enough addresses that a set not told their number adds several tables, and one told too few adds one.
TEST(AddressSet, KeepsEveryAddressOnceThroughGrowth)
{
    constexpr int kCount = 200000;
    for (const qsizetype expected : {qsizetype(0), qsizetype(kCount / 2), qsizetype(kCount)}) {
        SCOPED_TRACE(expected);
        AddressSet set(expected);
        for (int n = 0; n < kCount; ++n) {
            ASSERT_TRUE(set.insert(address(n))) << n;
            // An address seen a moment ago and one seen long ago are both known.
            ASSERT_FALSE(set.insert(address(n))) << n;
            ASSERT_FALSE(set.insert(address(n / 2))) << n;
        }
        EXPECT_EQ(set.size(), kCount);
        EXPECT_TRUE(set.insert(address(kCount)));
        EXPECT_FALSE(set.insert(QByteArrayView(address(0))));
    }
}

TEST(AddressSet, AnAbsurdExpectedCountPlansNoAbsurdTable)
{
    for (const qsizetype expected : {qsizetype(-5), std::numeric_limits<qsizetype>::max()}) {
        AddressSet set(expected);
        EXPECT_TRUE(set.insert("https://example.com/"));
        EXPECT_FALSE(set.insert("https://example.com/"));
    }
}
