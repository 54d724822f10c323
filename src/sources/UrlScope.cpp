#include "sources/UrlScope.h"

#include <QUrl>

namespace {

/// A URL cut into its origin (normalised) and the rest after the authority.
struct SplitUrl
{
    QString origin;
    QString rest;
};

SplitUrl splitUrl(const QString& url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return {};
    qsizetype authorityEnd = schemeEnd + 3;
    while (authorityEnd < url.size() && url[authorityEnd] != QLatin1Char('/')
           && url[authorityEnd] != QLatin1Char('?') && url[authorityEnd] != QLatin1Char('#'))
        ++authorityEnd;
    // The authority alone goes through the strict parser: a port that is no number, or out of range,
    // makes it invalid instead of becoming part of a host.
    const QUrl parsed(url.left(authorityEnd), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = parsed.port(defaultPort);
    QString origin = scheme + QLatin1String("://") + parsed.host(QUrl::FullyEncoded).toLower();
    if (port != defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    QString rest = url.mid(authorityEnd);
    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    return {origin, rest};
}

} // namespace

bool UrlScope::isUnder(const QString& url, const QString& prefix, bool caseSensitive)
{
    const SplitUrl candidate = splitUrl(url);
    const SplitUrl scope = splitUrl(prefix);
    if (candidate.origin.isEmpty() || candidate.origin != scope.origin)
        return false;
    return candidate.rest.startsWith(scope.rest, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QString UrlScope::origin(const QString& url)
{
    return splitUrl(url).origin;
}
