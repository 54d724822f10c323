#include "foundation/Strings.h"

#include <QRandomGenerator>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(StrReplaceParams, FillsNumberedPlaceholders)
{
    EXPECT_EQ(Strings::replaceParams(q("%1% of %2%"), 3, 10), q("3 of 10"));
    // "%10%" is its own placeholder, not "%1%" followed by a zero.
    EXPECT_EQ(Strings::replaceParams(q("[%10%|%1%|%11%]"),
                                     q("a"),
                                     q("b"),
                                     q("c"),
                                     q("d"),
                                     q("e"),
                                     q("f"),
                                     q("g"),
                                     q("h"),
                                     q("i"),
                                     q("j"),
                                     q("k")),
              q("[j|a|k]"));
    // A value missing from the call removes its placeholder.
    EXPECT_EQ(Strings::replaceParams(q("File %1% (%2%)"), q("x.xml")), q("File x.xml ()"));
    EXPECT_EQ(Strings::replaceParams(q("No placeholders 100%")), q("No placeholders 100%"));
    // Placeholders are filled in order, so a later one inside an earlier value is filled too.
    EXPECT_EQ(Strings::replaceParams(q("%1%!"), q("<%2%>"), q("two")), q("<two>!"));
}

TEST(StrLimitLenB, KeepsHalfTheByteCountInCharacters)
{
    const QString url = QString(130, QLatin1Char('u'));
    EXPECT_EQ(Strings::limitBytes(url, 250), url.left(125));
    EXPECT_EQ(Strings::limitBytes(url, 249), url.left(124));
    EXPECT_EQ(Strings::limitBytes(q("index,follow"), 50), q("index,follow"));
    EXPECT_EQ(Strings::limitBytes(QVariant(), 250), QString());
    EXPECT_EQ(Strings::limitBytes(QVariant(q("title")), 4), q("ti"));

    // No 16-bit limit: a long memo text with a large enough count comes back whole.
    const QString memo(80000, QLatin1Char('m'));
    EXPECT_EQ(Strings::limitBytes(memo, 200000).size(), 80000);
}

TEST(StrLimitLenB, NeverCutsASurrogatePairInHalf)
{
    const QString text = q("ab\U0001F600cd"); // a, b, two halves of the emoji, c, d
    EXPECT_EQ(Strings::limitBytes(text, 6), q("ab"));
    EXPECT_EQ(Strings::limitBytes(text, 8), q("ab\U0001F600"));
}

TEST(StrGetTagValue, FindsTheFirstBareTagInAnyCase)
{
    struct Case
    {
        const char* text;
        const char* tag;
        const char* value;
    };

    const Case kCases[] = {
        {"<html><TITLE>Home</Title><title>Two</title>", "title", "Home"},
        {"<title lang=\"en\">Home</title>", "title", ""}, // only a bare opening tag counts
        {"<title>open only", "title", ""},
        {"no tags", "title", ""},
        {"<b></b>", "b", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Strings::tagValue(q(c.text), q(c.tag)), q(c.value));
    }

    // Tags far into a long page are found (no 16-bit positions).
    const QString page = QString(40000, QLatin1Char('x')) + q("<loc>late</loc>");
    EXPECT_EQ(Strings::tagValue(page, q("loc")), q("late"));
}

TEST(StrGetTemplateBlock, CommentMarkersFirstThenPlainTags)
{
    struct Case
    {
        const char* text;
        const char* value;
    };

    const Case kCases[] = {
        {"a<!--ROW-->[%URL%]<!--/row-->b", "[%URL%]"},
        {"<row>plain</row>", "plain"},
        // An empty comment block falls back to the plain tags.
        {"<!--row--><!--/row--><row>tags</row>", "tags"},
        {"<!--row-->never closed", ""},
        {"nothing here", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Strings::templateBlock(q(c.text), q("row")), q(c.value));
    }
}

TEST(StrCutAtNul, StopsBeforeTheFirstNul)
{
    EXPECT_EQ(Strings::cutAtNul(QString::fromUtf16(u"C:\\Temp\0garbage", 15)), q("C:\\Temp"));
    EXPECT_EQ(Strings::cutAtNul(q("no nul")), q("no nul"));
    EXPECT_EQ(Strings::cutAtNul(QString(1, QChar(0))), QString());
}

TEST(StrReplaceAll, ResumeRule)
{
    struct Case
    {
        const char* text;
        const char* search;
        const char* replacement;
        TextCompare mode;
        const char* result;
    };

    const Case kCases[] = {
        // The replacement does not hold the search text: the inserted text is searched again.
        {"a     b  c", "  ", " ", TextCompare::Exact, "a b c"},
        {"&amp;amp;", "&amp;", "&", TextCompare::Exact, "&"},
        {"abbb", "ab", "a", TextCompare::Exact, "a"},
        {"xaabby", "ab", "", TextCompare::Exact, "xaby"},
        // The replacement holds the search text: the search goes on after it.
        {"&&", "&", "&amp;", TextCompare::Exact, "&amp;&amp;"},
        {"Cat cat CAT", "cat", "dog", TextCompare::Exact, "Cat dog CAT"},
        {"Cat cat CAT", "cat", "dog", TextCompare::AnyCase, "dog dog dog"},
        {"Cat cat", "cat", "CAT!", TextCompare::AnyCase, "CAT! CAT!"},
        {"unchanged", "", "x", TextCompare::Exact, "unchanged"},
        {"unchanged", "zz", "x", TextCompare::Exact, "unchanged"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Strings::replaceAll(q(c.text), q(c.search), q(c.replacement), c.mode), q(c.result));
    }
}

TEST(StrReplaceAll, ReplacesBeyondTheOld16BitPositions)
{
    QString text(40000, QLatin1Char('-'));
    text[100] = QLatin1Char('x');
    text[39000] = QLatin1Char('x');
    const QString result = Strings::replaceAll(text, q("x"), q("yy"));
    EXPECT_EQ(result.size(), 40002);
    EXPECT_EQ(result.count(q("yy")), 2);
}

// The one-pass implementation must agree with the plain rule: replace at the position, move past the
// inserted text only when it holds the search text, search again from the position.
TEST(StrReplaceAll, AgreesWithTheStepByStepRuleOnRandomTexts)
{
    const auto stepByStep = [](QString text, const QString& search, const QString& replacement) {
        qsizetype at = text.indexOf(search);
        const bool skipInserted = replacement.contains(search);
        while (at >= 0) {
            text.replace(at, search.size(), replacement);
            if (skipInserted)
                at += replacement.size();
            at = text.indexOf(search, at);
        }
        return text;
    };
    const auto randomText = [](QRandomGenerator& random, int maxLength) {
        QString text;
        const int length = int(random.bounded(maxLength + 1));
        for (int i = 0; i < length; ++i)
            text += QLatin1Char("ab "[random.bounded(3)]);
        return text;
    };

    QRandomGenerator random(20071228);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random, 30);
        const QString search = randomText(random, 3);
        const QString replacement = randomText(random, 3);
        if (search.isEmpty())
            continue;
        SCOPED_TRACE(QString(text + q(" | ") + search + q(" | ") + replacement).toStdString());
        ASSERT_EQ(Strings::replaceAll(text, search, replacement), stepByStep(text, search, replacement));
    }
}
