/*
 * Builds the text and title of the question shown for a server certificate that failed its checks.
 * The failed checks come from the certificate's flags, are framed by two translated texts and are
 * followed by the certificate's details.
 */
#include "publish/ui/CertificateQuestion.h"

#include "foundation/Translator.h"

namespace CertificateQuestion {

QStringList failedChecks(const FtpCertificateInfo& certificate)
{
    QStringList checks;
    if (!certificate.datesValid)
        checks << QStringLiteral("Certificate date is invalid");
    if (!certificate.issuerTrusted)
        checks << QStringLiteral("Certificate Authority is not trusted");
    if (!certificate.signatureValid)
        checks << QStringLiteral("Certificate does not contain a valid signature");
    if (!certificate.hostMatches)
        checks << QStringLiteral("Certificate is not made out for ")
                      + certificate.server.section(QLatin1Char(':'), 0, -2);
    if (certificate.pinMismatch)
        checks << QStringLiteral("Certificate key is not the one trusted before");
    return checks;
}

QString text(const FtpCertificateInfo& certificate)
{
    // 'UTC' is literal text in the format; the times are printed as the date-time values hold
    // them.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm 'UTC'");
    QString result = Translator::text(821) + QStringLiteral("\n\n");
    // With no failed check, the server details follow the opening text directly.
    for (const QString& check : failedChecks(certificate))
        result += QStringLiteral("- ") + check + QLatin1Char('\n');
    result += QStringLiteral("\nServer: ") + certificate.server;
    result += QStringLiteral("\nIssued to: ") + certificate.subject;
    result += QStringLiteral("\nIssued by: ") + certificate.issuer;
    result += QStringLiteral("\nValid from ") + certificate.notBefore.toString(format)
              + QStringLiteral(" to ") + certificate.notAfter.toString(format);
    result += QStringLiteral("\nSHA-256 fingerprint: ") + certificate.fingerprint;
    result += QStringLiteral("\n\n\n") + Translator::text(822);
    return result;
}

QString title()
{
    return QStringLiteral("Security Alert");
}

} // namespace CertificateQuestion
