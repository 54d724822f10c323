/*
 * Tests the FTP page of the project settings, which edits the project's FtpSettings column, a
 * tab-separated list of key=value pairs. Through the ProjectTabsTest window, selecting a project
 * fills the page and commit writes the page back into that column. The tests then read the column
 * back through FtpSettings. The checks cover which controls are shown, the defaults for an empty
 * column, repacking when the selection changes, the upload buttons using unsaved input, and how
 * the password boxes keep, replace or clear a stored password.
 */
#include "ui/tabs/FtpTab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/SecretBox.h"
#include "foundation/ui/CodeComboBox.h"
#include "foundation/ui/PasswordBox.h"
#include "publish/FtpSettings.h"
#include "store/Connections.h"
#include "ui/tabs/ProjectTabsFixture.h"

namespace {

class FtpTabTest : public ProjectTabsTest
{
protected:
    // Writes the raw settings text straight into the column; an empty text means no settings are
    // stored.
    qint32 projectWithFtp(const QString& ftpSettings)
    {
        const qint32 id = addProject();
        Connections::execute(QStringLiteral("UPDATE Projects SET FtpSettings = ? WHERE ProjectId = ?"),
                             {ftpSettings, id});
        return id;
    }

    FtpSettings stored(qint32 projectId) const
    {
        return FtpSettings(projectValue(projectId, "FtpSettings").toString());
    }

    // The FTP page inside the settings tab, used as the ancestor for the isVisibleTo checks.
    FtpTab& tab() const { return m_window->settingsTab->ftpTab(); }
};

} // namespace

TEST_F(FtpTabTest, UntickingUploadHidesTheFrameAndStoresFtpOff)
{
    const qint32 id = projectWithFtp({});
    m_window->select(id);
    m_window->show();
    auto* ftpOn = m_window->find<QCheckBox>("chkFtpOn");
    auto* frame = m_window->find<QGroupBox>("fraFTP");
    m_window->settingsTab->pages().setCurrentIndex(1);
    m_window->tabs->setCurrentIndex(1);
    EXPECT_FALSE(frame->isVisibleTo(&tab()));
    ftpOn->setChecked(true);
    EXPECT_TRUE(frame->isVisibleTo(&tab()));
    ASSERT_TRUE(m_window->commit());
    // The checkbox is stored as FtpOn "1" or "0".
    EXPECT_EQ(stored(id).value(QStringLiteral("FtpOn")), QStringLiteral("1"));

    ftpOn->setChecked(false);
    EXPECT_FALSE(frame->isVisibleTo(&tab()));
    // Unticking also hides all five FTP action buttons, not just the frame.
    for (const char* button : {"cmdFtpTest", "cmdFtpUpload", "cmdFtpValid", "cmdFtpValidY", "cmdTestFTP"})
        EXPECT_FALSE(m_window->find<QWidget>(button)->isVisibleTo(&tab())) << button;
    ASSERT_TRUE(m_window->commit());
    EXPECT_EQ(stored(id).value(QStringLiteral("FtpOn")), QStringLiteral("0"));
}

TEST_F(FtpTabTest, ProxyChoiceAndPortAreStoredAsTyped)
{
    const qint32 id = projectWithFtp(QStringLiteral("FtpOn=1"));
    m_window->select(id);
    EXPECT_TRUE(m_window->find<QRadioButton>("optFtpNoProxy")->isChecked());
    m_window->find<QRadioButton>("optFtpSiteProxy")->setChecked(true);
    m_window->find<QLineEdit>("txtFtpPort")->setText(QStringLiteral("50021"));
    ASSERT_TRUE(m_window->commit());
    // The site proxy choice is stored as ProxyType 4, and the port is stored as the typed text.
    EXPECT_EQ(stored(id).value(QStringLiteral("ProxyType")), QStringLiteral("4"));
    EXPECT_EQ(stored(id).value(QStringLiteral("Port")), QStringLiteral("50021"));
}

// An empty column shows port 21, authentication 0 and no proxy, and stays empty until a commit.
TEST_F(FtpTabTest, AnEmptyFieldShowsTheDefaultsAndIsStoredInFullAtTheNextCommit)
{
    const qint32 id = projectWithFtp({});
    m_window->select(id);
    EXPECT_FALSE(m_window->find<QCheckBox>("chkFtpOn")->isChecked());
    EXPECT_EQ(m_window->find<QLineEdit>("txtFtpPort")->text(), QStringLiteral("21"));
    EXPECT_EQ(m_window->find<CodeComboBox>("qxcFtpAuth")->value(), 0);
    EXPECT_TRUE(m_window->find<QRadioButton>("optFtpNoProxy")->isChecked());
    EXPECT_TRUE(projectValue(id, "FtpSettings").toString().isEmpty());

    // After the commit, every key is written in the order given by FtpSettings::keys(), including
    // those still at their defaults.
    ASSERT_TRUE(m_window->commit());
    QStringList keys;
    for (const QString& pair : projectValue(id, "FtpSettings").toString().split(QLatin1Char('\t')))
        keys << pair.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(keys, FtpSettings::keys());
    EXPECT_EQ(stored(id).value(QStringLiteral("Port")), QStringLiteral("21"));
    EXPECT_EQ(stored(id).value(QStringLiteral("ProxyType")), QStringLiteral("0"));
}

TEST_F(FtpTabTest, AFillRepacksOnceAndAMissingProxyTypeShowsNoProxy)
{
    const qint32 site = addProject({.name = QStringLiteral("A")});
    const qint32 plain = addProject({.name = QStringLiteral("B")});
    m_window->select(site);
    m_window->find<QRadioButton>("optFtpSiteProxy")->setChecked(true);
    m_window->find<QLineEdit>("txtFtpHost")->setText(QStringLiteral("ftp.example.com"));
    // Edits made to the first project must be packed exactly once when the selection moves away,
    // which emits settingsTextChanged once.
    QSignalSpy repacks(&tab(), &FtpTab::settingsTextChanged);
    m_window->select(plain);
    EXPECT_EQ(repacks.count(), 1);
    // The second project has no ProxyType, so it shows no proxy, and the first project's host does
    // not carry over.
    EXPECT_TRUE(m_window->find<QRadioButton>("optFtpNoProxy")->isChecked());
    EXPECT_EQ(m_window->find<QLineEdit>("txtFtpHost")->text(), QString());
    // The first project keeps the proxy choice made before the switch.
    EXPECT_EQ(stored(site).value(QStringLiteral("ProxyType")), QStringLiteral("4"));
}

TEST_F(FtpTabTest, UploadNowUsesTheHostJustTyped)
{
    const qint32 id = projectWithFtp(QStringLiteral("FtpOn=1"));
    m_window->select(id);
    m_window->find<QLineEdit>("txtFtpHost")->setText(QStringLiteral("new.example.com"));
    // None of these clicks is preceded by a commit. The jobs that carry a host must use the one
    // just typed, and FtpSettings::current() must hold it too.
    m_window->find<QAbstractButton>("cmdFtpUpload")->click();
    m_window->find<QAbstractButton>("cmdFtpTest")->click();
    m_window->find<QAbstractButton>("cmdFtpValid")->click();
    m_window->find<QAbstractButton>("cmdFtpValidY")->click();
    m_window->find<QAbstractButton>("cmdTestFTP")->click();
    EXPECT_EQ(m_window->ftpJobs.jobs,
              (QStringList{QStringLiteral("sitemaps %1 new.example.com").arg(id),
                           QStringLiteral("test file %1 new.example.com").arg(id),
                           QStringLiteral("google %1").arg(id),
                           QStringLiteral("yahoo %1").arg(id),
                           QStringLiteral("test window")}));
    EXPECT_EQ(FtpSettings::current()->value(QStringLiteral("Host")), QStringLiteral("new.example.com"));
}

TEST_F(FtpTabTest, PasswordBoxesShowAStoredPasswordAndKeepReplaceOrClearItAsTheUserDoes)
{
    struct Case
    {
        const char* name;
        // The user's edit on the box, done after the stored password has been loaded.
        void (*act)(PasswordBox& box);
        /// What is stored after the commit; empty: no password.
        const char* stored;
    };

    const Case kCases[] = {
        {"untouched", [](PasswordBox&) {}, "old"},
        {"typed over the dots",
         [](PasswordBox& box) {
             box.selectAll();
             QTest::keyClicks(&box, QStringLiteral("new"));
         },
         "new"},
        {"typed after the dots",
         [](PasswordBox& box) {
             box.end(false);
             QTest::keyClicks(&box, QStringLiteral("z"));
         },
         "z"},
        {"typed, then deleted key by key",
         [](PasswordBox& box) {
             box.selectAll();
             QTest::keyClicks(&box, QStringLiteral("xy"));
             QTest::keyClick(&box, Qt::Key_Backspace);
             QTest::keyClick(&box, Qt::Key_Backspace);
         },
         ""},
        {"one key deleted from the dots",
         [](PasswordBox& box) {
             box.end(false);
             QTest::keyClick(&box, Qt::Key_Backspace);
         },
         ""},
    };
    for (const char* boxName : {"txtFtpPassword", "txtFtpProxyPassword"}) {
        // mid(6) drops "txtFtp", giving the keys "Password" and "ProxyPassword".
        const QString key = QString::fromLatin1(boxName).mid(6);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(boxName) + ", " + c.name);
            // The stored password is SecretBox::protect("old"), not plain text.
            const qint32 id = projectWithFtp(QStringLiteral("FtpOn=1\tHost=h\t") + key + QLatin1Char('=')
                                             + SecretBox::protect(QStringLiteral("old")));
            m_window->select(id);
            auto* box = m_window->find<PasswordBox>(boxName);
            ASSERT_NE(box, nullptr);
            // A stored password shows as dots, never as its text.
            EXPECT_EQ(box->entry(), PasswordEntry::kept());
            EXPECT_FALSE(box->text().isEmpty());
            EXPECT_FALSE(box->text().contains(QStringLiteral("old")));

            // Typing after the dots replaces the whole password, as in the "z" case. Deleting even
            // one character clears it, never leaving part of "old".
            c.act(*box);
            ASSERT_TRUE(m_window->commit());

            // An empty expected string means no password should be stored. In that case the raw
            // value is empty and the box is empty as well.
            const bool none = *c.stored == '\0';
            EXPECT_EQ(stored(id).readPassword(key), QString::fromUtf8(c.stored));
            if (none) {
                EXPECT_EQ(stored(id).value(key), QString());
                EXPECT_TRUE(box->text().isEmpty());
            }
            // Read again, the box tells whether a password is stored.
            m_window->select(addProject());
            m_window->select(id);
            EXPECT_EQ(box->entry(), none ? PasswordEntry::cleared() : PasswordEntry::kept());
            EXPECT_EQ(box->text().isEmpty(), none);
        }
    }
}
