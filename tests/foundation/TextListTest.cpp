/*
 * Tests TextList, a list of texts addressed from 1, where indexOf returns 0 for a missing text and
 * reads outside the list give an empty string. add skips a text already present unless its second
 * argument is true. The compare method decides letter case for both lookups and that duplicate
 * test: by default case is ignored, and 0 makes it exact. Capacity is first taken from
 * m_initialCount on the first add and then grows by m_resizePercent, and clear keeps both
 * settings.
 */
#include "foundation/TextList.h"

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
    const TextList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.item(1), QString());
    EXPECT_EQ(list.indexOf(q("a")), 0);
}

TEST(SimpleList, DuplicateTestOnlyWhenAsked)
{
    TextList kept;
    TextList unique;
    for (const char* text : {"a", "b", "a"}) {
        kept.add(q(text), true);
        unique.add(q(text));
    }
    EXPECT_EQ(kept.texts(), QStringList({q("a"), q("b"), q("a")}));
    EXPECT_EQ(unique.texts(), QStringList({q("a"), q("b")}));
}

TEST(SimpleList, CompareMethodDecidesLetterCase)
{
    TextList list;
    list.add(q("a"));
    list.add(q("b"));
    EXPECT_EQ(list.indexOf(q("A")), 1);
    list.add(q("B"));
    EXPECT_EQ(list.count(), 2);

    // From here "A" no longer finds "a", so the later "B" counts as new and lands at index 3.
    list.setCompareMethod(0);
    EXPECT_EQ(list.indexOf(q("A")), 0);
    EXPECT_FALSE(list.exists(q("B")));
    list.add(q("B"));
    EXPECT_EQ(list.indexOf(q("B")), 3);
}

TEST(SimpleList, IndexesOutsideTheListAreIgnored)
{
    TextList list;
    list.add(q("one"));
    list.add(q("two"));
    // setItem at index 0 or past the count writes nothing and does not grow the list.
    list.setItem(2, q("TWO"));
    list.setItem(0, q("zero"));
    list.setItem(3, q("three"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(2), q("TWO"));
    EXPECT_EQ(list.item(0), QString());
    EXPECT_EQ(list.item(3), QString());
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

    // Worked growth with 100 and 50: room 100 holds 100 adds, the 101st grows it to 150, the 151st
    // to 225, and the 226th to 225 * 1.5 = 337.5, rounded to 338. A zero percent adds 10, and a
    // zero initial count starts at 10.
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
        TextList list;
        // The tests write the growth settings straight into the public fields, before the first
        // add allocates room.
        list.m_initialCount = c.initial;
        list.m_resizePercent = c.percent;
        for (int i = 0; i < c.appends; ++i)
            list.add(QString::number(i), true);
        EXPECT_EQ(list.count(), c.appends);
        EXPECT_EQ(list.capacity(), c.capacity);
        EXPECT_EQ(list.item(c.appends), QString::number(c.appends - 1));
    }
}

TEST(SimpleList, ClearStartsOverButKeepsSettings)
{
    TextList list;
    list.m_initialCount = 200;
    list.setCompareMethod(0);
    for (int i = 0; i < 250; ++i)
        list.add(QString::number(i), true);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // clear releases the room, so the next add allocates m_initialCount (200) again.
    EXPECT_EQ(list.capacity(), 0);
    list.add(q("X"));
    EXPECT_EQ(list.capacity(), 200);
    // The exact-case method survives clear, so "x" does not find "X".
    EXPECT_EQ(list.indexOf(q("x")), 0);
}
