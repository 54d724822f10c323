#include "crawler/FetchProxy.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Runs of ";", "," and whitespace separate entries, and empty pieces are dropped, so "a;;b " gives
// two entries.
QStringList listEntries(const QString& list)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return list.split(separators, Qt::SkipEmptyParts);
}

QString withoutScheme(const QString& entry)
{
    const qsizetype schemeEnd = entry.indexOf(QLatin1String("://"));
    return schemeEnd >= 0 ? entry.mid(schemeEnd + 3) : entry;
}

/// Host and port of "host", "host:port" or "[v6]:port"; port -1 when none is written.
std::pair<QString, int> splitHostPort(const QString& text)
{
    const QString hostPart = text.section(QLatin1Char('/'), 0, 0);
    const qsizetype colon = hostPart.lastIndexOf(QLatin1Char(':'));
    const qsizetype bracket = hostPart.lastIndexOf(QLatin1Char(']'));
    // A colon belongs to an IPv6 address rather than a port when it comes before the last "]" or
    // when the text has several colons and no bracket: "[::1]" and "::1" have no port, while
    // "[::1]:8080" gives host "[::1]" and port 8080. A non-numeric port gives -1.
    if (colon < 0 || colon < bracket || (hostPart.count(QLatin1Char(':')) > 1 && bracket < 0))
        return {hostPart, -1};
    bool ok = false;
    const int port = hostPart.mid(colon + 1).toInt(&ok);
    return {hostPart.left(colon), ok ? port : -1};
}

bool wildcardMatches(const QString& pattern, const QString& text)
{
    QStringList pieces = pattern.split(QLatin1Char('*'));
    for (QString& piece : pieces)
        piece = QRegularExpression::escape(piece);
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pieces.join(QLatin1String(".*"))),
                                        QRegularExpression::CaseInsensitiveOption);
    return expression.match(text).hasMatch();
}

} // namespace

bool FetchProxy::isBypassed(const QString& bypassList, const QString& host)
{
    for (const QString& entry : listEntries(bypassList)) {
        if (entry.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0) {
            // A host with a colon, such as an IPv6 address, never counts as local.
            if (!host.contains(QLatin1Char('.')) && !host.contains(QLatin1Char(':')))
                return true;
            continue;
        }
        QString pattern = splitHostPort(withoutScheme(entry)).first;
        if (pattern.startsWith(QLatin1Char('[')) && pattern.endsWith(QLatin1Char(']')))
            pattern = pattern.mid(1, pattern.size() - 2);
        if (!pattern.isEmpty() && wildcardMatches(pattern, host))
            return true;
    }
    return false;
}

QNetworkProxy FetchProxy::parse(const QString& proxyServer, const QString& scheme)
{
    QString chosen;
    for (const QString& entry : listEntries(proxyServer)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        // A plain entry is kept only when it comes first, and the entry for this scheme replaces
        // it and ends the search. With "p:80;https=s:443", "https" gives "s:443" and "http" gives
        // "p:80".
        if (equals < 0) {
            if (chosen.isEmpty())
                chosen = entry;
        } else if (entry.left(equals).compare(scheme, Qt::CaseInsensitive) == 0) {
            chosen = entry.mid(equals + 1);
            break;
        }
    }
    auto [host, port] = splitHostPort(withoutScheme(chosen));
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // A missing port, or one outside 1 to 65535, becomes 80.
    return QNetworkProxy(
        QNetworkProxy::HttpProxy, host, static_cast<quint16>(port > 0 && port < 65536 ? port : 80));
}
