/*
 * Tests the generate dialog against fakes that record instead of acting. FakeMainWindow collects
 * the paths and the commit the dialog hands its host. RecordingRuns turns each sitemap or URL-list
 * run into a one-line description of its flags. PickerHost answers the save-file picker. Each test
 * first calls siteWithFtpOn, which adds a project with a chosen FtpOn value and gives its id to
 * the fake window, and only then builds the dialog. The test then finds widgets by object name,
 * clicks them, and compares the recorded calls and runs.
 */
#include "generators/ui/GenerateDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/KeyedList.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "generators/ProjectDbFixture.h"
#include "generators/PublishUploader.h"
#include "generators/PublishingRun.h"
#include "generators/ui/GenerateHost.h"
#include "generators/ui/GeneratorWindowTexts.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"
#include "support/LayoutCheck.h"
#include "support/RecordingPrompter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The main window's side: the two file boxes and the commit, recorded in order.
class FakeMainWindow final : public GenerateHost
{
public:
    // The dialog learns its project through this; siteWithFtpOn sets the id, so it must run before
    // a dialog is built.
    qint32 projectId() const override { return id; }

    // Kept as "sitemap=" plus the path, so a test checks the order of calls and the stored path at
    // once; an empty path shows as "sitemap=" alone.
    void setSitemapFile(const QString& path) override { calls << u"sitemap="_s + path; }

    void setUrllistFile(const QString& path) override { calls << u"urllist="_s + path; }

    void commitProject() override { calls << u"commit"_s; }

    qint32 id = 0;
    QStringList calls;
};

// Lets a real PublishingRun be built without any transfer: every upload reports a
// default-constructed UploadReport.
class NoUpload final : public PublishUploader
{
public:
    UploadReport upload(const UploadRequest&) override { return {}; }
};

/// Records the runs the dialog starts instead of running them.
class RecordingRuns final : public PublishingRun
{
public:
    // The uploader only satisfies the base constructor; both generate methods are overridden, so
    // nothing reaches it.
    explicit RecordingRuns(PublishUploader& uploader)
        : PublishingRun(uploader)
    {
    }

    void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags) override
    {
        runs << describe(u"sitemap"_s, projectId, flags);
    }

    void generateUrllist(qint32 projectId, const SitemapGenerateFlags& flags) override
    {
        runs << describe(u"urllist"_s, projectId, flags);
    }

    // One string per run, for example "sitemap 7 silent1 log0 options1 open0 upload1 ping0"; the
    // expected strings in the tests show each flag as 1 or 0.
    static QString describe(const QString& kind, qint32 projectId, const SitemapGenerateFlags& f)
    {
        return QStringLiteral("%1 %2 silent%3 log%4 options%5 open%6 upload%7 ping%8")
            .arg(kind)
            .arg(projectId)
            .arg(f.silent)
            .arg(f.log)
            .arg(f.useOptions)
            .arg(f.openFolder)
            .arg(f.upload)
            .arg(f.ping);
    }

    QStringList runs;
};

class PickerHost final : public StoreHost
{
public:
    // An empty answer plays a cancelled picker: the filter is still recorded but the refusal check
    // is skipped, so refusals holds one entry per path actually chosen.
    QString pickSaveTarget(const QString&,
                           const QString& filter,
                           const std::function<bool(const QString& path)>& refused) override
    {
        filters << filter;
        if (!answer.isEmpty())
            refusals << refused(answer);
        return answer;
    }

    QString answer;
    QStringList filters;
    /// For each chosen path: whether the dialog was told it will be refused.
    QList<bool> refusals;
};

class GenerateDialogTest : public ProjectDbTest
{
protected:
    // A null value leaves FtpOn out of the settings altogether, which differs from an empty one.
    // Each call adds a fresh project and points the fake window at it.
    qint32 siteWithFtpOn(const QString& value)
    {
        const qint32 id = addProject(u"http://www.example.com/"_s);
        KeyedList ftp;
        if (!value.isNull())
            ftp.add(u"FtpOn"_s, value);
        Connections::execute(u"UPDATE [TAB]Projects SET FtpSettings = ? WHERE ProjectId = ?"_s,
                             {ftp.serialText(), id});
        m_main.id = id;
        return id;
    }

    // A missing widget is reported with its name as a non-fatal failure, and null is returned.
    template <typename T> T* child(QWidget& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    /// "T"/"-" (ticked or clear) and "e"/"d" (enabled or disabled) of a group's upload and ping boxes.
    QString uploadAndPing(QWidget& dialog, const char* group)
    {
        QString state;
        for (const char* box : {"Ftp", "Ping"}) {
            auto* check = child<QCheckBox>(dialog, (std::string("chk") + group + box).c_str());
            state += QLatin1Char(check->isChecked() ? 'T' : '-');
            state += QLatin1Char(check->isEnabled() ? 'e' : 'd');
        }
        return state;
    }

    static void setAnnouncementAddresses()
    {
        // Both announcement addresses are set so that, with FTP on, neither ping box is disabled
        // for want of an address.
        Settings::current().SitemapPingUrl = u"http://127.0.0.1:9/ping?sitemap="_s;
        Settings::current().UrllistNotifyUrl = u"http://127.0.0.1:9/notify?url="_s;
    }

    FakeMainWindow m_main;
    NoUpload m_uploader;
    RecordingRuns m_runs{m_uploader};
};

TEST_F(GenerateDialogTest, FtpOnDecidesTheUploadAndPingBoxesThroughEveryToggle)
{
    struct Case
    {
        QString ftpOn;
        bool on;
    };

    // FtpOn counts as on for "1" and "2" and as off when missing, "0" or "abc".
    const Case cases[] = {
        {QString(), false}, {u"0"_s, false}, {u"1"_s, true}, {u"abc"_s, false}, {u"2"_s, true}};
    setAnnouncementAddresses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ftpOn.isNull() ? "missing" : qPrintable(c.ftpOn));
        // Each case adds its own project, so the dialog built next loads that case's FtpOn.
        siteWithFtpOn(c.ftpOn);
        GenerateDialog dialog(m_main, m_runs);
        // With FTP on, both boxes load ticked and enabled; with it off, clear and disabled.
        const QString loaded = c.on ? u"TeTe"_s : u"-d-d"_s;
        for (const char* group : {"Sitemap", "Urllist"}) {
            SCOPED_TRACE(group);
            auto* make = child<QCheckBox>(dialog, (std::string("chk") + group).c_str());
            auto* open = child<QCheckBox>(dialog, (std::string("chk") + group + "Open").c_str());
            auto* upload = child<QCheckBox>(dialog, (std::string("chk") + group + "Ftp").c_str());
            auto* ping = child<QCheckBox>(dialog, (std::string("chk") + group + "Ping").c_str());
            EXPECT_TRUE(make->isChecked());
            EXPECT_FALSE(open->isChecked());
            EXPECT_TRUE(open->isEnabled());
            EXPECT_EQ(uploadAndPing(dialog, group), loaded);

            // Clearing the group disables its open, file, upload and ping controls but keeps their
            // ticks: "TdTd" rather than "-d-d".
            make->click();
            EXPECT_FALSE(open->isEnabled());
            EXPECT_FALSE(
                child<QLineEdit>(dialog, (std::string("txt") + group + "File").c_str())->isEnabled());
            EXPECT_EQ(uploadAndPing(dialog, group), c.on ? u"TdTd"_s : u"-d-d"_s);
            // Ticking the group again brings back exactly the loaded state.
            make->click();
            EXPECT_EQ(uploadAndPing(dialog, group), loaded);
            // With FTP off the upload box stays disabled, so its toggles are only tried when FTP
            // is on.
            if (!c.on)
                continue;

            // Clearing the upload also clears and disables the ping, and ticking it again ticks
            // the ping back.
            upload->click();
            EXPECT_EQ(uploadAndPing(dialog, group), u"-e-d"_s);
            upload->click();
            EXPECT_EQ(uploadAndPing(dialog, group), u"TeTe"_s);
            // A group run resets the ping box to the upload box's value.
            ping->click();
            EXPECT_EQ(uploadAndPing(dialog, group), u"Te-e"_s);
            // Clearing and re-ticking the group makes the earlier hand-cleared ping follow the
            // upload box again.
            make->click();
            make->click();
            EXPECT_EQ(uploadAndPing(dialog, group), u"TeTe"_s);
        }
    }
}

TEST_F(GenerateDialogTest, WithoutAnAnnouncementAddressItsBoxIsOffAndSaysWhy)
{
    struct Case
    {
        const char* name;
        QString pingUrl;
        QString notifyUrl;
        QString sitemap; // upload and ping boxes, as in uploadAndPing
        QString urllist;
    };

    // Even with FTP on, a missing address leaves that group's ping box clear and disabled, while
    // its upload box stays ticked and enabled.
    const Case kCases[] = {
        {"none set", {}, {}, u"Te-d"_s, u"Te-d"_s},
        {"ping only", u"http://127.0.0.1:9/ping?sitemap="_s, {}, u"TeTe"_s, u"Te-d"_s},
        {"notification only", {}, u"http://127.0.0.1:9/notify?url="_s, u"Te-d"_s, u"TeTe"_s},
    };
    // One project with FTP on serves every case; only the settings change between dialogs.
    siteWithFtpOn(u"1"_s);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Settings::current().SitemapPingUrl = c.pingUrl;
        Settings::current().UrllistNotifyUrl = c.notifyUrl;
        GenerateDialog dialog(m_main, m_runs);
        EXPECT_EQ(uploadAndPing(dialog, "Sitemap"), c.sitemap);
        EXPECT_EQ(uploadAndPing(dialog, "Urllist"), c.urllist);
        // The dialog is shown because isVisible is false for a child of a hidden window.
        dialog.show();
        EXPECT_EQ(child<QLabel>(dialog, "lblSitemapPingOff")->isVisible(), c.pingUrl.isEmpty());
        // The label text is the same in every case; only whether it shows follows the address.
        EXPECT_EQ(child<QLabel>(dialog, "lblSitemapPingOff")->text(), Translator::text(6471));
        EXPECT_EQ(child<QLabel>(dialog, "lblUrllistPingOff")->isVisible(), c.notifyUrl.isEmpty());
        EXPECT_EQ(child<QLabel>(dialog, "lblUrllistPingOff")->text(), Translator::text(6472));
        // Turning the upload off and on again leaves an unset announcement off.
        child<QCheckBox>(dialog, "chkSitemapFtp")->click();
        child<QCheckBox>(dialog, "chkSitemapFtp")->click();
        EXPECT_EQ(uploadAndPing(dialog, "Sitemap"), c.sitemap);
        // Both groups are ticked by default, so Generate starts two runs, the sitemap first, and
        // each ends in "ping1" only where its address is set.
        child<QPushButton>(dialog, "cmdGo")->click();
        ASSERT_EQ(m_runs.runs.size(), 2);
        EXPECT_EQ(m_runs.runs[0].endsWith(u"ping1"_s), !c.pingUrl.isEmpty());
        EXPECT_EQ(m_runs.runs[1].endsWith(u"ping1"_s), !c.notifyUrl.isEmpty());
        // m_runs belongs to the fixture and would carry this case's runs into the next.
        m_runs.runs.clear();
    }
}

TEST_F(GenerateDialogTest, GenerateStoresThePathsCommitsAndRunsEachGroupWithItsOwnChoices)
{
    setAnnouncementAddresses();
    const qint32 site = siteWithFtpOn(u"1"_s);
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));
    const QString folder = project.projectPath();
    GenerateDialog dialog(m_main, m_runs);
    // Both file boxes start with the default name in the project's folder.
    EXPECT_EQ(child<QLineEdit>(dialog, "txtSitemapFile")->text(), folder + u"/sitemap.xml"_s);
    EXPECT_EQ(child<QLineEdit>(dialog, "txtUrllistFile")->text(), folder + u"/urllist.txt"_s);

    // The URL list: another case of the default name, opened, not uploaded.
    child<QLineEdit>(dialog, "txtUrllistFile")->setText(folder + u"/URLLIST.txt"_s);
    child<QCheckBox>(dialog, "chkUrllistOpen")->click();
    child<QCheckBox>(dialog, "chkUrllistFtp")->click();
    // Clearing the sitemap's ping while leaving its upload on gives "upload1 ping0" below.
    child<QCheckBox>(dialog, "chkSitemapPing")->click();
    child<QPushButton>(dialog, "cmdGo")->click();

    // The untouched default sitemap path is handed over empty, the URL-list path is handed over as
    // typed even though it differs only in case, and the commit comes after both paths.
    EXPECT_EQ(m_main.calls,
              QStringList({u"sitemap="_s, u"urllist="_s + folder + u"/URLLIST.txt"_s, u"commit"_s}));
    // Runs go out silent, unlogged and with options. The other flags follow each group's boxes;
    // clearing the URL list's upload also cleared its ping.
    EXPECT_EQ(
        m_runs.runs,
        QStringList({QStringLiteral("sitemap %1 silent1 log0 options1 open0 upload1 ping0").arg(site),
                     QStringLiteral("urllist %1 silent1 log0 options1 open1 upload0 ping0").arg(site)}));
    // Generate accepts the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(GenerateDialogTest, WithBothGroupsClearGenerateOnlyCommits)
{
    siteWithFtpOn(u"1"_s);
    GenerateDialog dialog(m_main, m_runs);
    // With both groups cleared, no path is handed over and no run starts; the project is still
    // committed.
    child<QCheckBox>(dialog, "chkSitemap")->click();
    child<QCheckBox>(dialog, "chkUrllist")->click();
    child<QPushButton>(dialog, "cmdGo")->click();
    EXPECT_EQ(m_main.calls, QStringList{u"commit"_s});
    EXPECT_TRUE(m_runs.runs.isEmpty());
}

TEST_F(GenerateDialogTest, OnlyTheUrlListLeavesTheSitemapPathAlone)
{
    // FTP off: the URL-list run goes without upload or ping, and the cleared sitemap group hands
    // over no path.
    const qint32 site = siteWithFtpOn(u"0"_s);
    GenerateDialog dialog(m_main, m_runs);
    child<QCheckBox>(dialog, "chkSitemap")->click();
    child<QPushButton>(dialog, "cmdGo")->click();
    EXPECT_EQ(m_main.calls, QStringList({u"urllist="_s, u"commit"_s}));
    EXPECT_EQ(m_runs.runs,
              QStringList{QStringLiteral("urllist %1 silent1 log0 options1 open0 upload0 ping0").arg(site)});
}

TEST_F(GenerateDialogTest, TheFilePickerTakesAChosenPathAndLeavesTheBoxWhenCancelled)
{
    siteWithFtpOn(u"1"_s);
    PickerHost host;
    // The picker host is process-wide; it is removed again before the checks, since host lives
    // only in this test.
    StoreHost::install(&host);
    GenerateDialog dialog(m_main, m_runs);
    auto* path = child<QLineEdit>(dialog, "txtSitemapFile");
    const QString before = path->text();
    // The picker answers empty, which counts as cancelled: the box keeps its text.
    child<QPushButton>(dialog, "btnSitemapFile")->click();
    EXPECT_EQ(path->text(), before);
    host.answer = u"/srv/www/map.xml"_s;
    // A chosen path replaces the box's text.
    child<QPushButton>(dialog, "btnSitemapFile")->click();
    EXPECT_EQ(path->text(), u"/srv/www/map.xml"_s);
    // The URL-list button uses the same host, so it takes the same answer.
    child<QPushButton>(dialog, "btnUrllistFile")->click();
    EXPECT_EQ(child<QLineEdit>(dialog, "txtUrllistFile")->text(), u"/srv/www/map.xml"_s);
    // A file in another project's folder is refused by the run: the dialog asks no replace question for it.
    const qint32 other = addProject(u"http://other.example/"_s);
    // Moving the other project into its own folder gives it a path distinct from this project's.
    Connections::execute(u"UPDATE [TAB]Projects SET ProjectPath = 'Projects/Other' WHERE ProjectId = ?"_s,
                         {other});
    ProjectRecord otherProject;
    ASSERT_TRUE(otherProject.load(other));
    host.answer = otherProject.projectPath() + u"/sitemap.xml"_s;
    child<QPushButton>(dialog, "btnSitemapFile")->click();
    StoreHost::install(nullptr);
    // Three paths were chosen; only the one in the other project's folder is reported as refused.
    EXPECT_EQ(host.refusals, QList<bool>({false, false, true}));
    // Four picks in all, counting the cancelled first one; index 2 is the URL-list pick.
    ASSERT_EQ(host.filters.size(), 4);
    // The sitemap's filter ends with an XML entry and then all files; the URL list's offers all
    // files only.
    EXPECT_TRUE(host.filters[0].endsWith(u" (*.xml)|*.xml|Files (*.*)|*.*"_s)) << qPrintable(host.filters[0]);
    EXPECT_EQ(host.filters[2], u"Files (*.*)|*.*"_s);
}

TEST_F(GenerateDialogTest, GenerateEndsByNamingTheFilesItWrote)
{
    const qint32 site = siteWithFtpOn(u"0"_s);
    addUrl(site, u"http://www.example.com/"_s);
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));
    const QString folder = project.projectPath();
    RecordingPrompter prompter;
    // A real run with the no-op uploader, so the files are written; FTP is off, so nothing is
    // uploaded.
    PublishingRun runs(m_uploader);
    GenerateDialog dialog(m_main, runs);
    child<QPushButton>(dialog, "cmdGo")->click();

    // Exactly one message: it begins with text 161, and names and proves both written files.
    ASSERT_EQ(prompter.texts().size(), 1) << qPrintable(prompter.texts().join(u'|'));
    const QString message = prompter.texts().first();
    EXPECT_TRUE(message.startsWith(Translator::text(161))) << qPrintable(message);
    for (const char* name : {"/sitemap.xml", "/urllist.txt"}) {
        EXPECT_TRUE(message.contains(folder + QLatin1String(name))) << qPrintable(message);
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1String(name))) << name;
    }
}

TEST_F(GenerateDialogTest, CancelAndEscCloseWithoutStoringOrRunning)
{
    siteWithFtpOn(u"1"_s);
    // Both the Cancel button and Esc reject and hide the dialog.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel");
        GenerateDialog dialog(m_main, m_runs);
        dialog.show();
        if (byKey)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            child<QPushButton>(dialog, "cmdCancel")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Across both ways, no path, commit or run was recorded.
    EXPECT_TRUE(m_main.calls.isEmpty());
    EXPECT_TRUE(m_runs.runs.isEmpty());
}

TEST_F(GenerateDialogTest, Screenshot)
{
    siteWithFtpOn(u"1"_s);
    // The window texts are registered so every layout language can translate the form; they are
    // cleared again after the loop.
    FormTranslation::addProcedures(GeneratorWindowTexts::procedures());
    for (const LayoutLanguage::Texts texts : LayoutLanguage::kAll) {
        const LayoutLanguage language(texts);
        GenerateDialog dialog(m_main, m_runs);
        // Clearing the URL list's upload leaves it "-e-d", so the picture holds both groups'
        // states.
        child<QCheckBox>(dialog, "chkUrllistFtp")->click();
        dialog.show();
        // The picture is for both groups: the sitemap uploaded, the URL list kept local with no announcement.
        EXPECT_EQ(uploadAndPing(dialog, "Sitemap"), u"Te-d"_s);
        EXPECT_EQ(uploadAndPing(dialog, "Urllist"), u"-e-d"_s);
        // Each language's layout is checked under its own name.
        LayoutCheck::expectFits(dialog, u"generate-dialog-"_s + LayoutLanguage::name(texts));
    }
    FormTranslation::clearProcedures();
}

} // namespace
