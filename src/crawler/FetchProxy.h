#pragma once
#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>

#include "crawler/FetchOptions.h"

namespace FetchProxy {

/// True when the host is on the bypass list (any case; "*" matches any run of characters, "<local>" a host
/// without a dot; an entry's scheme and port are ignored).
bool isBypassed(const QString& bypassList, const QString& host);

/// The proxy named by a proxy server text for a URL scheme; NoProxy when the text names none.
QNetworkProxy parse(const QString& proxyServer, const QString& scheme);

} // namespace FetchProxy

/// The proxy choice of one set of options: no proxy at all (not even from the environment) unless `ProxyOn`;
/// else the named proxy with the credentials, except for bypassed hosts.
class FetchProxyFactory final : public QNetworkProxyFactory
{
public:
    explicit FetchProxyFactory(const FetchOptions& options);
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    bool m_on;
    QString m_server;
    QString m_user;
    QString m_password;
    QString m_bypass;
};
