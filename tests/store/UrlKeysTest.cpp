/*
 * Pins down how UrlKeys turns a URL into a stored form, a comparison key and a hash. storeKey
 * folds case and drops one trailing slash as the project options say, while queueKey only folds
 * case. hash is a signed CRC-32 of the key's UTF-8 bytes.
 */
#include "store/UrlKeys.h"

#include <gtest/gtest.h>

#include "StoreDataFixture.h"

TEST(UrlKeys, StoreKeyRule)
{
    struct Case
    {
        const char* url;
        bool caseSensitive;
        bool removeSlash;
        const char* storedUrl;
        const char* key;
    };

    const char* mainUrl = "http://www.example.com/";
    // Traced: with slash removal, "Shop/" is stored as "Shop" and keyed as "shop"; with case
    // sensitivity, the key equals the URL. Non-ASCII letters such as Ä are folded too.
    const Case kCases[] = {
        {"http://www.example.com/Shop/",
         false,
         false,
         "http://www.example.com/Shop/",
         "http://www.example.com/shop/"},
        {"http://www.example.com/Shop/",
         true,
         false,
         "http://www.example.com/Shop/",
         "http://www.example.com/Shop/"},
        {"http://www.example.com/Shop/",
         false,
         true,
         "http://www.example.com/Shop",
         "http://www.example.com/shop"},
        // The main URL (not longer than itself) keeps its slash.
        {"http://www.example.com/", false, true, "http://www.example.com/", "http://www.example.com/"},
        {"HTTP://WWW.EXAMPLE.COM/", false, true, "HTTP://WWW.EXAMPLE.COM/", "http://www.example.com/"},
        // Only one final slash goes.
        {"http://www.example.com/a//", false, true, "http://www.example.com/a/", "http://www.example.com/a/"},
        {"http://www.example.com/Ä", false, false, "http://www.example.com/Ä", "http://www.example.com/ä"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        const UrlKey key = UrlKeys::storeKey(QString::fromUtf8(c.url),
                                             c.caseSensitive ? UrlCase::Sensitive : UrlCase::Insensitive,
                                             c.removeSlash ? TrailingSlash::Remove : TrailingSlash::Keep,
                                             QString::fromUtf8(mainUrl));
        EXPECT_EQ(key.url, QString::fromUtf8(c.storedUrl));
        EXPECT_EQ(key.key, QString::fromUtf8(c.key));
        // The hash is always that of the folded key, never of the stored spelling.
        EXPECT_EQ(key.hash, UrlKeys::hash(key.key));
    }
}

TEST(UrlKeys, QueueKeyKeepsTheSlash)
{
    EXPECT_EQ(UrlKeys::queueKey(QStringLiteral("http://a.com/X/"), UrlCase::Insensitive).key,
              QStringLiteral("http://a.com/x/"));
    EXPECT_EQ(UrlKeys::queueKey(QStringLiteral("http://a.com/X/"), UrlCase::Sensitive).key,
              QStringLiteral("http://a.com/X/"));
    // Unlike storeKey, the queue key keeps the trailing slash, so "x/" and "x" hash apart.
    EXPECT_NE(UrlKeys::queueKey(QStringLiteral("http://a.com/x/"), UrlCase::Insensitive).hash,
              UrlKeys::queueKey(QStringLiteral("http://a.com/x"), UrlCase::Insensitive).hash);
}

TEST(UrlKeys, HashIsTheSignedCrc32OfTheUtf8Key)
{
    // The cast makes the unsigned check value negative, since its top bit is set.
    EXPECT_EQ(UrlKeys::hash(QStringLiteral("123456789")), qint32(0xCBF43926u));
    // The colliding pair of the store tests really collides.
    EXPECT_EQ(UrlKeys::hash(kCollidingA), UrlKeys::hash(kCollidingB));
    // The same value is the UrlHash the store tests expect for both colliding rows.
    EXPECT_EQ(UrlKeys::hash(kCollidingA), 282726421);
}
