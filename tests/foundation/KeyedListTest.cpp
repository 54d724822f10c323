/*
 * Pins down KeyedList, an ordered collection addressed by a text key that ignores letter case, or
 * by a position counted from 1. Keys keep the spelling and place of their first addition, and
 * replacing a value keeps its position. Removal closes the gap, and missing keys or positions read
 * as empty. A number passed to add or setItem is taken as a key, while item, exists, key and
 * remove read a number as a position. The serial form joins key=value pairs with tabs and escapes
 * special characters as entities, so keys and values round-trip.
 */
#include "foundation/KeyedList.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Converts item's result to text so every case compares strings, whether the entry exists or not.
QString itemText(const KeyedList& collection, const QVariant& keyOrPosition)
{
    return collection.item(keyOrPosition).toString();
}

} // namespace

TEST(Collection, KeysIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    KeyedList collection;
    collection.add(q("Host"), q("one"));
    collection.add(q("HOST"), q("two"));
    EXPECT_EQ(collection.count(), 1);
    // Position 1 reports the spelling of the first add; the second add changed only the value.
    EXPECT_EQ(collection.key(1), q("Host"));
    EXPECT_EQ(itemText(collection, q("host")), q("two"));
    EXPECT_TRUE(collection.exists(q("hOsT")));
}

TEST(Collection, PositionsFollowFirstAddition)
{
    KeyedList collection;
    collection.add(q("zeta"), 1);
    collection.add(q("alpha"), 2);
    collection.add(q("mid"), 3);
    collection.add(q("ZETA"), 10); // replacing keeps the place
    EXPECT_EQ(collection.key(1), q("zeta"));
    EXPECT_EQ(collection.key(2), q("alpha"));
    EXPECT_EQ(collection.key(3), q("mid"));
    EXPECT_EQ(collection.item(1).toInt(), 10);
    EXPECT_EQ(collection.item(3).toInt(), 3);
}

TEST(Collection, MissingKeysAndPositionsReadAsEmpty)
{
    KeyedList collection;
    EXPECT_EQ(itemText(collection, 1), QString());
    EXPECT_FALSE(collection.exists(1));
    collection.add(q("a"), q("x"));
    collection.add(q("b"), q("y"));

    struct Case
    {
        QVariant argument;
        bool exists;
        const char* item;
    };

    // Positions 0, -1 and 3 lie outside the two entries, 0.4 rounds to 0, and "A" finds key "a"
    // despite the case.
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
        EXPECT_EQ(collection.exists(c.argument), c.exists);
        EXPECT_EQ(itemText(collection, c.argument), q(c.item));
    }
}

TEST(Collection, NumbersAssignKeysButReadPositions)
{
    KeyedList collection;
    for (const char* key : {"a", "b", "c"})
        collection.add(q(key), q(key).toUpper());
    // Here 3 is a key, so a fourth entry named "3" is added; reading with the number 3 still gives
    // position 3, which is "C".
    collection.setItem(3, q("three"));
    EXPECT_EQ(collection.count(), 4);
    EXPECT_EQ(itemText(collection, 3), q("C"));
    EXPECT_EQ(itemText(collection, q("3")), q("three"));
    EXPECT_EQ(collection.key(4), q("3"));
}

TEST(Collection, KeyReadsItsArgumentAsAPosition)
{
    KeyedList collection;
    collection.add(q("first"), 1);
    collection.add(q("second"), 2);
    EXPECT_EQ(collection.key(q("2")), q("second"));
    EXPECT_EQ(collection.key(q("abc")), QString());
    EXPECT_EQ(collection.key(0), QString());
    EXPECT_EQ(collection.key(3), QString());
}

TEST(Collection, EmptyKeyStoresNothing)
{
    KeyedList collection;
    collection.add(q("a"), 1);
    // Adding with an empty key is ignored, so the count stays at one.
    collection.add(QString(), 2);
    EXPECT_EQ(collection.count(), 1);
    EXPECT_FALSE(collection.exists(QString()));
}

TEST(Collection, RemoveClosesTheGap)
{
    KeyedList collection;
    for (const char* key : {"a", "b", "c", "d"})
        collection.add(q(key), q(key));
    collection.remove(q("B"));
    // After "B" goes, position 1 is "a"; removing a missing key or position 9 changes nothing.
    collection.remove(1);
    collection.remove(q("missing"));
    collection.remove(9);
    ASSERT_EQ(collection.count(), 2);
    EXPECT_EQ(collection.key(1), q("c"));
    EXPECT_EQ(itemText(collection, q("d")), q("d"));
    // A key added again after removal goes to the end, not back to its old place.
    collection.add(q("b"), q("new"));
    EXPECT_EQ(collection.key(3), q("b"));

    collection.clear();
    EXPECT_EQ(collection.count(), 0);
    EXPECT_FALSE(collection.exists(q("c")));
}

TEST(CollectionSerial, WritesEscapedPairsSeparatedByTab)
{
    KeyedList collection;
    // An empty collection serialises to an empty text.
    EXPECT_EQ(collection.serialText(), QString());

    collection.add(q("a"), q("x=y"));
    collection.add(q("b"), q("one\r\ntwo"));
    EXPECT_EQ(collection.serialText(), q("a=x&eq;y\tb=one&crlf;two"));

    KeyedList values;
    values.add(q("n"), 5);
    values.add(q("m"), -12);
    values.add(q("on"), true);
    values.add(q("text"), q("&eq;"));
    values.add(q("lf"), q("a\nb\rc\"d\te"));
    // Escapes cover "=", a lone CR, quote and tab, and "&" becomes "&amp;". A lone LF passes
    // through unescaped, true is written as True, and numbers appear as digits.
    EXPECT_EQ(values.serialText(), q("n=5\tm=-12\ton=True\ttext=&amp;eq;\tlf=a\nb&cr;c&quote;d&tab;e"));
}

TEST(CollectionSerial, EveryKeyAndValueRoundTrips)
{
    // Several texts already look like entities; they round-trip only if the "&" they contain is
    // escaped, and each text is used in a key too.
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
    KeyedList original;
    for (const char* text : kTexts)
        original.add(q("k") + q(text), q(text));
    original.add(q("number"), 5);

    KeyedList copy;
    copy.setSerialText(original.serialText());
    ASSERT_EQ(copy.count(), original.count());
    for (qsizetype i = 1; i <= original.count(); ++i) {
        SCOPED_TRACE(original.key(i).toStdString());
        EXPECT_EQ(copy.key(i), original.key(i));
        EXPECT_EQ(itemText(copy, i), itemText(original, i));
    }
    EXPECT_EQ(copy.item(q("number")), QVariant(q("5"))); // values come back as texts
}

TEST(CollectionSerial, ReadingAddsAndReplaces)
{
    struct Case
    {
        const char* serial;
        const char* expected; // serial text afterwards (with "&eq;" shown as "="), from {keep=1, a=0}
    };

    // Reading splits at the first "=". A repeated key replaces the earlier one, keeping its first
    // spelling and place. A pair without "=" gets an empty value, while empty pairs and pairs with
    // an empty key are skipped, and existing entries stay.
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
        KeyedList collection;
        collection.add(q("keep"), q("1"));
        collection.add(q("a"), q("0"));
        collection.setSerialText(q(c.serial));
        EXPECT_EQ(collection.serialText().replace(q("&eq;"), q("=")), q(c.expected));
    }
}
