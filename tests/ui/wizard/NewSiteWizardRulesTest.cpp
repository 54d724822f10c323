/*
 * Checks the pure rules behind the new-site wizard, each against a table of input and expected
 * output. Each loop tags a failing line with its input so the failing case shows in the report.
 * The rules cover deriving a project name, trimming an address to a folder, building the
 * check-only extension list, accepting clipboard text, spotting servers that ignore case, deciding
 * when a selection is copied, and the shape of the not-found probe name. No state is shared
 * between the tests.
 */
#include "ui/wizard/NewSiteWizardRules.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct TextCase
{
    const char* in;
    const char* out;
};

TEST(NewSiteWizardRules, ProjectNameFromTheAddress)
{
    const TextCase cases[] = {
        {"http://a.b.c/", "b.c [a]"},
        {"http://www.b.c/", "b.c"},
        {"http://b.c/shop/", "b.c/shop"},
        {"http://a.b.c/shop/", "b.c/shop [a]"},
        {"http://WWW.B.C/", "B.C [WWW]"},
        {"http://b.c:8080/", "b.c:8080"},
        {"https://a.b.c/", "b.c [a]"},
        {"HTTP://b.c/", "HTTP://b.c"},
        {"http://", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(NewSiteWizardRules::projectName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(NewSiteWizardRules, AddressBecomesAFolderWhenTheBoxIsLeft)
{
    const TextCase cases[] = {
        {"b.c/shop", "http://b.c/shop/"},
        {"b.c/shop/index.html?x=1", "http://b.c/shop/"},
        {"b.c/old.dir", "http://b.c/"},
        {"b.c:8080", "http://b.c:8080/"},
        {"", "http://"},
        {"   ", "http://"},
        {"  HTTP://B.C  ", "HTTP://B.C/"},
        {"https://b.c/a/", "https://b.c/a/"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(NewSiteWizardRules::normalizeAddress(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
    // A bare scheme counts as missing whatever its case.
    EXPECT_TRUE(NewSiteWizardRules::isMissingAddress(QStringLiteral("HTTP://")));
    EXPECT_FALSE(NewSiteWizardRules::isMissingAddress(QStringLiteral("http://b")));
}

TEST(NewSiteWizardRules, CheckOnlyListOfTheTickedGroups)
{
    struct Case
    {
        std::array<bool, 4> ticked;
        const char* list;
    };

    // The four flags pick extension groups, and ticked groups are joined in fixed group order. In
    // that order the groups are images (5), media (9), documents (10) and the rest (5).
    const Case cases[] = {
        {{false, false, false, false}, ""},
        {{false, false, false, true}, "log,mid,mp3,txt,wav"},
        {{true, false, true, false}, "gif,jpeg,jpg,png,tif,dnl,doc,lwp,pdf,ppt,rtf,wks,wri,xls,xpdf"},
        {{true, true, true, true},
         "gif,jpeg,jpg,png,tif,asx,avi,mpeg,mov,ram,swf,spl,wma,wmv,dnl,doc,lwp,pdf,ppt,rtf,wks,wri,xls,xpdf,"
         "log,mid,mp3,txt,wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewSiteWizardRules::checkOnlyList(c.ticked), QString::fromUtf8(c.list));
    // 5 + 9 + 10 + 5 = 29 extensions when all groups are ticked.
    EXPECT_EQ(NewSiteWizardRules::checkOnlyList({true, true, true, true}).split(QLatin1Char(',')).size(), 29);
}

TEST(NewSiteWizardRules, ClipboardTextTakenOnlyAsAnAddress)
{
    // Text is trimmed and kept only if it starts with an http or https scheme in any case. Any
    // other start, even with an address later in the text, gives an empty string.
    const TextCase cases[] = {
        {" HTTP://x.y ", "HTTP://x.y"},
        {"https://x.y/a", "https://x.y/a"},
        {"htt", ""},
        {"ftp://x", ""},
        {"see http://x.y", ""},
        {"", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(NewSiteWizardRules::clipboardAddress(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
}

TEST(NewSiteWizardRules, ServersNamingIisOrMicrosoftIgnoreCase)
{
    struct Case
    {
        const char* headers;
        bool ignoresCase;
    };

    // "iis" or "microsoft" anywhere in the header text, in any case, marks the server as
    // case-insensitive.
    const Case cases[] = {
        {"Content-Type: text/html\r\nServer: Microsoft-IIS/10.0\r\n", true},
        {"X-Powered-By: iis\r\n", true},
        {"X-Made-By: MICROSOFT\r\n", true},
        {"Server: nginx\r\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewSiteWizardRules::serverIgnoresCase(QString::fromUtf8(c.headers)), c.ignoresCase)
            << c.headers;
}

TEST(NewSiteWizardRules, SelectionCopiedFromTheSecondCharacterWithTwoOrMore)
{
    struct Case
    {
        int start;
        int length;
        bool copied;
    };

    // A selection is copied only when it starts at offset 1 or later and is at least two
    // characters long, so {0, 5} fails on its start and {3, 1} on its length.
    const Case cases[] = {{0, 5, false}, {3, 1, false}, {3, 0, false}, {1, 2, true}, {10, 40, true}};
    for (const Case& c : cases)
        EXPECT_EQ(NewSiteWizardRules::selectionIsCopied(c.start, c.length), c.copied)
            << c.start << "+" << c.length;
}

TEST(NewSiteWizardRules, ProbeNameIsTwentyCharactersOfItsAlphabet)
{
    // A fixed seed keeps the run repeatable. The second draw from the same generator must differ
    // from the first.
    QRandomGenerator random(7);
    const QRegularExpression form(QStringLiteral("^[A-Z0-9-]{20}$"));
    const QString first = NewSiteWizardRules::probeName(random);
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(NewSiteWizardRules::probeName(random), first);
}

} // namespace
