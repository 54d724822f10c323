#include "foundation/UrlRules.h"

#include <algorithm>

#include <QHash>
#include <QRegularExpression>

#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/TextList.h"
#include "foundation/WebEscape.h"

namespace {

// Cap on each case mode's cache. When the cap is reached the whole cache is emptied, not pruned,
// and later patterns are compiled from scratch.
constexpr qsizetype kCachedPatterns = 2000;

/// The compiled form of a pattern, made once per pattern and case mode.
const QRegularExpression& compiledPattern(const QString& pattern, bool caseSensitive)
{
    // One cache per thread and per case mode (index 1 is case-sensitive), so no locking is needed
    // and a pattern is never reused under the other mode. The returned reference points into the
    // hash and holds only until the next insert or clear on this thread; `patternFinds` uses it at
    // once.
    thread_local QHash<QString, QRegularExpression> cache[2];
    QHash<QString, QRegularExpression>& compiled = cache[caseSensitive ? 1 : 0];
    auto found = compiled.constFind(pattern);
    if (found == compiled.constEnd()) {
        if (compiled.size() >= kCachedPatterns)
            compiled.clear();
        QRegularExpression expression(pattern,
                                      caseSensitive ? QRegularExpression::NoPatternOption
                                                    : QRegularExpression::CaseInsensitiveOption);
        // Compiles now, so the first match does not pay for it. Invalid patterns are cached as
        // well and are found invalid by the caller.
        expression.optimize();
        found = compiled.insert(pattern, expression);
    }
    return *found;
}

/// True when the pattern finds a match anywhere in the text; an invalid pattern finds nothing. Ban patterns
/// come from users and robots files: one that backtracks without end runs into PCRE2's match limit within
/// milliseconds and then finds nothing too.
bool patternFinds(const QString& pattern, const QString& text, bool caseSensitive)
{
    const QRegularExpression& expression = compiledPattern(pattern, caseSensitive);
    return expression.isValid() && expression.match(text).hasMatch();
}

Qt::CaseSensitivity sensitivity(bool caseSensitive)
{
    return caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

bool entryMatches(const QString& url, const QString& entry, bool caseSensitive, int mode)
{
    // Modes outside 0 to 2 and empty entries match nothing, so they never ban a URL.
    if (entry.isEmpty() || mode < PatternMatchPlain || mode > PatternMatchRegExp)
        return false;
    // In every mode and under either case rule, "mailto:" and "ftp:" entries are prefix tests,
    // decided before the mode is looked at.
    if (entry.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
        || entry.startsWith(QLatin1String("ftp:"), Qt::CaseInsensitive))
        return url.startsWith(entry, Qt::CaseInsensitive);
    switch (mode) {
    case PatternMatchPlain:
        // "http://..." and "https://..." entries name the start of URLs, whatever the project's case rule.
        if (entry.startsWith(QLatin1String("http"), Qt::CaseInsensitive) && entry.size() >= 7
            && entry.at(6) == QLatin1Char('/'))
            return url.startsWith(entry, Qt::CaseInsensitive);
        return url.contains(entry, sensitivity(caseSensitive));
    case PatternMatchWildcard:
        return UrlRules::matchWildcard(url, entry, caseSensitive);
    case PatternMatchRegExp:
        return patternFinds(entry, url, caseSensitive);
    default:
        return false;
    }
}

/// Replaces "/../" with the segment before it, and removes "/./" and a final "/.".
QString removeDotSegments(QString result)
{
    // Every dot segment begins "/.".
    const auto dotSegment = [](QChar a, QChar b) { return a == u'/' && b == u'.'; };
    // Without any "/." pair there is no dot segment, so the URL is returned unchanged and the
    // searches below are skipped.
    if (std::adjacent_find(result.cbegin(), result.cend(), dotSegment) == result.cend())
        return result;
    // Index of the last slash of "://", or -1. A "../" whose parent slash lies at or before it
    // would climb above the host.
    const qsizetype schemeSlashes = result.indexOf(QLatin1String("://"));
    const qsizetype lastSchemeSlash = schemeSlashes >= 0 ? schemeSlashes + 2 : -1;
    // Each pass handles the first "/../" and then searches anew, so "a/b/../../c" unwinds one
    // level per pass.
    for (qsizetype up = result.indexOf(QLatin1String("/../")); up >= 0;
         up = result.indexOf(QLatin1String("/../"))) {
        const qsizetype segmentStart = up > 0 ? result.lastIndexOf(QLatin1Char('/'), up - 1) : -1;
        if (segmentStart < 0 || segmentStart <= lastSchemeSlash)
            result.replace(up, 4, QStringLiteral("/")); // nothing above the host
        else
            result = result.left(segmentStart + 1) + result.mid(up + 4);
    }
    // Repeated because one sweep over "/././" still leaves a "/./".
    while (result.contains(QLatin1String("/./")))
        result.replace(QLatin1String("/./"), QLatin1String("/"));
    if (result.endsWith(QLatin1String("/.")))
        result.chop(1);
    return result;
}

} // namespace

namespace {

/// The parts of a URL as views on it (see `UrlParts`), with the scheme apart: "http://" is supplied by
/// `split` when the URL has none.
struct UrlPartViews
{
    QStringView Scheme; // empty when the URL has none
    QStringView User;
    QStringView Host;
    QStringView Port;
    QStringView Path;
    QStringView File;
    QStringView Query;
};

/// The text after 0-based position `at`, or empty when `at` is the last character or beyond.
QStringView after(QStringView text, qsizetype at)
{
    return at + 1 < text.size() ? text.mid(at + 1) : QStringView();
}

/// `indexOf` and `lastIndexOf` for the short texts of URLs, without a general search's set-up per call.
qsizetype firstOf(QStringView text, char16_t c)
{
    const auto found = std::find(text.cbegin(), text.cend(), QChar(c));
    return found == text.cend() ? -1 : qsizetype(found - text.cbegin());
}

qsizetype lastOf(QStringView text, char16_t c)
{
    for (qsizetype at = text.size() - 1; at >= 0; --at) {
        if (text[at] == c)
            return at;
    }
    return -1;
}

UrlPartViews splitViews(QStringView url)
{
    UrlPartViews parts;
    QStringView rest = url;
    // A colon among the first six characters marks a scheme ("https:" has it at 5). That colon and
    // the next two characters, taken to be "//", go into the scheme. A colon further in is left
    // for the port test below.
    const qsizetype colon = firstOf(url, u':');
    if (colon >= 0 && colon < 6) {
        parts.Scheme = url.left(colon + 3);
        rest = url.size() > colon + 3 ? url.mid(colon + 3) : QStringView();
    }

    // Recomputed after each cut of `rest`. With no slash it returns the length, so the host or
    // port runs to the end.
    auto firstSlash = [&rest] {
        const qsizetype slash = firstOf(rest, u'/');
        return slash >= 0 ? slash : rest.size();
    };
    const qsizetype at = firstOf(rest, u'@');
    // An "@" counts only before the first slash, so one in the path or query stays there. The user
    // part keeps its "@".
    if (at >= 0 && at < firstSlash()) {
        parts.User = rest.left(at + 1);
        rest = rest.mid(at + 1);
    }

    const qsizetype slash = firstSlash();
    const qsizetype portColon = firstOf(rest, u':');
    // A colon before the first slash separates host from port. The port ends at the next slash,
    // and `after` drops that slash so the path has no leading one.
    if (portColon >= 0 && portColon < slash) {
        parts.Host = rest.left(portColon);
        rest = rest.mid(portColon + 1);
        const qsizetype portEnd = firstSlash();
        parts.Port = rest.left(portEnd);
        rest = after(rest, portEnd);
    } else {
        parts.Host = rest.left(slash);
        rest = after(rest, slash);
    }

    // The query is cut off first, so slashes inside it do not move the split between path and
    // file.
    const qsizetype question = firstOf(rest, u'?');
    if (question >= 0) {
        parts.Query = rest.mid(question);
        rest.truncate(question);
    }
    const qsizetype lastSlash = lastOf(rest, u'/');
    if (lastSlash >= 0) {
        parts.Path = rest.left(lastSlash + 1);
        parts.File = rest.mid(lastSlash + 1);
    } else {
        parts.File = rest;
    }
    return parts;
}

QString joined(const QString& head, QStringView tail)
{
    QString text;
    // Reserving the final size makes the join a single allocation.
    text.reserve(head.size() + tail.size());
    text.append(head);
    text.append(tail);
    return text;
}

} // namespace

UrlParts UrlRules::split(const QString& url)
{
    const UrlPartViews views = splitViews(url);
    return UrlParts{views.Scheme.isNull() ? QStringLiteral("http://") : views.Scheme.toString(),
                    views.User.toString(),
                    views.Host.toString(),
                    views.Port.toString(),
                    views.Path.toString(),
                    views.File.toString(),
                    views.Query.toString()};
}

QStringView UrlRules::fileOf(QStringView url)
{
    // The view points into the caller's `url` and is valid only as long as that text lives.
    return splitViews(url).File;
}

UrlRules::LinkBase::LinkBase(const QString& base)
{
    const UrlParts parts = UrlRules::split(base);
    // The scheme up to and including its colon, such as "https:". With the default scheme this is
    // "http:".
    m_scheme = parts.Scheme.left(parts.Scheme.indexOf(QLatin1Char(':')) + 1);
    m_root = parts.Scheme + parts.Host + (parts.Port.isEmpty() ? QString() : QLatin1Char(':') + parts.Port);
    m_folder = m_root + QLatin1Char('/') + parts.Path;
    m_file = parts.File;
    m_query = parts.Query;
}

QString UrlRules::LinkBase::resolve(const QString& link) const
{
    // A network-path link keeps only the base's scheme: "//cdn.example/x" is another host.
    if (link.startsWith(QLatin1String("//")))
        return m_scheme + link;
    // A colon among the first 11 characters means the link has its own scheme ("javascript:" has
    // it at 10), and it is returned untouched.
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon >= 0 && colon < 11)
        return link;

    QStringView relative = link;
    // Only leading "./" is removed here; inner ones are left to `removeDotSegments` in the
    // branches that call it.
    while (relative.startsWith(QLatin1String("./")))
        relative = relative.mid(2);

    // A fragment-only link keeps the base's file and query, and its dot segments are not resolved.
    if (relative.startsWith(QLatin1Char('#')))
        return m_folder + m_file + m_query + relative.toString();
    // A root-relative link replaces the whole path, and its "../" segments stay as written.
    if (relative.startsWith(QLatin1Char('/')))
        return joined(m_root, relative);
    // A query-only link replaces the base's query and keeps the base's file.
    if (relative.startsWith(QLatin1Char('?')))
        return removeDotSegments(m_folder + m_file + relative.toString());
    return removeDotSegments(joined(m_folder, relative));
}

QString UrlRules::resolve(const QString& base, const QString& link)
{
    // Splits the base anew on every call. To resolve many links of one page, build one `LinkBase`
    // and reuse it.
    return LinkBase(base).resolve(link);
}

QString UrlRules::stripFragment(const QString& url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash >= 0 ? url.left(hash) : url;
}

bool UrlRules::isAllowed(const QString& url,
                         bool caseSensitive,
                         const TextList& banList,
                         int patternMatchMode)
{
    // Stops at the first entry that matches; every entry is tested in the same mode.
    for (const QString& entry : banList.texts()) {
        if (entryMatches(url, entry, caseSensitive, patternMatchMode))
            return false;
    }
    return true;
}

bool UrlRules::isAllowed(const QString& url, bool caseSensitive, const TextList& banList)
{
    // Reads the current settings on every call.
    return UrlRules::isAllowed(url, caseSensitive, banList, Settings::current().PatternMatchMode);
}

bool UrlRules::matchWildcard(const QString& url, const QString& entry, bool caseSensitive)
{
    // Backslashes are doubled first, so the backslashes added for the special characters below are
    // not doubled again.
    QString pattern = Strings::replaceAll(entry, QStringLiteral("\\"), QStringLiteral("\\\\"));
    // One pass per special character. "*" is kept out of this set so that the next step can turn
    // it into ".*".
    for (const QChar special : QStringLiteral("[]()^.?+$<>%&#:"))
        pattern = Strings::replaceAll(pattern, QString(special), QLatin1Char('\\') + special);
    pattern.replace(QLatin1Char('*'), QLatin1String(".*"));
    if (pattern.endsWith(QLatin1String("\\$"))) {
        pattern.chop(2);
        pattern += QLatin1Char('$');
    } else {
        pattern += QLatin1String(".*");
    }

    QString tested = url;
    if (pattern.startsWith(QLatin1Char('/'))) {
        const qsizetype pathStart = url.indexOf(QLatin1Char('/'), 8);
        if (pathStart >= 0)
            tested = url.mid(pathStart);
    }
    return patternFinds(pattern, tested, caseSensitive);
}

QString UrlRules::applyParamDrop(const QString& url, const TextList& paramDrop)
{
    QString result = url;
    for (const QString& entry : paramDrop.texts()) {
        if (entry.isEmpty())
            continue;
        // The lone "^" entry removes that literal character everywhere.
        if (entry == QLatin1String("^")) {
            result.remove(QLatin1Char('^'));
        } else if (entry.endsWith(QLatin1Char('^'))) {
            const QString ending = entry.chopped(1);
            if (result.endsWith(ending, Qt::CaseInsensitive))
                result.chop(ending.size());
        } else {
            // Removes every occurrence, wherever it is.
            result.remove(entry, Qt::CaseInsensitive);
        }
    }
    // Merge "//" in the path; the scheme's slashes (before position 8) and the query stay untouched.
    for (;;) {
        // Searching from 7 passes the scheme's slashes. Each pass drops one slash and finds the
        // query start again, because the removal moves it, so "a///b" takes two passes.
        const qsizetype doubled = result.indexOf(QStringView(u"//"), 7);
        const qsizetype query = result.indexOf(QLatin1Char('?'));
        if (doubled < 0 || (query >= 0 && doubled >= query))
            break;
        result.remove(doubled, 1);
    }
    return result;
}

QString UrlRules::applyParamRemove(const QString& url, const TextList& paramRemove)
{
    // Without a query there is nothing to remove.
    const qsizetype question = url.indexOf(QLatin1Char('?'));
    if (question < 0)
        return url;
    const QString head = url.left(question);
    // The tail keeps its "?", which `removeOneParam` expects at position 0.
    QString tail = url.mid(question);
    for (const QString& name : paramRemove.texts())
        tail = UrlRules::removeOneParam(tail, name);
    // Removals can leave "&&" between neighbours. The loop repeats because one sweep over "&&&"
    // still leaves "&&".
    while (tail.contains(QLatin1String("&&")))
        tail.replace(QLatin1String("&&"), QLatin1String("&"));
    if (tail.endsWith(QLatin1Char('&')))
        tail.chop(1);
    // When every parameter was removed, only "?" is left, and the URL drops it too.
    return tail == QLatin1String("?") ? head : head + tail;
}

QString UrlRules::removeOneParam(const QString& query, const QString& name)
{
    // Quick exit when the name appears nowhere, in any case.
    if (name.isEmpty() || !query.contains(name, Qt::CaseInsensitive))
        return query;
    const QString assignment = name + QLatin1Char('=');
    // Searches after "?", then after "&", then after "&amp;", each in any case. Only the first hit
    // of the first search that finds one is removed, and `start` is the position of its separator.
    qsizetype start = query.indexOf(QLatin1Char('?') + assignment, 0, Qt::CaseInsensitive);
    if (start < 0)
        start = query.indexOf(QLatin1Char('&') + assignment, 0, Qt::CaseInsensitive);
    if (start < 0)
        start = query.indexOf(QLatin1String("&amp;") + assignment, 0, Qt::CaseInsensitive);
    if (start < 0)
        return query;

    // `next` is the following "&", either a plain one or the start of "&amp;". For "?a=1&amp;b=2"
    // without "a": start is 0 and next is 4, so the result is "?" + "&amp;b=2", which is tidied
    // below to "?b=2". Without "b": start is 4 and there is no later "&", so the result is "?a=1".
    const qsizetype next = query.indexOf(QLatin1Char('&'), start + 1);
    QString result = start == 0 ? QStringLiteral("?") : query.left(start);
    // A value that runs to the very last character (a final "&") takes it along.
    if (next >= 0 && next < query.size() - 1)
        result += query.mid(next);
    // Removing the first parameter leaves the next one's separator right after "?". Both spellings
    // of that separator are dropped.
    if (result.startsWith(QLatin1String("?&amp;")))
        result = QLatin1Char('?') + result.mid(6);
    if (result.startsWith(QLatin1String("?&")))
        result = QLatin1Char('?') + result.mid(2);
    return result;
}

QString UrlRules::escapeChars(const QString& url)
{
    if (url.size() <= 10)
        return url;
    QString result = url.left(7);
    for (qsizetype i = 7; i < url.size(); ++i) {
        const QChar c = url.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char(' '))
            result += QLatin1Char('%') + WebEscape::hexByte(c.unicode());
        else
            result += c;
    }
    return result;
}

namespace {

/// The value as ",a,b," without blanks, "all" and "none" spelled out.
QString robotsDirectives(const QString& robots)
{
    // The outer commas let each directive be matched as ",NAME," even when it comes first or last.
    // "noindex, follow" gives ",noindex,follow,".
    QString directives = QLatin1Char(',') + robots + QLatin1Char(',');
    directives.remove(QLatin1Char(' '));
    // "all" and "none" are expanded here, so the two tests only need to look for NOFOLLOW and
    // NOINDEX.
    directives.replace(QLatin1String(",ALL,"), QLatin1String(",INDEX,FOLLOW,"), Qt::CaseInsensitive);
    directives.replace(QLatin1String(",NONE,"), QLatin1String(",NOINDEX,NOFOLLOW,"), Qt::CaseInsensitive);
    return directives;
}

} // namespace

bool UrlRules::robotsFollowAllowed(const QString& robots)
{
    // An empty or blank value sets no directive, so following is allowed.
    return robots.trimmed().isEmpty()
           || !robotsDirectives(robots).contains(QLatin1String(",NOFOLLOW,"), Qt::CaseInsensitive);
}

bool UrlRules::robotsIndexAllowed(const QString& robots)
{
    return robots.trimmed().isEmpty()
           || !robotsDirectives(robots).contains(QLatin1String(",NOINDEX,"), Qt::CaseInsensitive);
}

QString UrlRules::removeHtmlComments(const QString& text)
{
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = result.indexOf(QLatin1String("<!--"), from);
        if (open < 0)
            break;
        // The search starts at the opening itself, so "<!-->" counts as a whole comment.
        const qsizetype close = result.indexOf(QLatin1String("-->"), open);
        if (close < 0)
            break;
        // Example: in "<!-<!--a-->-b-->", "<!--a-->" is removed at 3, the join reads "<!--b-->"
        // from 0, and that comment goes on the next pass.
        result.remove(open, close + 3 - open);
        // The join may form a new "<!--" that starts up to three characters earlier.
        from = qMax<qsizetype>(0, open - 3);
    }
    return result;
}

QString UrlRules::stripHtmlTags(const QString& text)
{
    QString stripped;
    stripped.reserve(text.size());
    qsizetype pos = 0;
    for (qsizetype open = text.indexOf(QLatin1Char('<')); open >= 0;
         open = text.indexOf(QLatin1Char('<'), pos)) {
        // Text between tags is copied and each tag becomes one blank: "a<b>c" gives "a c".
        stripped += QStringView(text).mid(pos, open - pos);
        stripped += QLatin1Char(' ');
        qsizetype close = text.indexOf(QLatin1Char('>'), open);
        // With no ">" after it, the "<" and the character after it are both skipped.
        if (close < 0)
            close = open + 1;
        // A tag that closes on the last character, or a lone "<" among the last two, ends the
        // text; nothing after it is kept.
        if (close >= text.size() - 1) {
            pos = text.size();
            break;
        }
        pos = close + 1;
    }
    stripped += QStringView(text).mid(pos);
    // Blanks are collapsed but not trimmed, so text that starts with a tag keeps a leading blank.
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return stripped.replace(blanks, QStringLiteral(" "));
}

qint32 UrlRules::countOccurrences(const QString& text, const QString& searched)
{
    // An empty search text counts as zero, not as one hit at every position.
    if (searched.isEmpty())
        return 0;
    qint32 count = 0;
    // Restarting one character past each hit counts overlaps: "aa" occurs twice in "aaa".
    for (qsizetype at = text.indexOf(searched); at >= 0; at = text.indexOf(searched, at + 1))
        ++count;
    return count;
}

bool UrlRules::isInside(const QString& url, const QString& mainUrl, bool caseSensitive)
{
    const qsizetype length = mainUrl.size();
    // A URL at least as long as the main URL gets a prefix test. An empty main URL passes this
    // test for every URL.
    if (url.size() >= length) {
        const QStringView start = QStringView(url).left(length);
        return start == mainUrl || (!caseSensitive && start.compare(mainUrl, Qt::CaseInsensitive) == 0);
    }
    QString padded = url.left(length);
    if (padded.size() < length)
        padded += QString(length - padded.size(), QLatin1Char('.'));
    return padded.compare(mainUrl, sensitivity(caseSensitive)) == 0;
}
