/*
 * Makes P-256 keys and X.509 v3 certificates with OpenSSL. The constructor creates a self-signed
 * authority and writes its PEM. make() issues certificates of a chosen kind, signed by the
 * authority's key unless the kind is self-signed. pkcs12() bundles a pair read back from its
 * files, and keyPin() derives a public-key pin. The authority's key and certificate are held as
 * untyped pointers until the destructor frees them.
 */
#include "support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>

namespace {

// Writes the certificate if one is given, otherwise the private key unencrypted; true only if both
// the write and the close succeeded.
bool writePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    const int written = cert ? PEM_write_X509(file, cert)
                             : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    return std::fclose(file) == 0 && written == 1;
}

// Builds the extension from OpenSSL's text form, with the issuer known so that values such as
// "hash" can refer to it. X509_add_ext stores a copy, so the built extension is freed.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* made = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(cert, made, -1);
    X509_EXTENSION_free(made);
}

// Validity is given in seconds relative to now: -86400 and 7 * 86400 mean from a day ago to a week
// ahead. Version value 2 is X.509 v3. The issuer name and the signature are left to the caller.
X509* newCertificate(EVP_PKEY* key, const char* commonName, long serial, long fromSeconds, long toSeconds)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), toSeconds);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert),
                               "CN",
                               MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName),
                               -1,
                               -1,
                               0);
    return cert;
}

} // namespace

TestCertificates::TestCertificates(const QString& folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    EVP_PKEY* key = EVP_EC_gen("P-256");
    // Valid from a day ago to a week ahead, and named as its own issuer.
    X509* authority = newCertificate(key, "Quarrimondel Test Authority", 1, -86400, 7 * 86400);
    X509_set_issuer_name(authority, X509_get_subject_name(authority));
    addExtension(authority, authority, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(authority, authority, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(authority, authority, NID_subject_key_identifier, "hash");
    X509_sign(authority, key, EVP_sha256());
    m_authorityFile = QDir(folder).filePath(QStringLiteral("authority.pem"));
    writePem(m_authorityFile, authority, nullptr);
    m_authorityKey = key;
    m_authority = authority;
}

TestCertificates::~TestCertificates()
{
    X509_free(static_cast<X509*>(m_authority));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_authorityKey));
}

TestCertificates::Files TestCertificates::make(Kind kind, const QString& name)
{
    // Serials count up from 101 across every object in the process, so certificates from one
    // authority differ in serial.
    static long serial = 100;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    const bool expired = kind == Kind::Expired;
    // Expired runs from three days ago to one day ago; every other kind from an hour ago to a week
    // ahead.
    X509* cert = newCertificate(key,
                                kind == Kind::WrongHost ? "other.example" : "127.0.0.1",
                                ++serial,
                                expired ? -3 * 86400 : -3600,
                                expired ? -86400 : 7 * 86400);
    const bool selfSigned = kind == Kind::SelfSigned;
    // A self-signed certificate is its own issuer and is signed with its fresh key; every other
    // kind takes the authority's name and key.
    X509* issuer = selfSigned ? cert : static_cast<X509*>(m_authority);
    X509_set_issuer_name(cert, X509_get_subject_name(issuer));
    switch (kind) {
    case Kind::WrongHost:
        addExtension(cert, issuer, NID_subject_alt_name, "DNS:other.example");
        break;
    case Kind::Client:
        addExtension(cert, issuer, NID_ext_key_usage, "clientAuth");
        break;
    default:
        addExtension(cert, issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, issuer, NID_ext_key_usage, "serverAuth");
        break;
    }
    addExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
    X509_sign(cert, selfSigned ? key : static_cast<EVP_PKEY*>(m_authorityKey), EVP_sha256());

    Files files{QDir(m_folder).filePath(name + QStringLiteral(".pem")),
                QDir(m_folder).filePath(name + QStringLiteral(".key"))};
    writePem(files.certificate, cert, nullptr);
    writePem(files.key, nullptr, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return files;
}

// An unreadable file, or a file with no readable certificate, gives the empty text.
QString TestCertificates::keyPin(const QString& certificateFile)
{
    FILE* file = std::fopen(QFile::encodeName(certificateFile).constData(), "r");
    if (!file)
        return QString();
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!cert)
        return QString();
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(der, size_t(size), reinterpret_cast<unsigned char*>(digest.data()));
    OPENSSL_free(der);
    X509_free(cert);
    return QStringLiteral("sha256//") + QString::fromLatin1(digest.toBase64());
}

// An empty result means a file did not load, or the bundle could not be made or written.
QString TestCertificates::pkcs12(const Files& files, const QString& name, const QString& passphrase)
{
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".p12"));
    FILE* in = std::fopen(QFile::encodeName(files.certificate).constData(), "r");
    X509* cert = in ? PEM_read_X509(in, nullptr, nullptr, nullptr) : nullptr;
    if (in)
        std::fclose(in);
    in = std::fopen(QFile::encodeName(files.key).constData(), "r");
    EVP_PKEY* key = in ? PEM_read_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
    if (in)
        std::fclose(in);
    const QByteArray secret = passphrase.toUtf8();
    // "client" is the bundle's friendly name; the zeros leave algorithms, iteration counts and key
    // type to OpenSSL's defaults.
    PKCS12* bundle = cert && key
                         ? PKCS12_create(secret.constData(), "client", key, cert, nullptr, 0, 0, 0, 0, 0)
                         : nullptr;
    FILE* out = bundle ? std::fopen(QFile::encodeName(path).constData(), "wb") : nullptr;
    const bool written = out && i2d_PKCS12_fp(out, bundle) == 1;
    if (out)
        std::fclose(out);
    PKCS12_free(bundle);
    EVP_PKEY_free(key);
    X509_free(cert);
    return written ? path : QString();
}
