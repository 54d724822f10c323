/*
 * Builds a certificate store folder with a certificate and key in one PEM file, a certificate and
 * key apart under unrelated names, and a truncated PEM. It then checks that
 * ClientCertificates::inFolder pairs each certificate with its own key and leaves the broken file
 * out. It also checks that open turns each entry into an FtpClientCertificate with the same files
 * and no passphrase.
 */
#include "publish/ClientCertificates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestCertificates.h"

namespace {

// An unreadable file gives empty bytes.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte was written.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

/// A key is found in the certificate's own file or in any file of the folder, whatever its name.
TEST(ClientCertificates, PairsEachCertificateWithTheKeyThatBelongsToIt)
{
    QTemporaryDir made;
    QTemporaryDir store;
    ASSERT_TRUE(made.isValid() && store.isValid());
    TestCertificates certificates(made.filePath(QStringLiteral("made")));
    using Kind = TestCertificates::Kind;
    const TestCertificates::Files combined = certificates.make(Kind::Client, QStringLiteral("combined"));
    const TestCertificates::Files apart = certificates.make(Kind::Client, QStringLiteral("apart"));
    const QDir dir(store.path());
    ASSERT_TRUE(write(dir.filePath(QStringLiteral("combined.pem")),
                      bytesOf(combined.certificate) + bytesOf(combined.key)));
    ASSERT_TRUE(QFile::copy(apart.certificate, dir.filePath(QStringLiteral("alpha.crt"))));
    ASSERT_TRUE(QFile::copy(apart.key, dir.filePath(QStringLiteral("zeta.key"))));
    // A certificate header with no valid body; it must not appear among the entries.
    ASSERT_TRUE(write(dir.filePath(QStringLiteral("broken.pem")), "-----BEGIN CERTIFICATE-----\nxx\n"));

    const QList<ClientCertificateEntry> entries = ClientCertificates::inFolder(store.path());

    // Only the two whole certificates are listed.
    ASSERT_EQ(entries.size(), 2);

    struct Expected
    {
        QString certificateFile;
        QString keyFile;
    };

    // Entries come alpha.crt first, then combined.pem; the combined file holds its own key, so its
    // keyFile stays empty.
    const Expected kExpected[] = {
        {dir.filePath(QStringLiteral("alpha.crt")), dir.filePath(QStringLiteral("zeta.key"))},
        {dir.filePath(QStringLiteral("combined.pem")), QString()},
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const ClientCertificateEntry& entry = entries.at(i);
        EXPECT_EQ(entry.certificateFile, kExpected[i].certificateFile);
        EXPECT_EQ(entry.keyFile, kExpected[i].keyFile);
        EXPECT_FALSE(entry.keyProtected);
        EXPECT_EQ(entry.name, QStringLiteral("127.0.0.1"));
        // The keys are unprotected, so the passphrase given here is dropped: the opened passphrase
        // is empty.
        const Result<FtpClientCertificate> opened =
            ClientCertificates::open(entry, QStringLiteral("ignored"));
        ASSERT_TRUE(opened) << qPrintable(opened.error().detail);
        EXPECT_EQ(opened->certificateFile, entry.certificateFile);
        EXPECT_EQ(opened->keyFile, entry.keyFile);
        EXPECT_TRUE(opened->passphrase.isEmpty());
    }
}
