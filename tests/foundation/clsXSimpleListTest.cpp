/*
 * Tests for clsXSimpleList, a 1-based list of texts. By default Add skips a text already present,
 * ignoring case, and SetCompareMethod(0) makes matching exact. Indexes outside 1..Count read as
 * empty and are ignored on write. Capacity starts at the room set in m_lngInitialCount. When full
 * it grows by m_intResizePercent, or by 10 more where that gives no growth. Clear releases the
 * room but keeps these settings.
 */
#include "foundation/clsXSimpleList.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(SimpleList, NewListIsEmpty)
{
    const clsXSimpleList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Item(1), QString());
    EXPECT_EQ(list.GetIndex(q("a")), 0);
}

TEST(SimpleList, DuplicateTestOnlyWhenAsked)
{
    clsXSimpleList kept;
    clsXSimpleList unique;
    for (const char* text : {"a", "b", "a"}) {
        // Passing true skips the duplicate test, so the second "a" is kept.
        kept.Add(q(text), true);
        unique.Add(q(text));
    }
    EXPECT_EQ(kept.Texts(), QStringList({q("a"), q("b"), q("a")}));
    EXPECT_EQ(unique.Texts(), QStringList({q("a"), q("b")}));
}

TEST(SimpleList, CompareMethodDecidesLetterCase)
{
    clsXSimpleList list;
    list.Add(q("a"));
    list.Add(q("b"));
    // With the default compare method "A" matches "a" at position 1, so adding "B" is refused as a
    // duplicate of "b".
    EXPECT_EQ(list.GetIndex(q("A")), 1);
    list.Add(q("B"));
    EXPECT_EQ(list.Count(), 2);

    list.SetCompareMethod(0);
    EXPECT_EQ(list.GetIndex(q("A")), 0);
    EXPECT_FALSE(list.Exists(q("B")));
    list.Add(q("B"));
    // After SetCompareMethod(0), "B" no longer matches "b" and is appended at position 3.
    EXPECT_EQ(list.GetIndex(q("B")), 3);
}

TEST(SimpleList, IndexesOutsideTheListAreIgnored)
{
    clsXSimpleList list;
    list.Add(q("one"));
    list.Add(q("two"));
    // Only position 2 lies inside 1..2; the writes to 0 and 3 change nothing and do not grow the
    // list.
    list.SetItem(2, q("TWO"));
    list.SetItem(0, q("zero"));
    list.SetItem(3, q("three"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(2), q("TWO"));
    EXPECT_EQ(list.Item(0), QString());
    EXPECT_EQ(list.Item(3), QString());
}

TEST(SimpleList, GrowsByThePercentageFromTheInitialRoom)
{
    struct Case
    {
        qint32 initial;
        qint32 percent;
        int appends;
        qsizetype capacity;
    };

    // Traced: room 100 holds 100 appends; the 101st grows it to 150, then 225, then 337.5 rounds
    // to 338. With 0 percent the room grows by 10 to 110, and an initial room of 0 starts at 10.
    const Case kCases[] = {
        {100, 50, 1, 100},
        {100, 50, 100, 100},
        {100, 50, 101, 150},
        {100, 50, 151, 225},
        {100, 50, 226, 338},
        {100, 0, 101, 110},
        {0, 50, 1, 10},
        {3, 10, 4, 13}, // 3 * 1.1 rounds to 3, no growth: 10 more instead
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.initial << "/" << c.percent << "/" << c.appends);
        clsXSimpleList list;
        list.m_lngInitialCount = c.initial;
        list.m_intResizePercent = c.percent;
        for (int i = 0; i < c.appends; ++i)
            list.Add(QString::number(i), true);
        EXPECT_EQ(list.Count(), c.appends);
        EXPECT_EQ(list.Capacity(), c.capacity);
        // The last append, the text appends - 1, sits at position appends, so positions start at
        // 1.
        EXPECT_EQ(list.Item(c.appends), QString::number(c.appends - 1));
    }
}

TEST(SimpleList, ClearStartsOverButKeepsSettings)
{
    clsXSimpleList list;
    list.m_lngInitialCount = 200;
    list.SetCompareMethod(0);
    for (int i = 0; i < 250; ++i)
        list.Add(QString::number(i), true);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear drops the room to 0, but the next Add allocates the initial 200 again.
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(q("X"));
    EXPECT_EQ(list.Capacity(), 200);
    // The exact compare method set before Clear still holds, so "x" does not match "X".
    EXPECT_EQ(list.GetIndex(q("x")), 0);
}
