/*
 * Runs xmllint on the file against a schema from the source tree's fixtures, with network access
 * off.
 */
#include "support/SitemapSchemas.h"

#include <QProcess>

QString sitemapSchemaErrors(const QString& file, const char* schema)
{
    const QString schemaPath =
        QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/generators/fixtures/xsd/") + QLatin1String(schema);
    QProcess xmllint;
    xmllint.start(
        QStringLiteral("xmllint"),
        {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), schemaPath, file});
    // Waits at most 60 s; a failed start also ends here, reported with the process error.
    if (!xmllint.waitForFinished(60000))
        return QStringLiteral("xmllint did not run: ") + xmllint.errorString();
    // Only a normal exit with code 0 means valid; anything else returns xmllint's standard error.
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0)
        return {};
    return QString::fromUtf8(xmllint.readAllStandardError());
}
