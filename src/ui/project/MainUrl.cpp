#include "ui/project/MainUrl.h"

#include "foundation/UrlRules.h"

namespace MainUrl {

QString normalize(const QString& text)
{
    QString url = text;
    if (!url.startsWith(QStringLiteral("http"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("http://"));
    if (url.endsWith(QLatin1Char('/')))
        return url;
    const UrlParts parts = UrlRules::split(url);
    if (!parts.File.contains(QLatin1Char('.')))
        return url + QLatin1Char('/');
    // The file name and the query go, leaving the folder with its final "/".
    url.chop(parts.File.size() + parts.Query.size());
    return url;
}

} // namespace MainUrl
