/*
 * Tests two helpers: Text_KeepAlphanumeric, which keeps only ASCII letters and digits and drops
 * accented letters too, and Collection_AddUniqueKey, which adds a value under a new key on each
 * call.
 */
#include "foundation/mod_Misc.h"

#include <QString>

#include <gtest/gtest.h>

#include "foundation/clsXCollection.h"

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(TextKeepAlphanumeric, KeepsAsciiLettersAndDigitsOnly)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    const Case kCases[] = {
        {"DC.Date-Modified", "DCDateModified"},
        {"2007-12-28", "20071228"},
        {"caf\xC3\xA9 au lait!", "cafaulait"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Text_KeepAlphanumeric(q(c.in)), q(c.out));
    }
}

TEST(CollectionAddUniqueKey, KeepsDuplicatesInOrder)
{
    clsXCollection collection;
    collection.Add(q("first"), q("x"));
    // Each call appends the given text as the item's value, so the same value can be stored twice.
    Collection_AddUniqueKey(collection, q("file.xml"));
    Collection_AddUniqueKey(collection, q("file.xml"));
    ASSERT_EQ(collection.Count(), 3);
    EXPECT_EQ(collection.Item(2).toString(), q("file.xml"));
    EXPECT_EQ(collection.Item(3).toString(), q("file.xml"));
    // The two equal values sit under distinct keys, so neither replaces the other.
    EXPECT_NE(collection.Key(2), collection.Key(3));
}
