/*
 * Finds client certificates among a folder's files, then opens a chosen one with its passphrase,
 * using OpenSSL on bytes read through Qt. inFolder handles PKCS#12 files one by one, but gathers
 * all PEM-style files first, so a certificate in one file can be paired with an unencrypted key in
 * any other. Keys under a passphrase cannot be compared, so their certificates are paired by file
 * and marked keyProtected. open parses again with the passphrase and makes the checks listing
 * could not make: the key opens, matches the certificate, and the certificate allows client
 * authentication.
 */
#include "publish/ClientCertificates.h"

#include <memory>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Files above 1 MiB give no bytes, just like a file that cannot be opened.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// Deleters for the unique_ptr aliases below, so that OpenSSL objects are released by their own
// free functions on every return path.
struct X509Free
{
    void operator()(X509* cert) const { X509_free(cert); }
};

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};

using CertPtr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return QByteArray();
    return file.readAll();
}

// The memory BIO reads the array's buffer without copying it; each caller declares the bytes
// before the BIO, so the buffer outlives it.
BioPtr memoryBio(const QByteArray& bytes)
{
    return BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

// Only the suffix, lowercased, decides the format, so ".PFX" counts too.
bool isPkcs12(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("p12") || suffix == QStringLiteral("pfx");
}

bool forClients(X509* cert)
{
    // Only a certificate that names its purposes and names client authentication among them.
    return (X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) != 0
           && (X509_get_extended_key_usage(cert) & XKU_SSL_CLIENT) != 0;
}

// Uses the first common name converted to UTF-8. When there is none, or the conversion fails, it
// falls back to the one-line form of the whole name, limited by the 256-byte buffer.
QString nameEntry(X509_NAME* name)
{
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index >= 0) {
        unsigned char* text = nullptr;
        const int size =
            ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
        if (size >= 0) {
            const QString result = QString::fromUtf8(reinterpret_cast<const char*>(text), size);
            OPENSSL_free(text);
            return result;
        }
    }
    char buffer[256] = {};
    X509_NAME_oneline(name, buffer, int(sizeof buffer));
    return QString::fromUtf8(buffer);
}

QDateTime expiry(X509* cert)
{
    tm parts = {};
    // An unreadable notAfter gives an invalid QDateTime; struct tm counts years from 1900 and
    // months from 0, which explains the +1900 and +1.
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &parts) != 1)
        return QDateTime();
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec),
                     Qt::UTC);
}

ClientCertificateEntry entryFor(X509* cert, const QString& file)
{
    ClientCertificateEntry entry;
    entry.name = nameEntry(X509_get_subject_name(cert));
    entry.issuer = nameEntry(X509_get_issuer_name(cert));
    entry.notAfter = expiry(cert);
    entry.certificateFile = file;
    return entry;
}

/// What one PEM file holds.
struct PemContent
{
    QString path;
    std::vector<CertPtr> certificates;
    std::vector<KeyPtr> keys;
    // Set when any key block in the file is encrypted; such keys are never parsed into keys.
    bool encryptedKey = false;
};

PemContent readPem(const QString& path)
{
    PemContent content;
    content.path = path;
    const QByteArray bytes = fileBytes(path);
    BioPtr bio = memoryBio(bytes);
    // An empty, oversized or unopenable file gives content with no certificates and no keys.
    if (bytes.isEmpty() || !bio)
        return content;
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long size = 0;
    // Reads blocks until PEM_read_bio fails, either at the end or at the first unreadable block;
    // the error this leaves is cleared after the loop.
    while (PEM_read_bio(bio.get(), &name, &header, &data, &size) == 1) {
        const QByteArray type(name);
        const bool encrypted = QByteArray(header).contains("ENCRYPTED") || type == "ENCRYPTED PRIVATE KEY";
        // d2i functions advance their cursor, so a copy is passed and data remains the pointer to
        // free.
        const unsigned char* cursor = data;
        if (type == "CERTIFICATE" || type == "X509 CERTIFICATE") {
            if (X509* cert = d2i_X509(nullptr, &cursor, size))
                content.certificates.emplace_back(cert);
        } else if (type.endsWith("PRIVATE KEY")) {
            if (encrypted) {
                content.encryptedKey = true;
            } else if (EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &cursor, size)) {
                content.keys.emplace_back(key);
            }
        }
        // PEM_read_bio allocates these three buffers for each block; they are freed here before
        // the next read.
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    ERR_clear_error();
    return content;
}

void addPkcs12(const QString& path, QList<ClientCertificateEntry>& entries)
{
    const QByteArray bytes = fileBytes(path);
    BioPtr bio = memoryBio(bytes);
    PKCS12* bundle = bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr;
    if (!bundle)
        return;
    // Without a passphrase (none, or an empty one) the file shows what it holds; else only its name.
    const bool open = PKCS12_verify_mac(bundle, nullptr, 0) == 1 || PKCS12_verify_mac(bundle, "", 0) == 1;
    // A locked file becomes an entry with the file name only, no issuer and an invalid expiry,
    // marked keyProtected so that open asks for the passphrase.
    if (!open) {
        ClientCertificateEntry entry;
        entry.name = QFileInfo(path).fileName();
        entry.certificateFile = path;
        entry.keyProtected = true;
        entries << entry;
    } else {
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        if (PKCS12_parse(bundle, "", &key, &cert, nullptr) == 1
            || PKCS12_parse(bundle, nullptr, &key, &cert, nullptr) == 1) {
            // The holders take ownership right away, so key and certificate are freed whatever the
            // checks below decide.
            const KeyPtr keyHolder(key);
            const CertPtr certHolder(cert);
            // An open bundle is listed only with both parts present, a matching key and client
            // authentication allowed; otherwise it is left out.
            if (cert && key && forClients(cert) && X509_check_private_key(cert, key) == 1)
                entries << entryFor(cert, path);
        }
    }
    PKCS12_free(bundle);
    ERR_clear_error();
}

} // namespace

namespace ClientCertificates {

QList<ClientCertificateEntry> inFolder(const QString& folder)
{
    QList<ClientCertificateEntry> entries;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return entries;
    std::vector<PemContent> pems;
    // Readable files only, in name order. All PKCS#12 entries come before any PEM entry, because
    // PEM ones are added after this loop.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString suffix = file.suffix().toLower();
        if (isPkcs12(file.filePath()))
            addPkcs12(file.filePath(), entries);
        else if (suffix == QStringLiteral("pem") || suffix == QStringLiteral("crt")
                 || suffix == QStringLiteral("cer") || suffix == QStringLiteral("key"))
            pems.push_back(readPem(file.filePath()));
    }
    for (const PemContent& pem : pems) {
        for (const CertPtr& cert : pem.certificates) {
            if (!forClients(cert.get()))
                continue;
            ClientCertificateEntry entry = entryFor(cert.get(), pem.path);
            // A clear key that belongs to it: in its own file first, then anywhere in the folder.
            QString keyFile;
            bool found = false;
            // A key in the certificate's own file leaves keyFile empty, which open reads as "the
            // certificate file".
            for (const KeyPtr& key : pem.keys)
                found = found || X509_check_private_key(cert.get(), key.get()) == 1;
            for (const PemContent& other : pems) {
                if (found)
                    break;
                for (const KeyPtr& key : other.keys) {
                    if (X509_check_private_key(cert.get(), key.get()) == 1) {
                        found = true;
                        keyFile = other.path;
                        break;
                    }
                }
            }
            // Each key that did not match left errors on the OpenSSL queue.
            ERR_clear_error();
            if (!found) {
                // A key under a passphrase cannot be compared yet: the one in the same file, or the
                // ".key" file of the same name.
                const QString sibling = QFileInfo(pem.path).path() + QLatin1Char('/')
                                        + QFileInfo(pem.path).completeBaseName() + QStringLiteral(".key");
                // An encrypted key in the certificate's own file is preferred and leaves keyFile
                // empty.
                if (pem.encryptedKey) {
                    entry.keyProtected = true;
                } else {
                    for (const PemContent& other : pems) {
                        if (other.encryptedKey && other.path == sibling) {
                            entry.keyProtected = true;
                            keyFile = other.path;
                        }
                    }
                }
                // A certificate with neither a matching clear key nor a protected key is not
                // listed.
                if (!entry.keyProtected)
                    continue;
            }
            entry.keyFile = keyFile;
            entries << entry;
        }
    }
    return entries;
}

Result<FtpClientCertificate> open(const ClientCertificateEntry& entry, const QString& passphrase)
{
    // For an unprotected entry the passphrase is ignored and the key is read with an empty secret.
    const QByteArray secret = entry.keyProtected ? passphrase.toUtf8() : QByteArray();
    const QString denied = QStringLiteral("The passphrase does not open the key");
    CertPtr cert;
    KeyPtr key;
    if (isPkcs12(entry.certificateFile)) {
        const QByteArray bytes = fileBytes(entry.certificateFile);
        BioPtr bio = memoryBio(bytes);
        PKCS12* bundle = bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr;
        if (!bundle)
            return Error{1, QStringLiteral("Not a PKCS#12 file: ") + entry.certificateFile};
        EVP_PKEY* rawKey = nullptr;
        X509* rawCert = nullptr;
        const bool opened = PKCS12_parse(bundle, secret.constData(), &rawKey, &rawCert, nullptr) == 1;
        // The bundle is freed right after parsing; whatever key or certificate parsing returned is
        // then owned by the smart pointers, even when parsing failed.
        PKCS12_free(bundle);
        key.reset(rawKey);
        cert.reset(rawCert);
        if (!opened) {
            ERR_clear_error();
            return Error{2, denied};
        }
    } else {
        const QByteArray certBytes = fileBytes(entry.certificateFile);
        BioPtr certBio = memoryBio(certBytes);
        cert.reset(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr) : nullptr);
        // The key comes from keyFile, or from the certificate file when keyFile is empty.
        const QByteArray keyBytes =
            fileBytes(entry.keyFile.isEmpty() ? entry.certificateFile : entry.keyFile);
        BioPtr keyBio = memoryBio(keyBytes);
        // A protected key that sits in the certificate file may follow another key; the first one opened
        // with the passphrase is the one.
        QByteArray terminated = secret;
        // With no callback, PEM_read_bio_PrivateKey takes its last argument as a NUL-terminated
        // passphrase, so the terminator is added.
        terminated.append('\0');
        key.reset(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, terminated.data())
                         : nullptr);
        if (!key) {
            ERR_clear_error();
            // Code 2 covers a passphrase that does not open the key and, for an unprotected entry,
            // a file with no readable key.
            return Error{2, entry.keyProtected ? denied : QStringLiteral("No key in ") + entry.keyFile};
        }
    }
    // Both formats end here: code 3 when the certificate or key is missing, the two do not match,
    // or the certificate lacks client authentication.
    if (!cert || !key || X509_check_private_key(cert.get(), key.get()) != 1 || !forClients(cert.get())) {
        ERR_clear_error();
        return Error{3, QStringLiteral("The key does not belong to a client certificate")};
    }
    // The passphrase is carried only for a protected entry.
    return FtpClientCertificate{
        entry.certificateFile, entry.keyFile, entry.keyProtected ? passphrase : QString()};
}

} // namespace ClientCertificates
