#include "generators/AddressSet.h"

#include <limits>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray address(int n)
{
    return "https://example.com/section" + QByteArray::number(n % 97) + "/page" + QByteArray::number(n)
           + ".html";
}

constexpr auto kAdded = AddressSet::Insertion::Added;
constexpr auto kKnown = AddressSet::Insertion::Known;

} // namespace

// Enough addresses that a set not told their number adds several tables, and one told too few adds one;
// enough too that many new addresses meet a cell of the same fingerprint and are read back and compared.
TEST(AddressSet, KeepsEveryAddressOnceThroughGrowth)
{
    constexpr int kCount = 200000;
    for (const qsizetype expected : {qsizetype(0), qsizetype(kCount / 2), qsizetype(kCount)}) {
        SCOPED_TRACE(expected);
        AddressSet set(expected);
        for (int n = 0; n < kCount; ++n) {
            ASSERT_EQ(set.insert(address(n)), kAdded) << n;
            // An address seen a moment ago and one seen long ago are both known.
            ASSERT_EQ(set.insert(address(n)), kKnown) << n;
            ASSERT_EQ(set.insert(address(n / 2)), kKnown) << n;
        }
        EXPECT_EQ(set.size(), kCount);
        EXPECT_EQ(set.insert(address(kCount)), kAdded);
        EXPECT_EQ(set.insert(QByteArrayView(address(0))), kKnown);
        EXPECT_TRUE(set.error().isEmpty());
    }
}

TEST(AddressSet, AnAbsurdExpectedCountPlansNoAbsurdTable)
{
    for (const qsizetype expected : {qsizetype(-5), std::numeric_limits<qsizetype>::max()}) {
        AddressSet set(expected);
        EXPECT_EQ(set.insert("https://example.com/"), kAdded);
        EXPECT_EQ(set.insert("https://example.com/"), kKnown);
    }
}

// Addresses that differ only past a shared beginning, in length or in their last byte, and long ones that
// reach across the read-back chunks, are told apart by their bytes.
TEST(AddressSet, TellsAddressesApartByEveryByte)
{
    const QByteArray longAddress = "https://example.com/" + QByteArray(20000, 'a');
    const QByteArray cases[] = {"https://example.com/a",
                                "https://example.com/a/",
                                "https://example.com/b",
                                "https://example.com/",
                                longAddress,
                                longAddress + 'b',
                                ""};
    AddressSet set(2);
    for (int round = 0; round < 3000; ++round)
        for (const QByteArray& text : cases)
            ASSERT_EQ(set.insert(text + QByteArray::number(round)), kAdded) << round;
    for (int round = 0; round < 3000; ++round)
        for (const QByteArray& text : cases)
            ASSERT_EQ(set.insert(text + QByteArray::number(round)), kKnown) << round;
    EXPECT_EQ(set.size(), 3000 * qsizetype(std::size(cases)));
}

TEST(AddressSet, KeepsItsAddressesInNoFileThatAFolderShows)
{
    QTemporaryDir dir;
    AddressSet set(0, dir.path());
    for (int n = 0; n < 10000; ++n)
        ASSERT_EQ(set.insert(address(n)), kAdded);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(set.insert(address(0)), kKnown);
}

TEST(AddressSet, AFolderThatTakesNoFileFailsWithItsReason)
{
    QTemporaryDir dir;
    AddressSet set(0, dir.filePath(QStringLiteral("missing")));
    AddressSet::Insertion last = kAdded;
    // The addresses go to the disk once some 64 KB of them have come.
    for (int n = 0; n < 10000 && last == kAdded; ++n)
        last = set.insert(address(n));
    EXPECT_EQ(last, AddressSet::Insertion::Failed);
    EXPECT_TRUE(set.error().contains(QLatin1String("missing"))) << set.error().toStdString();
    EXPECT_EQ(set.insert("https://example.com/new"), AddressSet::Insertion::Failed);
}
