#pragma once
#include <QString>

class TextList;

/// The text rules on URLs and page markup that crawler, store, imports and generators share: split,
/// resolve, the project's three filter lists (ban list, ParamDrop, ParamRemove), robots directives,
/// comment and tag removal, the inside-the-main-URL test. All are pure functions of their arguments,
/// except that `isAllowed` without a mode reads the setting `PatternMatchMode`.

/// The seven parts of a URL. Scheme with its "://" ("http://" when the URL has none), user with its "@",
/// host, port digits, path with a trailing "/" and no leading one ("a/b/"), file, query with its "?"
/// (and anything after it, a fragment included).
struct UrlParts
{
    QString Scheme;
    QString User;
    QString Host;
    QString Port;
    QString Path;
    QString File;
    QString Query;
};

namespace UrlRules {

UrlParts split(const QString& url);

/// The link made absolute against the page URL `base`. A link with a ":" among its first 11 characters
/// is taken as absolute and returned as it is; "//host/path" takes the base's scheme. The base's user
/// part never reaches the result; "../" and "./" segments are resolved except after "/" or "#" links.
QString resolve(const QString& base, const QString& link);

/// The file part of `split`, without copying.
QStringView fileOf(QStringView url);

/// A page URL split once, to resolve the many links of the page against it as `resolve` does.
class LinkBase
{
public:
    explicit LinkBase(const QString& base);
    QString resolve(const QString& link) const;

private:
    QString m_scheme; // "http:"
    QString m_root;   // scheme, host and port
    QString m_folder; // the root, "/" and the path
    QString m_file;
    QString m_query;
};

/// The URL before its first "#".
QString stripFragment(const QString& url);

} // namespace UrlRules

/// Ban-list entry modes of the setting `PatternMatchMode`.
enum PatternMatchMode : int
{
    PatternMatchPlain = 0,
    PatternMatchWildcard = 1,
    PatternMatchRegExp = 2,
};

namespace UrlRules {

/// True when no entry of the ban list matches the URL (an empty list allows all). Mode 0: an entry
/// beginning "http://" or "https://" matches the start of the URL in any case; other entries match
/// anywhere, in any case unless `caseSensitive`. Mode 1: `matchWildcard`. Mode 2: the entry is a
/// regular expression found anywhere in the URL. Entries beginning "mailto:" or "ftp:" match URLs that
/// begin with them (any case). An invalid pattern, an empty entry or another mode matches nothing.
bool isAllowed(const QString& url, bool caseSensitive, const TextList& banList, int patternMatchMode);

/// As above, with the mode of the setting `PatternMatchMode`.
bool isAllowed(const QString& url, bool caseSensitive, const TextList& banList);

/// True when the wildcard entry matches: "*" stands for any text and a final "$" for the end of the URL;
/// everything else is literal except "{", "}" and "|", which keep their regular-expression meaning. An
/// entry beginning "/" is tested against the URL from its path on, others against the whole URL;
/// either way it may match anywhere.
bool matchWildcard(const QString& url, const QString& entry, bool caseSensitive);

/// Each ParamDrop entry deleted from the URL (any case); an entry ending in "^" only at the end of the URL;
/// the entry "^" alone deletes every "^". Then "//" in the path is merged to "/" (also for an empty list).
QString applyParamDrop(const QString& url, const TextList& paramDrop);

/// Each listed query parameter removed with its value (its first occurrence per entry); then doubled "&",
/// a final "&" and a lone "?" are tidied away (also for an empty list).
QString applyParamRemove(const QString& url, const TextList& paramRemove);

/// The query text (from its "?") without the first "name=value" of that name; a parameter written after
/// "&amp;" counts too.
QString removeOneParam(const QString& query, const QString& name);

/// Apostrophes, double quotes and blanks from the eighth character on written as "%27", "%22" and "%20";
/// URLs of 10 characters or fewer are returned as they are.
QString escapeChars(const QString& url);

/// False when the robots meta value holds "nofollow" or "none" as a comma-separated directive (any case).
bool robotsFollowAllowed(const QString& robots);

/// False when the robots meta value holds "noindex" or "none" as a comma-separated directive (any case).
bool robotsIndexAllowed(const QString& robots);

/// The text without its complete "<!-- ... -->" comments; an unclosed "<!--" stays with what follows it.
QString removeHtmlComments(const QString& text);

/// Every tag replaced by a blank, runs of blanks collapsed. A "<" without a later ">" takes the character
/// after it along.
QString stripHtmlTags(const QString& text);

/// How often `searched` occurs in the text, exact case, overlapping occurrences included.
qint32 countOccurrences(const QString& text, const QString& searched);

/// True when the URL begins with the main URL (any case unless `caseSensitive`); a shorter URL counts as
/// padded with "." to the main URL's length. An empty main URL contains every URL.
bool isInside(const QString& url, const QString& mainUrl, bool caseSensitive);

} // namespace UrlRules
