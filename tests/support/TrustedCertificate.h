#pragma once
#include <QSslConfiguration>

/// Makes the self-signed certificate of a test server trusted for its lifetime.
class TrustedCertificate
{
public:
    explicit TrustedCertificate(const QSslConfiguration& tls)
        : m_previous(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_previous;
        trusting.addCaCertificate(tls.localCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_previous); }

    TrustedCertificate(const TrustedCertificate&) = delete;
    TrustedCertificate& operator=(const TrustedCertificate&) = delete;

private:
    QSslConfiguration m_previous;
};
