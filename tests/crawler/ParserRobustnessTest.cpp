// Seeded property test of the page parser and the text routines it stands on: generated and mutated
// HTML, dates, entities and URLs go through the parser, the link scan, the decoders, the date readers,
// the URL rules and the link filter; every call must return, and the results must keep their
// invariants. CI also runs it under AddressSanitizer and UndefinedBehaviorSanitizer, with more rounds
// (QUARRIMONDEL_ROBUSTNESS_ROUNDS); QUARRIMONDEL_ROBUSTNESS_SEED replays another seed.

#include <cmath>

#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "crawler/HtmlScan.h"
#include "crawler/LinkFilter.h"
#include "crawler/PageDates.h"
#include "crawler/PageParser.h"
#include "foundation/DateText.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/UrlRules.h"
#include "foundation/WebEscape.h"

using namespace Qt::StringLiterals;

namespace {

const QString kPageUrl = QStringLiteral("http://ex.com/dir/page.htm");

// Builds the list once, on the first call, through a function-local static filled by an
// immediately invoked lambda; every later call returns the same list.
const QStringList& fragments()
{
    static const QStringList list = [] {
        // Tag openings, lone punctuation, malformed or overflowing numeric entities, impossible
        // dates and odd URLs sit side by side, so random concatenations land on the edges of the
        // scanner, decoders and date readers.
        QStringList f = {// markup
                         u"<a href="_s,
                         u"<a href ="_s,
                         u"<A HREF=\""_s,
                         u"<img src="_s,
                         u"<img src ="_s,
                         u"<IMG SRC='"_s,
                         u"<script>"_s,
                         u"</script>"_s,
                         u"<base href=\""_s,
                         u"<base href='"_s,
                         u"<BASE HREF="_s,
                         u"<base>"_s,
                         u"<meta name=\"date\" content=\""_s,
                         u"<meta name=\"DC.date\" scheme=\"W3CDTF\" content=\""_s,
                         u"<meta name=\"dc.date.modified\" content=\"(scheme="_s,
                         u"scheme=\""_s,
                         u"scheme="_s,
                         u"(scheme=ISO8601) "_s,
                         u"<meta name=\"description\" content=\""_s,
                         u"<meta name=\"Robots\" content=\""_s,
                         u"name=\"keywords\""_s,
                         u"<title>"_s,
                         u"</title>"_s,
                         u"<title lang=en>"_s,
                         u"<head>"_s,
                         u"</head>"_s,
                         u"</HEAD>"_s,
                         u"<!--"_s,
                         u"-->"_s,
                         u"<!---->"_s,
                         u"<"_s,
                         u">"_s,
                         u"\""_s,
                         u"'"_s,
                         u" "_s,
                         u"  "_s,
                         u"="_s,
                         u"("_s,
                         u")"_s,
                         u";"_s,
                         u"}"_s,
                         u"a[i]"_s,
                         u"a[i+2]"_s,
                         u"\\"_s,
                         u"&"_s,
                         u"?"_s,
                         u"."_s,
                         u"*"_s,
                         u":"_s,
                         // line breaks and tabs
                         u"\r"_s,
                         u"\n"_s,
                         u"\r\n"_s,
                         u"\t"_s,
                         // entities, good and bad
                         u"&#0;"_s,
                         u"&#xFFFFFFFF;"_s,
                         u"&#65;"_s,
                         u"&#255;"_s,
                         u"&#256;"_s,
                         u"&#-1;"_s,
                         u"&#;"_s,
                         u"&#"_s,
                         u"&#12.5;"_s,
                         u"&#1e308;"_s,
                         u"&#999999999999999999999999999999;"_s,
                         u"&amp;"_s,
                         u"&amp;amp;"_s,
                         u"&nbsp;"_s,
                         u"&NBSP;"_s,
                         u"&Uuml;"_s,
                         u"&quot;"_s,
                         // numbers and dates
                         u"123456789012345678901234567890"_s,
                         u"-0"_s,
                         u"1e400"_s,
                         u"NaN"_s,
                         u"2007-12-28T10:30:00+01:00"_s,
                         u"2007-12-28T10:30:00.123-05:00"_s,
                         u"2007-12-28T10:30Z"_s,
                         u"Fri, 28 Dec 2007 10:30:00 GMT"_s,
                         u"28 Dec 2007 10:30:00 +0100"_s,
                         u"20071228"_s,
                         u"99999999999999999999-99-99T99:99:99+99:99"_s,
                         u"0000-00-00"_s,
                         u"1990"_s,
                         u"9999-12-31T23:59:59Z"_s,
                         u"-2007-01-01"_s,
                         u"Thu, 31 Feb 2007 25:61:61 +9999"_s,
                         u"GMT"_s,
                         u"+0000"_s,
                         // URLs
                         u"http://"_s,
                         u"https://"_s,
                         u"HTTP://EX.COM/"_s,
                         u"//host/"_s,
                         u"../"_s,
                         u"./"_s,
                         u"/../"_s,
                         u"/./"_s,
                         u"#frag"_s,
                         u"?a=1&amp;sid=2"_s,
                         u"&sid="_s,
                         u"?sid=1"_s,
                         u"//"_s,
                         u"javascript:go();"_s,
                         u"mailto:x@y"_s,
                         u"file:///etc/passwd"_s,
                         u"http://user:pw@host:8080/a/b.htm?x=1#y"_s,
                         u":::"_s,
                         u"@"_s,
                         u"a.htm"_s,
                         u"index.html"_s,
                         u".pdf"_s,
                         u"doc.PDF"_s,
                         // text outside ASCII
                         u"\u00df"_s,
                         u"\u00e9"_s,
                         u"\u0130"_s,
                         u"\U0001F600"_s,
                         u"\uFFFF"_s,
                         u"\uFEFF"_s};
        // Lone surrogates and NUL cannot be written in a literal above.
        f << QString(QChar(0xD800)) << QString(QChar(0xDC00)) << QString(QChar(0)) << QString(QChar(0x7F));
        // The four code units appended here come last in the list; fragment() draws over the whole
        // list, so they are as likely as any literal.
        return f;
    }();
    return list;
}

/// Pages and texts from a seeded generator.
class Generator
{
public:
    // The same seed yields the same sequence of pages, headers and options, so a failing round can
    // be replayed by setting the seed variable.
    explicit Generator(quint32 seed)
        : m_random(seed)
    {
    }

    // Returns 0 to n-1; every caller keeps n above zero, either with a constant or with the size
    // of a text already checked to be non-empty.
    int below(int n) { return int(m_random.bounded(quint32(n))); }

    // For example, chance(15) is true for the 15 draws 0 to 14 out of 100.
    bool chance(int percent) { return below(100) < percent; }

    QString fragment()
    {
        // below(12) gives i from 0 to 11 and the loop runs i+1 times, so the word has 1 to 12
        // lowercase letters.
        if (chance(15)) {
            QString word;
            for (int i = below(12); i >= 0; --i)
                word += QChar(u'a' + below(26));
            return word;
        }
        return fragments().at(below(int(fragments().size())));
    }

    /// A run of one fragment, sometimes very long.
    QString run()
    {
        const QString piece = fragment();
        // A 30-character fragment repeated 4000 times gives 120000 characters, enough to stress
        // scans that copy or search repeatedly.
        static const int kLengths[] = {2, 10, 100, 1000, 4000};
        return piece.repeated(kLengths[below(5)]);
    }

    QString page()
    {
        // Half the pages start from seedPage(), so mutations damage realistic markup; the rest are
        // built from fragments alone.
        QString text;
        if (chance(50))
            text = seedPage();
        // Up to 79 pieces, each a run with a 3 percent chance.
        const int pieces = below(80);
        for (int i = 0; i < pieces; ++i)
            text += chance(3) ? run() : fragment();
        // below(8) gives 0 to 7 and the loop runs that many times, so some pages stay unmutated.
        for (int i = below(8); i > 0; --i)
            mutate(text);
        return text;
    }

    QString headers()
    {
        QString text = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n");
        static const QString kDates[] = {u"Fri, 28 Dec 2007 10:30:00 GMT"_s,
                                         u"Fri, 28 Dec 2007 10:30:00"_s,
                                         u"28 Dec 2007 10:30:00 +0530"_s,
                                         u"2007-12-28T10:30:00-08:00"_s,
                                         u"Sunday, 06-Nov-94 08:49:37 GMT"_s};
        // About 40 percent get a Last-Modified with a listed date, possibly followed by junk; 30
        // percent a Last-Modified of two random fragments with no space after the colon; the
        // remaining 30 percent none.
        if (chance(40))
            text +=
                u"Last-Modified: "_s + kDates[below(5)] + (chance(50) ? fragment() : QString()) + u"\r\n"_s;
        else if (chance(50))
            text += u"Last-Modified:"_s + fragment() + fragment() + u"\r\n"_s;
        // A trailing fragment has no line end, so the last header may be cut off or hold anything.
        if (chance(20))
            text += fragment();
        return text;
    }

    /// A short text cut from a page, for the single routines.
    QString slice(const QString& text)
    {
        // below(200) gives 0 to 199 and mid() clips at the end, so a slice may be shorter than
        // asked or empty.
        if (text.isEmpty() || chance(30))
            return fragment() + fragment() + fragment();
        const int from = below(int(text.size()));
        return text.mid(from, below(200));
    }

private:
    // Holds a base tag, a date meta in the "(scheme=...)" form, a link hidden in a comment and a
    // src assignment inside a script, so each parser branch has material to mutate.
    static QString seedPage()
    {
        return QStringLiteral(
            "<html><head><title>Seed &amp; page</title>"
            "<meta name=\"description\" content=\"A page\"><meta name=\"keywords\" content=\"a,b\">"
            "<meta name=\"robots\" content=\"index,follow\"><base href=\"http://ex.com/base/\">"
            "<meta name=\"DC.date\" content=\"(scheme=W3CDTF) 2007-12-28\"></head><body>"
            "<a href=\"a.htm\">a</a><a href='b.htm#x'>b</a><a href=c.htm>c</a><img src = \"d.png\">"
            "<!-- <a href=\"hidden.htm\"> --><script>img.src=\"e.gif\";</script></body></html>");
    }

    void mutate(QString& text)
    {
        // An empty text gets a fragment instead, since the edits below need a position inside the
        // text.
        if (text.isEmpty()) {
            text = fragment();
            return;
        }
        // at lies in 0 to size-1 and length in 0 to min(size-at, 64); with size 10 and at 7 the
        // cap is 3 and length is 0 to 3, so remove and mid never run past the end.
        const int at = below(int(text.size()));
        const int length = below(int(qMin<qsizetype>(text.size() - at, 64)) + 1);
        // Five edits, equally likely: insert a fragment, remove a span, duplicate a span in place,
        // cut the tail, or replace one character with a fragment.
        switch (below(5)) {
        case 0:
            text.insert(at, fragment());
            break;
        case 1:
            text.remove(at, length);
            break;
        case 2:
            text.insert(at, text.mid(at, length));
            break;
        case 3:
            text.truncate(at);
            break;
        default:
            text.replace(at, 1, fragment());
            break;
        }
    }

    QRandomGenerator m_random;
};

// A missing or non-numeric variable falls back to a fixed seed, so plain runs always produce the
// same pages.
quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("QUARRIMONDEL_ROBUSTNESS_SEED").toUInt(&ok);
    return ok ? seed : 20080615u;
}

int roundsFromEnvironment()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("QUARRIMONDEL_ROBUSTNESS_ROUNDS", &ok);
    // Zero, negative or unparsable values give the default of 300 rounds.
    return ok && rounds > 0 ? rounds : 300;
}

bool holdsLineBreakOrTab(const QString& text)
{
    // These three characters must never survive into a link, title, description or decoded text.
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(u'\t');
}

void checkScan(const QString& text)
{
    // Drives the scanner by hand, feeding each step's next position back as the start of the
    // following search, as the parser would.
    HtmlScan::LinkScanner scanner(text);
    qsizetype from = 0;
    qsizetype steps = 0;
    for (;;) {
        const HtmlScan::LinkStep step = scanner.findNextLink(from);
        if (step.atEnd)
            break;
        // A step that does not move forward would loop forever; the ASSERT returns from this
        // helper at once.
        ASSERT_GT(step.next, from) << "the scan did not advance";
        // The bound allows next to point one past the last character.
        ASSERT_LE(step.next, text.size() + 1);
        ASSERT_LE(step.link.size(), HtmlScan::kMaxLinkLength);
        ASSERT_FALSE(holdsLineBreakOrTab(step.link));
        from = step.next;
        // A second guard: each step advances at least one position, so the step count cannot
        // outgrow the text length by more than one.
        ASSERT_LE(++steps, text.size());
    }
}

void checkParse(Generator& gen, const QString& text)
{
    PageParser parser;
    ParseOptions options;
    // Random options per round: comment removal half the time, and in 5 percent a custom 404 text
    // that may be a single common character and so match most pages.
    options.removeHtmlComments = gen.chance(50);
    if (gen.chance(5))
        options.custom404 = gen.fragment();
    parser.setParseOptions(options);
    // The real URL varies, including empty, schemeless and a bare colon, while the requested URL
    // stays fixed, so base resolution meets bad input.
    static const QString kRealUrls[] = {kPageUrl,
                                        u"http://ex.com"_s,
                                        u"https://user:pw@ex.com:8443/a/b/?q=1#f"_s,
                                        QString(),
                                        u"ex.com/x"_s,
                                        u":"_s};
    const ParsedPage page = parser.parseText(kPageUrl, kRealUrls[gen.below(6)], gen.headers(), text);
    const int count = page.result;

    // A custom-404 outcome carries no links, so the link and size checks below do not apply.
    if (count == -1404) {
        EXPECT_EQ(page.errorText, QStringLiteral("Custom 404"));
        EXPECT_EQ(page.links.count(), 0);
        return;
    }
    // result counts the links, the first being the requested URL at item(1); items are numbered
    // from 1.
    ASSERT_GE(count, 1);
    ASSERT_EQ(count, page.links.count());
    EXPECT_EQ(page.links.item(1), kPageUrl);
    for (const QString& link : page.links.texts())
        ASSERT_FALSE(holdsLineBreakOrTab(link)) << link.toStdString();
    // pageSize is the size of the text as it arrived, also when comments were removed before
    // scanning.
    EXPECT_EQ(page.pageSize, text.size());
    EXPECT_LE(page.headBlock.size(), text.size());
    EXPECT_TRUE(std::isfinite(page.dateChanged));
    EXPECT_TRUE(std::isfinite(page.metaDateChanged));
    EXPECT_TRUE(std::isfinite(page.serverDateChanged));
    EXPECT_FALSE(holdsLineBreakOrTab(page.title));
    EXPECT_FALSE(holdsLineBreakOrTab(page.description));

    // Filter rules with a combined extension list, a main URL, random case sensitivity and one
    // random entry in each of the ban, parameter-drop and parameter-remove lists.
    LinkFilter::Rules rules;
    rules.extensions = LinkFilter::combinedList(LinkFilter::storedList(QStringLiteral("htm,html,php")),
                                                LinkFilter::storedList(QStringLiteral("pdf")));
    rules.UrlMain = QStringLiteral("http://ex.com/");
    rules.CaseSensitive = gen.chance(50);
    rules.SetBanUrls.add(gen.fragment(), true);
    rules.SetParamDrop.add(gen.fragment(), true);
    rules.SetParamRemove.add(gen.fragment(), true);
    for (const QString& link : page.links.texts()) {
        const auto kept = LinkFilter::apply(link, rules);
        // A dropped link is an acceptable outcome; only kept ones are checked, and here only for
        // CR and LF.
        if (kept) {
            EXPECT_FALSE(kept->contains(u'\r') || kept->contains(u'\n'));
        }
    }
}

void checkTextRoutines(Generator& gen, const QString& text)
{
    const QString piece = gen.slice(text);
    // The decoded text must hold no line breaks or tabs even when the raw piece does.
    const QString decoded = WebEscape::htmlDecode(piece);
    EXPECT_FALSE(holdsLineBreakOrTab(decoded)) << piece.toStdString();

    // The encoded piece, wrapped in an element, must read to the end as well-formed XML, including
    // lone surrogates, NUL and 0x7F.
    QXmlStreamReader xml(QStringLiteral("<a>") + WebEscape::htmlEncode(piece) + QStringLiteral("</a>"));
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << piece.toStdString();

    // These calls need only return; their results are unused, and the sanitizer builds catch
    // memory or undefined-behaviour errors inside them.
    WebEscape::urlEncode(piece);
    Strings::tagValue(text, QStringLiteral("title"));
    Strings::replaceAll(piece, QStringLiteral("  "), QStringLiteral(" "));
    Strings::replaceAll(piece, QStringLiteral("&"), QStringLiteral("&amp;"), TextCompare::AnyCase);
    // Removing comments can only shorten the text.
    EXPECT_LE(UrlRules::removeHtmlComments(text).size(), text.size());
    UrlRules::stripHtmlTags(piece);
}

void checkDates(Generator& gen, const QString& text)
{
    const QString piece = gen.chance(50) ? gen.slice(text) : gen.fragment() + gen.fragment();
    // Five readers get the same piece; each must return a finite serial, also for inputs such as
    // 1e400, NaN or an all-nines timestamp. 2008 is passed to parseDateScheme as its year
    // argument.
    const DateSerial dates[] = {DateText::parse(piece),
                                DateText::parseW3c(piece),
                                DateText::parseRfc1123(piece),
                                DateText::parseYmd(piece),
                                PageDates::parseDateScheme(piece, gen.fragment(), 2008)};
    for (const DateSerial date : dates) {
        ASSERT_TRUE(std::isfinite(date)) << piece.toStdString();
        // yearOf and localToUtc are run on every result, including a zero serial from a rejected
        // text.
        PageDates::yearOf(date);
        EXPECT_TRUE(std::isfinite(DateText::localToUtc(date)));
    }
}

void checkUrlRules(Generator& gen, const QString& text)
{
    // The URL is either the page URL with a slice appended or a slice alone; the link is an
    // independent slice.
    const QString url = gen.chance(50) ? kPageUrl + gen.slice(text) : gen.slice(text);
    const QString link = gen.slice(text);
    UrlRules::split(url);
    const QString resolved = UrlRules::resolve(url, link);
    // Whatever resolve() returns, stripFragment() must leave no '#'.
    EXPECT_FALSE(UrlRules::stripFragment(resolved).contains(u'#'));
    UrlRules::escapeChars(url);
    UrlRules::robotsFollowAllowed(link);
    UrlRules::robotsIndexAllowed(link);
    UrlRules::isInside(url, link, gen.chance(50));
    EXPECT_GE(UrlRules::countOccurrences(text, link), 0);

    TextList entries;
    for (int i = gen.below(4); i >= 0; --i)
        entries.add(gen.chance(20) ? QStringLiteral("(a*)*b") : gen.fragment() + gen.fragment(), true);
    for (qint16 mode = 0; mode <= 2; ++mode) {
        // PatternMatchMode is global state read by isAllowed, so each mode from 0 to 2 is tried in
        // turn.
        Settings::current().PatternMatchMode = mode;
        UrlRules::isAllowed(url, gen.chance(50), entries);
    }
    // Reset to 0 so later rounds and other tests start from the same mode.
    Settings::current().PatternMatchMode = 0;
    UrlRules::applyParamDrop(url, entries);
    UrlRules::applyParamRemove(url, entries);
}

} // namespace

TEST(ParserRobustness, GeneratedAndMutatedPages)
{
    const quint32 seed = seedFromEnvironment();
    const int rounds = roundsFromEnvironment();
    // The seed appears in every failure message, so the failing sequence can be replayed.
    SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
    Generator gen(seed);
    // Each check draws from the same generator, so its random choices depend on every earlier draw
    // in the run.
    for (int round = 0; round < rounds; ++round) {
        const QString page = gen.page();
        SCOPED_TRACE(round);
        checkScan(page);
        checkParse(gen, page);
        checkTextRoutines(gen, page);
        checkDates(gen, page);
        checkUrlRules(gen, page);
        // An ASSERT inside a helper only leaves that helper; this stops the test after the first
        // fatal failure instead of piling up more.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(ParserRobustness, LongRunsOfLinkPatternsStayBounded)
{
    // Every "src=" starts a value that runs to the one ">" at the end: without a limit each of them
    // would copy the rest of the tag.
    const QString pages[] = {
        QStringLiteral("<a ") + QStringLiteral("src=").repeated(20000) + u'>',
        QStringLiteral("<a ") + QStringLiteral("href=\"").repeated(20000) + u'>',
        QStringLiteral("<a ") + QStringLiteral("href='x ").repeated(20000) + u'>',
    };
    for (const QString& page : pages) {
        // A fresh parser per page, so no options or state carry over between the three cases.
        PageParser parser;
        const ParsedPage parsed = parser.parseText(kPageUrl, kPageUrl, QString(), page);
        EXPECT_GE(parsed.result, 1);
        // 20000 repeats can yield at most 20000 links plus the requested URL.
        EXPECT_LE(parsed.result, 20001);
        qsizetype total = 0;
        for (const QString& link : parsed.links.texts())
            total += link.size();
        // Each link is held to kMaxLinkLength, and the page URL length is added per link to allow
        // for resolution against the page; without the limit the total would grow with the square
        // of the run length.
        EXPECT_LE(total, qsizetype(20001) * (HtmlScan::kMaxLinkLength + kPageUrl.size()));
    }
}
