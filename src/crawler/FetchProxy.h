#pragma once
#include <QNetworkProxy>
#include <QString>

namespace FetchProxy {

/// True when the host is on the bypass list (any case; "*" matches any run of characters, "<local>" a host
/// without a dot; an entry's scheme and port are ignored).
bool isBypassed(const QString& bypassList, const QString& host);

/// The proxy named by a proxy server text for a URL scheme; NoProxy when the text names none.
QNetworkProxy parse(const QString& proxyServer, const QString& scheme);

} // namespace FetchProxy
