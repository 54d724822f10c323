#pragma once
#include <QString>

/// Certificates made for one test run with OpenSSL (no key is ever committed): a test authority and the
/// certificates it signs, each written as PEM files into a folder.
class TestCertificates
{
public:
    enum class Kind
    {
        Good,       ///< signed by the test authority, for 127.0.0.1 and localhost
        Expired,    ///< as Good, but its validity ended yesterday
        WrongHost,  ///< signed by the authority, for another host only
        SelfSigned, ///< for 127.0.0.1, signed by its own key
        Client,     ///< a client certificate (clientAuth) signed by the authority
    };

    /// Makes the authority; files go into `folder`.
    explicit TestCertificates(const QString& folder);
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    /// The authority's certificate (PEM): what a client trusts.
    QString authorityFile() const { return m_authorityFile; }

    /// Makes a certificate of that kind with a fresh key; the file names of certificate and key.
    struct Files
    {
        QString certificate;
        QString key;
    };

    Files make(Kind kind, const QString& name);

    /// The certificate and key of `files` as one PKCS#12 file under that passphrase; its file name.
    QString pkcs12(const Files& files, const QString& name, const QString& passphrase);

    /// "sha256//" and the Base64 of the SHA-256 of the certificate's public key (its DER form).
    static QString keyPin(const QString& certificateFile);

private:
    QString m_folder;
    QString m_authorityFile;
    void* m_authorityKey = nullptr;
    void* m_authority = nullptr;
};
