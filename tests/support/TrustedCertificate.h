#pragma once
#include <QSslCertificate>
#include <QSslConfiguration>

#include "foundation/CurlTrust.h"

/// Makes the self-signed certificate of a test server trusted for its lifetime, by Qt and by the fetches on
/// libcurl.
class TrustedCertificate
{
public:
    explicit TrustedCertificate(const QSslConfiguration& tls)
        : m_previous(QSslConfiguration::defaultConfiguration())
        , m_pem(tls.localCertificate().toPem())
    {
        CurlTrust::addAuthority(m_pem);
        QSslConfiguration trusting = m_previous;
        trusting.addCaCertificate(tls.localCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    ~TrustedCertificate()
    {
        CurlTrust::removeAuthority(m_pem);
        QSslConfiguration::setDefaultConfiguration(m_previous);
    }

    TrustedCertificate(const TrustedCertificate&) = delete;
    TrustedCertificate& operator=(const TrustedCertificate&) = delete;

private:
    QSslConfiguration m_previous;
    QByteArray m_pem;
};
