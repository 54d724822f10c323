#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "foundation/Result.h"
#include "publish/FtpClient.h"

/// A client certificate found in a certificate folder.
struct ClientCertificateEntry
{
    QString name; ///< the subject's common name (the file name of a PKCS#12 file under a passphrase)
    QString issuer;
    QDateTime notAfter; ///< UTC; invalid when not readable before the passphrase
    QString certificateFile;
    QString keyFile;           ///< empty: the key is in the certificate file
    bool keyProtected = false; ///< the key (or the whole PKCS#12 file) opens only with a passphrase
};

/// Client certificates kept as files: PEM (certificate and key, in one file or a ".key" beside it) and
/// PKCS#12 (".p12", ".pfx").
namespace ClientCertificates {

/// The certificates of the folder fit to show to a server: with the extended key usage clientAuth and a
/// private key that belongs to them. A key under a passphrase is paired by file name and checked by
/// `open`; so is a PKCS#12 file under a passphrase, whose certificate cannot be read before.
QList<ClientCertificateEntry> inFolder(const QString& folder);

/// The entry for the client, checked with the passphrase (ignored for an unprotected key): the key must
/// open, belong to the certificate, and the certificate must be made for client authentication. The
/// passphrase goes into the result only and is neither written nor logged.
[[nodiscard]] Result<FtpClientCertificate> open(const ClientCertificateEntry& entry,
                                                const QString& passphrase);

} // namespace ClientCertificates
