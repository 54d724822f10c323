/*
 * Tests for clsXCollection, a keyed store whose keys ignore letter case and whose entries also
 * have 1-based positions in order of first addition. A number passed as the argument reads a
 * position, rounded half to even, while a text reads a key. The serial tests cover a tab-separated
 * key=value form with entity escapes. They check that SerialSet reads that form back into the same
 * keys and values, merging into what the collection already holds.
 */
#include "foundation/clsXCollection.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Reads through Item and converts to text, so a missing key or position compares as an empty
// QString.
QString itemText(const clsXCollection& collection, const QVariant& keyOrPosition)
{
    return collection.Item(keyOrPosition).toString();
}

} // namespace

// The second Add differs from the first only in case, so it replaces the value of "Host" but
// leaves the stored spelling "Host" in place.
TEST(Collection, KeysIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    clsXCollection collection;
    collection.Add(q("Host"), q("one"));
    collection.Add(q("HOST"), q("two"));
    EXPECT_EQ(collection.Count(), 1);
    EXPECT_EQ(collection.Key(1), q("Host"));
    EXPECT_EQ(itemText(collection, q("host")), q("two"));
    EXPECT_TRUE(collection.Exists(q("hOsT")));
}

TEST(Collection, PositionsFollowFirstAddition)
{
    clsXCollection collection;
    collection.Add(q("zeta"), 1);
    collection.Add(q("alpha"), 2);
    collection.Add(q("mid"), 3);
    collection.Add(q("ZETA"), 10); // replacing keeps the place
    EXPECT_EQ(collection.Key(1), q("zeta"));
    EXPECT_EQ(collection.Key(2), q("alpha"));
    EXPECT_EQ(collection.Key(3), q("mid"));
    // Position 1 is still the "zeta" entry, now holding the replacing value 10.
    EXPECT_EQ(collection.Item(1).toInt(), 10);
    EXPECT_EQ(collection.Item(3).toInt(), 3);
}

TEST(Collection, MissingKeysAndPositionsReadAsEmpty)
{
    clsXCollection collection;
    // An empty collection has no position 1, so Item reads as empty and Exists is false.
    EXPECT_EQ(itemText(collection, 1), QString());
    EXPECT_FALSE(collection.Exists(1));
    collection.Add(q("a"), q("x"));
    collection.Add(q("b"), q("y"));

    struct Case
    {
        QVariant argument;
        bool exists;
        const char* item;
    };

    // Numbers are rounded before use: 1.5 and 2.5 both round to 2, so both read "y", and 0.4
    // rounds to 0, outside 1..2. The text "A" is a key, found regardless of case.
    const Case kCases[] = {
        {q("nope"), false, ""},
        {0, false, ""},
        {-1, false, ""},
        {3, false, ""},
        {2, true, "y"},
        {1.5, true, "y"}, // halves to even
        {2.5, true, "y"},
        {0.4, false, ""},
        {q("A"), true, "x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.argument.toString().toStdString());
        EXPECT_EQ(collection.Exists(c.argument), c.exists);
        EXPECT_EQ(itemText(collection, c.argument), q(c.item));
    }
}

TEST(Collection, NumbersAssignKeysButReadPositions)
{
    clsXCollection collection;
    for (const char* key : {"a", "b", "c"})
        collection.Add(q(key), q(key).toUpper());
    // SetItem with the number 3 does not overwrite position 3; it stores "three" under a new key
    // "3", added at position 4.
    collection.SetItem(3, q("three"));
    EXPECT_EQ(collection.Count(), 4);
    EXPECT_EQ(itemText(collection, 3), q("C"));
    EXPECT_EQ(itemText(collection, q("3")), q("three"));
    EXPECT_EQ(collection.Key(4), q("3"));
}

// Key always reads a position, even from a text: "2" selects position 2, while "abc", 0 and 3 fall
// outside 1..2 and give an empty text.
TEST(Collection, KeyReadsItsArgumentAsAPosition)
{
    clsXCollection collection;
    collection.Add(q("first"), 1);
    collection.Add(q("second"), 2);
    EXPECT_EQ(collection.Key(q("2")), q("second"));
    EXPECT_EQ(collection.Key(q("abc")), QString());
    EXPECT_EQ(collection.Key(0), QString());
    EXPECT_EQ(collection.Key(3), QString());
}

TEST(Collection, EmptyKeyStoresNothing)
{
    clsXCollection collection;
    collection.Add(q("a"), 1);
    // An empty key is ignored, so the count stays 1.
    collection.Add(QString(), 2);
    EXPECT_EQ(collection.Count(), 1);
    EXPECT_FALSE(collection.Exists(QString()));
}

TEST(Collection, RemoveClosesTheGap)
{
    clsXCollection collection;
    for (const char* key : {"a", "b", "c", "d"})
        collection.Add(q(key), q(key));
    // Removing "B" matches "b" regardless of case, leaving a, c, d; Remove(1) then drops "a",
    // leaving c, d.
    collection.Remove(q("B"));
    collection.Remove(1);
    // A missing key and the out-of-range position 9 leave the collection unchanged.
    collection.Remove(q("missing"));
    collection.Remove(9);
    ASSERT_EQ(collection.Count(), 2);
    EXPECT_EQ(collection.Key(1), q("c"));
    EXPECT_EQ(itemText(collection, q("d")), q("d"));
    // A key added after removal goes to the end, not back to its old place.
    collection.Add(q("b"), q("new"));
    EXPECT_EQ(collection.Key(3), q("b"));

    collection.Clear();
    EXPECT_EQ(collection.Count(), 0);
    EXPECT_FALSE(collection.Exists(q("c")));
}

TEST(CollectionSerial, WritesEscapedPairsSeparatedByTab)
{
    clsXCollection collection;
    EXPECT_EQ(collection.SerialGet(), QString());

    collection.Add(q("a"), q("x=y"));
    collection.Add(q("b"), q("one\r\ntwo"));
    // Pairs are joined by a tab; "=" in a value becomes "&eq;" and CR LF becomes "&crlf;".
    EXPECT_EQ(collection.SerialGet(), q("a=x&eq;y\tb=one&crlf;two"));

    clsXCollection values;
    values.Add(q("n"), 5);
    values.Add(q("m"), -12);
    values.Add(q("on"), true);
    values.Add(q("text"), q("&eq;"));
    values.Add(q("lf"), q("a\nb\rc\"d\te"));
    // "&" becomes "&amp;", so the literal value "&eq;" is not read back as "=". A lone CR becomes
    // "&cr;", a quote "&quote;" and a tab "&tab;", while a lone LF is written as is. A boolean is
    // written as "True".
    EXPECT_EQ(values.SerialGet(), q("n=5\tm=-12\ton=True\ttext=&amp;eq;\tlf=a\nb&cr;c&quote;d&tab;e"));
}

TEST(CollectionSerial, EveryKeyAndValueRoundTrips)
{
    // Texts that already look like the escapes, or mix CR and LF, must survive the round trip
    // unchanged as both keys and values.
    const char* kTexts[] = {
        "plain",
        "a&b",
        "a=b",
        "say \"hi\"",
        "tab\there",
        "crlf\r\nx",
        "cr\rx",
        "lf\nx",
        "&amp;",
        "&eq;",
        "&quote;",
        "&tab;",
        "&crlf;",
        "&cr;",
        "\r\r\n\n",
        "==&&",
        "\xC3\xBC"
        "ber",
    };
    clsXCollection original;
    for (const char* text : kTexts)
        original.Add(q("k") + q(text), q(text));
    original.Add(q("number"), 5);

    clsXCollection copy;
    copy.SerialSet(original.SerialGet());
    ASSERT_EQ(copy.Count(), original.Count());
    for (qsizetype i = 1; i <= original.Count(); ++i) {
        SCOPED_TRACE(original.Key(i).toStdString());
        EXPECT_EQ(copy.Key(i), original.Key(i));
        EXPECT_EQ(itemText(copy, i), itemText(original, i));
    }
    // Only the text survives the serial form, so the number 5 reads back as the QString "5".
    EXPECT_EQ(copy.Item(q("number")), QVariant(q("5"))); // values come back as texts
}

TEST(CollectionSerial, ReadingAddsAndReplaces)
{
    struct Case
    {
        const char* serial;
        const char* expected; // serial text afterwards (with "&eq;" shown as "="), from {keep=1, a=0}
    };

    // Each case starts from keep=1, a=0. Only the first "=" splits a pair, so "a=1=2" gives a the
    // value "1=2". A key repeated in another case replaces the value in place. A pair without "="
    // gets an empty value. Empty segments and a pair with an empty key are skipped.
    const Case kCases[] = {
        {"a=1=2", "keep=1\ta=1=2"},
        {"a=1\tA=2", "keep=1\ta=2"},
        {"new=x\tKEEP=2", "keep=2\ta=0\tnew=x"},
        {"lonely", "keep=1\ta=0\tlonely="},
        {"\tb=1\t\tc=2\t", "keep=1\ta=0\tb=1\tc=2"},
        {"=nokey", "keep=1\ta=0"},
        {"", "keep=1\ta=0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.serial);
        clsXCollection collection;
        collection.Add(q("keep"), q("1"));
        collection.Add(q("a"), q("0"));
        collection.SerialSet(q(c.serial));
        // "&eq;" is turned back into "=" only so the expected strings stay readable.
        EXPECT_EQ(collection.SerialGet().replace(q("&eq;"), q("=")), q(c.expected));
    }
}
