#pragma once
#include <QString>
#include <QStringList>

#include "publish/FtpClient.h"

/// The "Security Alert" about a server certificate that failed its checks.
namespace CertificateQuestion {

/// The failed checks, one text each without the leading "- ", in the order dates, authority, signature,
/// then host name and a changed key.
QStringList failedChecks(const FtpCertificateInfo& certificate);

/// Text 821, the failed checks, the certificate's subject, issuer, validity and SHA-256 fingerprint, then
/// text 822.
QString text(const FtpCertificateInfo& certificate);

/// The question's title.
QString title();

} // namespace CertificateQuestion
