#pragma once
#include <QString>

/// Whether a URL found on a page (a search engine's result) belongs to one of the project's URL
/// prefixes. Scheme, host and port must be the same exactly, default ports counted as written; a URL with
/// a user part or an authority that is not a valid host and port never belongs.
namespace UrlScope {

/// True when `url` has the scheme, host and port of `prefix` and its path (with its query) begins with
/// the prefix's path; the paths compare without regard to letter case unless `caseSensitive`. A prefix or
/// URL without path counts as the root "/".
bool isUnder(const QString& url, const QString& prefix, bool caseSensitive);

/// "scheme://host" followed by ":port" unless the port is the scheme's default; host and scheme in
/// lower case. Empty when the URL is not an http or https address with a valid host and port.
QString origin(const QString& url);

} // namespace UrlScope
