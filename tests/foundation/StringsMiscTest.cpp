/*
 * Checks two string helpers against fixed cases. keepAlphanumeric keeps only ASCII letters and
 * digits, so the UTF-8 "é" is dropped along with blanks and punctuation. addUniqueKey stores a
 * text under a new key even when the same text is already in the list.
 */
#include <QString>

#include <gtest/gtest.h>

#include "foundation/KeyedList.h"
#include "foundation/Strings.h"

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
        EXPECT_EQ(Strings::keepAlphanumeric(q(c.in)), q(c.out));
    }
}

TEST(CollectionAddUniqueKey, KeepsDuplicatesInOrder)
{
    KeyedList collection;
    collection.add(q("first"), q("x"));
    Strings::addUniqueKey(collection, q("file.xml"));
    Strings::addUniqueKey(collection, q("file.xml"));
    // One item from add plus both addUniqueKey calls makes three; items are addressed from 1, so
    // the two copies sit at 2 and 3.
    ASSERT_EQ(collection.count(), 3);
    EXPECT_EQ(collection.item(2).toString(), q("file.xml"));
    EXPECT_EQ(collection.item(3).toString(), q("file.xml"));
    // Different keys for equal texts show that the second call added an entry instead of replacing
    // the first.
    EXPECT_NE(collection.key(2), collection.key(3));
}
