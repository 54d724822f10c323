/*
 * Tests CertificatePicker, the dialog that lists client certificates with their keys from the
 * machine folder (tab 0) and the user folder (tab 1). It emits chosen with an FtpClientCertificate
 * when OK succeeds. The fixture makes one client certificate per suite; each test copies what it
 * needs into fresh certificate folders. The cases cover filtering, cancelling,
 * passphrase-protected keys in PEM and PKCS#12 form, and an upload against a test FTP server that
 * requires a client certificate, where UploadWindow opens the picker itself.
 */
#include "publish/ui/CertificatePicker.h"

#include <cstdio>
#include <memory>

#include <openssl/pem.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "FtpWindowTestSupport.h"
#include "foundation/AppPaths.h"
#include "publish/FtpSettings.h"
#include "publish/ui/UploadWindow.h"
#include "support/FtpTestServer.h"
#include "support/LayoutCheck.h"
#include "support/ProcessStateReset.h"
#include "support/RecordingPrompter.h"
#include "support/TestCertificates.h"
#include "support/TestHome.h"

using namespace FtpWindowTestSupport;
using Kind = TestCertificates::Kind;

namespace {

void copyInto(const QString& file, const QString& folder)
{
    // An ASSERT failure here only returns from this helper; the calling test carries on.
    ASSERT_TRUE(AppPaths::ensureDir(folder));
    ASSERT_TRUE(QFile::copy(file, QDir(folder).filePath(QFileInfo(file).fileName())));
}

/// The key of `keyFile` written to `target` under a passphrase.
bool writeEncryptedKey(const QString& keyFile, const QString& target, const char* passphrase)
{
    FILE* in = std::fopen(QFile::encodeName(keyFile).constData(), "r");
    // Reads the unencrypted test key. The null callback and user data mean no passphrase is
    // supplied.
    EVP_PKEY* key = in ? PEM_read_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
    if (in)
        std::fclose(in);
    // The output file is opened only once a key has been read, so a missing key leaves no empty
    // target behind.
    FILE* out = key ? std::fopen(QFile::encodeName(target).constData(), "w") : nullptr;
    const bool written =
        out
        && PEM_write_PKCS8PrivateKey(
               out, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>(passphrase))
               == 1;
    if (out)
        std::fclose(out);
    // EVP_PKEY_free accepts null, so this also covers the case where reading failed.
    EVP_PKEY_free(key);
    return written;
}

QTreeWidget* listOf(QWidget& picker)
{
    // Found by object name; returns null if the picker has no such list.
    return picker.findChild<QTreeWidget*>(QStringLiteral("CertificateList1"));
}

QPushButton* button(QWidget& picker, const char* name)
{
    return picker.findChild<QPushButton*>(QLatin1String(name));
}

void select(QWidget& picker, int row)
{
    QTreeWidget* list = listOf(picker);
    list->setCurrentItem(list->topLevelItem(row));
}

/// Certificates made once; each test lays its own into the program folder's certificate folders.
class CertificatePickerTest : public ::testing::Test
{
protected:
    // Making certificates is costly, so it happens once per suite, into a temporary folder that
    // lives until TearDownTestSuite.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        s_certificates = std::make_unique<TestCertificates>(s_folder->filePath(QStringLiteral("made")));
        s_client = s_certificates->make(Kind::Client, QStringLiteral("client"));
    }

    static void TearDownTestSuite()
    {
        // Reset in reverse order of creation, so the certificate maker goes before the folder it
        // wrote into.
        s_certificates.reset();
        s_folder.reset();
    }

    // Constructed before and destroyed after each test, around every test body.
    ProcessStateReset m_reset;
    TestHome m_home;
    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline std::unique_ptr<TestCertificates> s_certificates;
    static inline TestCertificates::Files s_client;
};

} // namespace

// The user folder gets a client certificate with its key, a server certificate with its key, and a
// client certificate without a key; only the first may be listed. The machine folder exists but is
// empty.
TEST_F(CertificatePickerTest, ListsOnlyClientCertificatesWithTheirKey)
{
    const QString user = AppPaths::userCertificatesDir();
    copyInto(s_client.certificate, user);
    copyInto(s_client.key, user);
    const TestCertificates::Files server = s_certificates->make(Kind::Good, QStringLiteral("server"));
    copyInto(server.certificate, user);
    copyInto(server.key, user);
    copyInto(s_certificates->make(Kind::Client, QStringLiteral("keyless")).certificate, user);
    ASSERT_TRUE(AppPaths::ensureDir(AppPaths::machineCertificatesDir())); // an empty store

    CertificatePicker picker;
    QSignalSpy chosen(&picker, &CertificatePicker::chosen);
    picker.show();
    // The dialog opens on the first tab, the empty machine store.
    EXPECT_EQ(listOf(picker)->topLevelItemCount(), 0);
    EXPECT_FALSE(button(picker, "cmdOK")->isEnabled());

    picker.findChild<QTabBar*>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
    ASSERT_EQ(listOf(picker)->topLevelItemCount(), 1);
    EXPECT_EQ(listOf(picker)->topLevelItem(0)->toolTip(0), QDir(user).filePath(QStringLiteral("client.pem")));
    // Without a selection OK does nothing, however it is pressed.
    EXPECT_FALSE(button(picker, "cmdOK")->isEnabled());
    // Pressing Return with nothing selected neither emits chosen nor closes the dialog.
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(picker.isVisible());

    select(picker, 0);
    EXPECT_TRUE(button(picker, "cmdOK")->isEnabled());
    // The key is unencrypted, so the passphrase box stays disabled.
    EXPECT_FALSE(picker.findChild<QLineEdit*>(QStringLiteral("txtPassphrase"))->isEnabled());

    LayoutCheck::expectFits(picker, QStringLiteral("certificate-picker"));

    button(picker, "cmdOK")->click();
    ASSERT_EQ(chosen.size(), 1);
    // chosen carries the certificate as its first argument, wrapped in a QVariant.
    const auto certificate = chosen.first().first().value<FtpClientCertificate>();
    EXPECT_EQ(certificate.certificateFile, QDir(user).filePath(QStringLiteral("client.pem")));
    EXPECT_EQ(certificate.keyFile, QDir(user).filePath(QStringLiteral("client.key")));
    EXPECT_TRUE(certificate.passphrase.isEmpty());
    EXPECT_EQ(picker.result(), QDialog::Accepted);

    // A second picker checks that Cancel emits nothing and rejects, even with a row selected.
    CertificatePicker cancelled;
    QSignalSpy cancelledChosen(&cancelled, &CertificatePicker::chosen);
    cancelled.show();
    cancelled.findChild<QTabBar*>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
    select(cancelled, 0);
    button(cancelled, "cmdCancel")->click();
    EXPECT_TRUE(cancelledChosen.isEmpty());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(CertificatePickerTest, AProtectedKeyOpensOnlyWithItsPassphrase)
{
    const QString machine = AppPaths::machineCertificatesDir();
    const QString user = AppPaths::userCertificatesDir();
    // The machine's store: a PKCS#12 bundle; the user's: a PEM certificate beside its encrypted key.
    const QString bundle =
        s_certificates->pkcs12(s_client, QStringLiteral("bundle"), QStringLiteral("pass-phrase"));
    ASSERT_FALSE(bundle.isEmpty());
    copyInto(bundle, machine);
    copyInto(s_client.certificate, user);
    ASSERT_TRUE(
        writeEncryptedKey(s_client.key, QDir(user).filePath(QStringLiteral("client.key")), "pass-phrase"));

    struct Case
    {
        int tab;
        QString certificateFile;
        QString keyFile;
    };

    // A PKCS#12 bundle holds its own key, so its expected keyFile is empty; the PEM case names the
    // separate key file.
    const Case kCases[] = {
        {0, QDir(machine).filePath(QStringLiteral("bundle.p12")), QString()},
        {1,
         QDir(user).filePath(QStringLiteral("client.pem")),
         QDir(user).filePath(QStringLiteral("client.key"))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tab);
        CertificatePicker picker;
        QSignalSpy chosen(&picker, &CertificatePicker::chosen);
        picker.show();
        picker.findChild<QTabBar*>(QStringLiteral("SSTab1"))->setCurrentIndex(c.tab);
        ASSERT_EQ(listOf(picker)->topLevelItemCount(), 1);
        select(picker, 0);
        auto* passphrase = picker.findChild<QLineEdit*>(QStringLiteral("txtPassphrase"));
        EXPECT_TRUE(passphrase->isEnabled());
        EXPECT_EQ(passphrase->echoMode(), QLineEdit::Password);

        // A wrong passphrase keeps the dialog open, shows a problem text, and empties the box, so
        // a failed attempt is not reused.
        passphrase->setText(QStringLiteral("wrong"));
        button(picker, "cmdOK")->click();
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_TRUE(picker.isVisible());
        EXPECT_FALSE(picker.findChild<QLabel*>(QStringLiteral("lblProblem"))->text().isEmpty());
        EXPECT_TRUE(passphrase->text().isEmpty()); // never kept beyond one try

        passphrase->setText(QStringLiteral("pass-phrase"));
        button(picker, "cmdOK")->click();
        ASSERT_EQ(chosen.size(), 1);
        const auto certificate = chosen.first().first().value<FtpClientCertificate>();
        EXPECT_EQ(certificate.certificateFile, c.certificateFile);
        EXPECT_EQ(certificate.keyFile, c.keyFile);
        EXPECT_EQ(certificate.passphrase, QStringLiteral("pass-phrase"));
    }
}

// The test server runs explicit TLS, checks client certificates against the test authority, and
// requires a password. The upload window is expected to open a picker when the server asks for a
// certificate; choosing the user-folder certificate must let the login and the upload succeed.
TEST_F(CertificatePickerTest, TheChosenCertificateLetsTheServerAccept)
{
    copyInto(s_client.certificate, AppPaths::userCertificatesDir());
    copyInto(s_client.key, AppPaths::userCertificatesDir());
    QTemporaryDir site;
    QTemporaryDir localDir;
    ASSERT_TRUE(site.isValid() && localDir.isValid());
    const TestCertificates::Files good = s_certificates->make(Kind::Good, QStringLiteral("good"));
    FtpTestServer::Options options;
    options.mode = FtpTestServer::Mode::Explicit;
    options.home = site.path();
    options.password = QStringLiteral("secret");
    options.certificate = good.certificate;
    options.key = good.key;
    options.clientAuthority = s_certificates->authorityFile();
    FtpTestServer server;
    ASSERT_TRUE(server.start(options)) << qPrintable(server.error());
    const QString local = localDir.filePath(QStringLiteral("robots.txt"));
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("User-agent: *\r\n");
    }

    UploadJob job;
    job.settings =
        std::make_shared<const FtpSettings>(settingsText(server.port(), QStringLiteral("secret"), 1));
    job.localFiles = {local};
    UploadWindow window(job);
    // The window trusts the test authority file for this upload.
    window.setTrustedCertificates(s_certificates->authorityFile());
    QSignalSpy done(&window, &UploadWindow::uploadFinished);
    window.show();
    CertificatePicker* picker = nullptr;
    // The wait also ends when the upload finishes, so an upload that fails without opening a
    // picker does not run into the timeout.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            picker = window.findChild<CertificatePicker*>();
            return (picker && picker->isVisible()) || !done.isEmpty();
        },
        kWaitMs));
    // The upload must not have finished before the picker appeared.
    ASSERT_TRUE(done.isEmpty());
    picker->findChild<QTabBar*>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
    select(*picker, 0);
    button(*picker, "cmdOK")->click();

    // After OK the upload must complete with a login and no failures, and the server's copy must
    // match the local bytes.
    ASSERT_TRUE(done.wait(kWaitMs));
    EXPECT_TRUE(window.outcome().loggedIn);
    EXPECT_EQ(window.outcome().failures, 0);
    QFile uploaded(site.filePath(QStringLiteral("robots.txt")));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploaded.readAll(), QByteArray("User-agent: *\r\n"));
}
