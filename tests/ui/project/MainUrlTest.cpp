/*
 * Checks how a typed main URL becomes a stored folder address: http is added when no scheme is
 * given, the scheme's case and any port are kept, a last segment holding a dot is dropped along
 * with any query, and the result ends in a slash.
 */
#include "ui/project/MainUrl.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* typed;
    const char* stored;
};

TEST(MainUrlTest, BecomesAFolderAddress)
{
    const Case cases[] = {
        {"b.c", "http://b.c/"},
        {"http://b.c/shop", "http://b.c/shop/"},
        {"http://b.c/shop/index.php?id=1", "http://b.c/shop/"},
        {"https://b.c", "https://b.c/"},
        {"HTTP://B.C", "HTTP://B.C/"},
        {"http://b.c/old.dir", "http://b.c/"},
        {"b.c/shop", "http://b.c/shop/"},
        {"http://b.c/a/", "http://b.c/a/"},
        {"http://b.c:8080", "http://b.c:8080/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainUrl::normalize(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
}

} // namespace
