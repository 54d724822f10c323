/*
 * Drives the real new-site wizard through its pages by clicking its buttons and editing child
 * widgets found by object name. A local HTTP server stands in for the site, and a recording
 * FTP-actions object stands in for uploads. The tests wait on the wizard's signals and then check
 * the rows the finish wrote to the project, URL, parameter and crawler-queue tables, and the
 * prompts collected by the fixture's prompter. The page order used is intro, address, optional
 * server check, options, FTP, first steps and finish. Some tests save screenshots to the temp
 * folder.
 */
#include "ui/wizard/NewSiteWizard.h"

#include <iostream>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "foundation/ui/PasswordBox.h"
#include "foundation/ui/ProgressWindow.h"
#include "generators/ProjectDbFixture.h"
#include "publish/FtpSettings.h"
#include "sources/SiteSearchImport.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/UrlKeys.h"
#include "support/TestHttpServer.h"
#include "ui/wizard/NewSiteFtpActions.h"
#include "ui/wizard/NewSiteFtpPage.h"
#include "ui/wizard/NewSiteWizardLauncher.h"
#include "ui/wizard/NewSiteWizardRules.h"

namespace {

// Upper bound for every signal wait; a wait that runs out fails the test instead of hanging it.
constexpr int kWaitMs = 30000;

/// Records what the FTP page's buttons start, and the host of the settings made current before.
class RecordingFtpActions final : public NewSiteFtpActions
{
public:
    // Reads the host from the settings current at call time, so the record shows what the page
    // made current before calling.
    void testSettings(QWidget* parent) override
    {
        Q_UNUSED(parent);
        calls << QStringLiteral("test ") + FtpSettings::current()->value(QStringLiteral("Host"));
    }

    void uploadVerification(VerificationEngine engine, QWidget* parent) override
    {
        Q_UNUSED(parent);
        calls << (engine == VerificationEngine::Google ? QStringLiteral("google ") : QStringLiteral("yahoo "))
                     + FtpSettings::current()->value(QStringLiteral("Host"));
    }

    // One entry per button press, in press order: the action name and the host.
    QStringList calls;
};

QString screenshotPath(const QString& name)
{
    // Each named picture goes to a fixed file in the temp folder, so later runs overwrite it.
    return QDir::temp().filePath(QStringLiteral("quarrimondel-wizard-%1.png").arg(name));
}

void screenshot(QWidget& widget, const QString& name)
{
    const QString path = screenshotPath(name);
    // The grab only has content for a widget that is shown.
    EXPECT_TRUE(widget.grab().save(path));
    // The path is printed so the pictures can be found after the run.
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}

class NewSiteWizardTest : public ProjectDbTest
{
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        // Clears the crawler queue's seen-URL state, which would otherwise carry over between
        // tests.
        CrawlerQueue::clearSeen();
        // The wizard reads the clipboard when it is built, so a left-over address would prefill
        // the address box.
        QApplication::clipboard()->clear();
        // The project address used by most tests: the "/site/" folder on the local server.
        m_site = m_server.url(QStringLiteral("/site/"));
    }

    std::unique_ptr<NewSiteWizard> makeWizard()
    {
        // The wizard keeps a reference to the fixture's actions object, so the fixture must
        // outlive it.
        auto wizard = std::make_unique<NewSiteWizard>(m_actions);
        // Shown so that visibility, focus and screenshot checks see a live window.
        wizard->show();
        return wizard;
    }

    template <typename Widget> static Widget* find(QWidget& wizard, const char* name)
    {
        // Looks up by object name only; a missing widget records a failure naming it and returns
        // null.
        auto* widget = wizard.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static QCheckBox* box(QWidget& wizard, const char* name) { return find<QCheckBox>(wizard, name); }

    static QLineEdit* edit(QWidget& wizard, const char* name) { return find<QLineEdit>(wizard, name); }

    // Clicking the button, rather than calling next() directly, runs the same page checks a user's
    // click would.
    static void clickNext(QWizard& wizard) { wizard.button(QWizard::NextButton)->click(); }

    /// From the start to the first-steps page with the address given, the server check skipped and only
    /// the listed first steps ticked.
    void toStepsPage(NewSiteWizard& wizard, const QString& address, const QStringList& steps)
    {
        clickNext(wizard);
        edit(wizard, "inURL")->setText(address);
        // Skipping the check sends no request and goes straight from the address page to the
        // options page.
        box(wizard, "chkSkipCheck")->setChecked(true);
        clickNext(wizard);
        ASSERT_EQ(wizard.currentId(), NewSiteWizard::OptionsPage);
        // Options to FTP, then FTP to first steps.
        clickNext(wizard);
        clickNext(wizard);
        ASSERT_EQ(wizard.currentId(), NewSiteWizard::StepsPage);
        // Every step is set explicitly, because some defaults depend on earlier pages; for
        // example, the wait step is ticked when FTP is on.
        for (const char* step : {"optRobotsTxt", "optCustom404", "optGoogleImport", "optScanNow", "optWait"})
            box(wizard, step)->setChecked(steps.contains(QString::fromLatin1(step)));
    }

    /// Next on the first-steps page (captioned Finish) and the finish to its end.
    void finish(NewSiteWizard& wizard)
    {
        // The spy is made before the click so that an acceptance during the click is not missed.
        QSignalSpy accepted(&wizard, &QDialog::accepted);
        clickNext(wizard);
        // The wizard reaches the finish page at once, and the finish then runs on until the dialog
        // accepts.
        ASSERT_EQ(wizard.currentId(), NewSiteWizard::FinishPage);
        ASSERT_TRUE(accepted.wait(kWaitMs));
    }

    QString projectValue(qint32 projectId, const QString& column)
    {
        // The column name is pasted into the SQL; only the project id is bound.
        return Connections::scalar(Connections::main(),
                                   QStringLiteral("SELECT %1 FROM Projects WHERE ProjectId = ?").arg(column),
                                   {projectId})
            .toString();
    }

    QStringList rows(const QSqlDatabase& db, const QString& sql, qint32 projectId)
    {
        // The SQL's single placeholder is bound to the project id.
        QSqlQuery query = Connections::query(db, sql, {projectId});
        QStringList values;
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            // Each row becomes one string with columns joined by '|', so a whole row compares as a
            // single value, such as "-1|url|url|-1|-1|1|1|hash|1".
            values << columns.join(QLatin1Char('|'));
        }
        return values;
    }

    TestHttpServer m_server;
    RecordingFtpActions m_actions;
    QString m_site;
};

TEST_F(NewSiteWizardTest, ClipboardAddressOpensTheWizardTrimmed)
{
    struct Case
    {
        const char* clipboard;
        const char* address;
        const char* name;
    };

    const Case cases[] = {
        {" HTTP://x.y ", "HTTP://x.y", "HTTP://x.y"},
        {"http://www.x.y/shop/", "http://www.x.y/shop/", "x.y/shop"},
        {"htt", "http://", ""},
        {"ftp://x", "http://", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        // Built without being shown: the prefill happens in construction.
        NewSiteWizard wizard(m_actions);
        EXPECT_EQ(edit(wizard, "inURL")->text(), QString::fromUtf8(c.address));
        EXPECT_EQ(edit(wizard, "inProjectName")->text(), QString::fromUtf8(c.name));
    }
}

TEST_F(NewSiteWizardTest, AddressBoxTakesTypingAfterTheSchemeAndIsNormalisedWhenLeft)
{
    auto wizard = makeWizard();
    wizard->activateWindow();
    // Typing by key clicks needs the window active, or focus and key events go elsewhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::IntroPage);
    QLineEdit* url = edit(*wizard, "inURL");
    clickNext(*wizard);
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::AddressPage);
    // Arriving on the address page puts focus in the address box.
    ASSERT_TRUE(url->hasFocus());
    // The box already holds the scheme, so typed text lands after it, and the project name follows
    // each keystroke.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a.b.c/shop/index.html?x=1"));
    EXPECT_EQ(url->text(), QStringLiteral("http://a.b.c/shop/index.html?x=1"));
    EXPECT_EQ(edit(*wizard, "inProjectName")->text(), QStringLiteral("b.c/shop/index.html?x=1 [a]"));

    // Moving focus out of the box trims the address to its folder and renames the project from the
    // trimmed address.
    edit(*wizard, "inProjectName")->setFocus();
    EXPECT_EQ(url->text(), QStringLiteral("http://a.b.c/shop/"));
    EXPECT_EQ(edit(*wizard, "inProjectName")->text(), QStringLiteral("b.c/shop [a]"));
}

TEST_F(NewSiteWizardTest, MissingAddressIsRefusedWithAYellowBox)
{
    auto wizard = makeWizard();
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    clickNext(*wizard);
    QLineEdit* url = edit(*wizard, "inURL");
    // Blank text counts as a missing address, as does a bare scheme.
    url->setText(QStringLiteral("   "));
    clickNext(*wizard);

    // The refusal shows exactly one prompt, with text 485.
    EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(485)});
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::AddressPage);
    EXPECT_EQ(url->text(), QStringLiteral("http://"));
    // Pale yellow marks the refused box, and the box is reset to the bare scheme with focus back
    // in it.
    EXPECT_EQ(url->palette().color(QPalette::Base), QColor(255, 255, 192));
    EXPECT_TRUE(url->hasFocus());
    // Refusal happens before any request is sent.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(NewSiteWizardTest, SkippedCheckGoesOnAtOnceAndBackSkipsTheCheckPage)
{
    auto wizard = makeWizard();
    clickNext(*wizard);
    // Typed without the scheme and moved on by Enter: the box never lost the focus.
    edit(*wizard, "inURL")->setText(QStringLiteral("127.0.0.1:%1/site/page.html").arg(m_server.port()));
    // Skipping the check means the case-sensitivity box is never preset from headers, so it keeps
    // the tick set here.
    box(*wizard, "chkSkipCheck")->setChecked(true);
    box(*wizard, "chkCaseSensitive")->setChecked(true);
    clickNext(*wizard);
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::OptionsPage);
    // Moving on with Next still trims "page.html" away, even though the box never lost focus.
    EXPECT_EQ(edit(*wizard, "inURL")->text(), m_site);
    EXPECT_TRUE(box(*wizard, "chkCaseSensitive")->isChecked());
    EXPECT_TRUE(m_server.requests().isEmpty());

    // Back from options goes to the address page; the check page is not revisited.
    wizard->button(QWizard::BackButton)->click();
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::AddressPage);
    EXPECT_TRUE(wizard->button(QWizard::NextButton)->isEnabled());
    EXPECT_TRUE(wizard->button(QWizard::BackButton)->isEnabled());
}

TEST_F(NewSiteWizardTest, WaitForUploadIsOfferedOnlyWithFtpOn)
{
    auto wizard = makeWizard();
    clickNext(*wizard);
    edit(*wizard, "inURL")->setText(m_site);
    box(*wizard, "chkSkipCheck")->setChecked(true);
    clickNext(*wizard);
    clickNext(*wizard);
    // With the check skipped, two Nexts reach the FTP page, whose settings frame stays hidden
    // while FTP is off.
    ASSERT_EQ(wizard->currentId(), NewSiteWizard::FtpPage);
    QWidget* frame = find<QWidget>(*wizard, "fraFTP");
    EXPECT_FALSE(frame->isVisible());
    clickNext(*wizard);
    QCheckBox* wait = box(*wizard, "optWait");
    EXPECT_FALSE(wait->isChecked());
    // Waiting for the upload needs FTP on, so with it off the step is unticked and disabled.
    EXPECT_FALSE(wait->isEnabled());
    // Text 393 is the caption Next shows on the last page before the finish.
    EXPECT_EQ(wizard->button(QWizard::NextButton)->text(), Translator::text(393));

    wizard->button(QWizard::BackButton)->click();
    // Back to FTP, and ticking it shows the frame; on return the wait step is ticked and enabled.
    box(*wizard, "chkFtpOn")->setChecked(true);
    EXPECT_TRUE(frame->isVisible());
    clickNext(*wizard);
    EXPECT_TRUE(wait->isChecked());
    EXPECT_TRUE(wait->isEnabled());
}

TEST_F(NewSiteWizardTest, FtpButtonsUseTheSettingsAsThePageShowsThem)
{
    auto wizard = makeWizard();
    // The FTP controls exist before their page is reached, so they are set here from the intro
    // page.
    box(*wizard, "chkFtpOn")->setChecked(true);
    edit(*wizard, "txtFtpHost")->setText(QStringLiteral("ftp.one"));
    find<QPushButton>(*wizard, "cmdTestFTP")->click();
    // The host changes between presses, so each recorded host shows the form was read at the
    // moment of that press.
    edit(*wizard, "txtFtpHost")->setText(QStringLiteral("ftp.two"));
    find<QPushButton>(*wizard, "cmdFtpValid")->click();
    find<QPushButton>(*wizard, "cmdFtpValidY")->click();
    EXPECT_EQ(m_actions.calls,
              (QStringList{QStringLiteral("test ftp.one"),
                           QStringLiteral("google ftp.two"),
                           QStringLiteral("yahoo ftp.two")}));
}

TEST_F(NewSiteWizardTest, FtpPageReadsProxyKindAndServerTypeByControl)
{
    NewSiteWizard wizard(m_actions);
    // The FTP page is found by its object name.
    auto* page = wizard.findChild<NewSiteFtpPage*>(QStringLiteral("apSetting(2)"));
    ASSERT_NE(page, nullptr);
    const char* const kinds[] = {
        "optFtpNoProxy", "optFtpUserProxy", "optFtpLoginProxy", "optFtpOpenProxy", "optFtpSiteProxy"};
    // Radio button N gives ProxyType N, while the combo cycles 0, 1, 2, 0, 1 and must come back
    // unchanged as Type.
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kinds[kind]);
        find<QRadioButton>(wizard, kinds[kind])->setChecked(true);
        find<CodeComboBox>(wizard, "qxcFtpAuth")->setValue(kind % 3);
        // The serial text is parsed back, so the round trip form → text → settings is what is
        // checked.
        const FtpSettings settings(FtpSettings::fromForm(*page).serialText);
        EXPECT_EQ(settings.number(QStringLiteral("ProxyType")), kind);
        EXPECT_EQ(settings.number(QStringLiteral("Type")), kind % 3);
    }
}

TEST_F(NewSiteWizardTest, FtpPageStoresThePasswordTheBoxShowsAtTheEnd)
{
    NewSiteWizard wizard(m_actions);
    auto* page = wizard.findChild<NewSiteFtpPage*>(QStringLiteral("apSetting(2)"));
    ASSERT_NE(page, nullptr);
    auto* box = find<PasswordBox>(wizard, "txtFtpPassword");
    // Typed keys, not setText, so the box's own editing path produces the value.
    QTest::keyClicks(box, QStringLiteral("xy"));
    EXPECT_EQ(FtpSettings(FtpSettings::fromForm(*page).serialText).readPassword(QStringLiteral("Password")),
              QStringLiteral("xy"));
    // After erasing both characters, the stored value is empty rather than the earlier "xy".
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(FtpSettings(FtpSettings::fromForm(*page).serialText).value(QStringLiteral("Password")),
              QString());
}

TEST_F(NewSiteWizardTest, ServerCheckPresetsCaseSensitivityFromTheHeaders)
{
    struct Case
    {
        const char* name;
        QByteArray header;
        QByteArray value;
        bool caseSensitive;
    };

    const Case cases[] = {
        {"IIS server", "Server", "Microsoft-IIS/10.0", false},
        {"powered by iis", "X-Powered-By", "iis", false},
        {"nginx", "Server", "nginx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts its own header on the "/site/" answer.
        m_server.addRoute("/site/", TestHttpRoute{200, {}, {{c.header, c.value}}, "<html></html>"});
        auto wizard = makeWizard();
        clickNext(*wizard);
        edit(*wizard, "inURL")->setText(m_site);
        // Set opposite to the expected result, so a pass shows the check changed the box.
        box(*wizard, "chkCaseSensitive")->setChecked(!c.caseSensitive);
        QSignalSpy ended(wizard.get(), &NewSiteWizard::serverCheckEnded);
        clickNext(*wizard);
        EXPECT_EQ(wizard->currentId(), NewSiteWizard::CheckPage);
        // While the check runs, both Back and Next are disabled.
        EXPECT_FALSE(wizard->button(QWizard::BackButton)->isEnabled());
        EXPECT_FALSE(wizard->button(QWizard::NextButton)->isEnabled());
        ASSERT_TRUE(ended.wait(kWaitMs));
        // The signal's first argument reports success.
        EXPECT_TRUE(ended.first().first().toBool());
        EXPECT_EQ(wizard->currentId(), NewSiteWizard::OptionsPage);
        EXPECT_EQ(box(*wizard, "chkCaseSensitive")->isChecked(), c.caseSensitive);

        // Back from options skips the check page and returns to the address page.
        wizard->button(QWizard::BackButton)->click();
        EXPECT_EQ(wizard->currentId(), NewSiteWizard::AddressPage);
    }
    // A successful check shows no prompt.
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

TEST_F(NewSiteWizardTest, FailedServerCheckShowsTheAddressAndErrorAndReturns)
{
    // Listening and then closing leaves a local port with nothing behind it, so connecting there
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    // The other failure: the server answers with status 500.
    m_server.addRoute("/broken/", TestHttpRoute{500, {}, {}, "oops"});

    for (const QString& address : {m_server.url(QStringLiteral("/broken/")), closedUrl}) {
        SCOPED_TRACE(address.toStdString());
        m_prompter.requests.clear();
        auto wizard = makeWizard();
        clickNext(*wizard);
        edit(*wizard, "inURL")->setText(address);
        QSignalSpy ended(wizard.get(), &NewSiteWizard::serverCheckEnded);
        clickNext(*wizard);
        ASSERT_TRUE(ended.wait(kWaitMs));
        // A failed check reports false and returns to the address page with Next usable again.
        EXPECT_FALSE(ended.first().first().toBool());
        EXPECT_EQ(wizard->currentId(), NewSiteWizard::AddressPage);
        EXPECT_TRUE(wizard->button(QWizard::NextButton)->isEnabled());

        ASSERT_EQ(m_prompter.requests.size(), 1);
        const Prompt::Request& box = m_prompter.requests.first();
        EXPECT_EQ(box.icon, Prompt::Icon::Critical);
        // The prompt reads text 487, a blank line, a line "488 address", a line "489 error" whose
        // error part is not blank, a blank line, and text 490.
        EXPECT_TRUE(box.text.startsWith(Translator::text(487) + QStringLiteral("\n\n")));
        EXPECT_TRUE(
            box.text.contains(Translator::text(488) + QLatin1Char(' ') + address + QLatin1Char('\n')));
        // Locates the error line so that its text after the label can be checked for content.
        const qsizetype error = box.text.indexOf(Translator::text(489) + QLatin1Char(' '));
        ASSERT_GE(error, 0);
        const QString errorText =
            box.text.mid(error + Translator::text(489).size() + 1).section(QLatin1Char('\n'), 0, 0);
        EXPECT_FALSE(errorText.trimmed().isEmpty());
        EXPECT_TRUE(box.text.endsWith(QStringLiteral("\n\n") + Translator::text(490)));
    }
}

TEST_F(NewSiteWizardTest, CancelDuringTheCheckDropsItsAnswer)
{
    TestHttpRoute slow{200, {}, {{"Server", "nginx"}}, "<html></html>"};
    // Holding the answer for 1.5 seconds keeps the check busy while the test cancels.
    slow.delayMs = 1500;
    m_server.addRoute("/site/", slow);
    auto wizard = makeWizard();
    clickNext(*wizard);
    edit(*wizard, "inURL")->setText(m_site);
    QSignalSpy ended(wizard.get(), &NewSiteWizard::serverCheckEnded);
    QSignalSpy received(&m_server, &TestHttpServer::requestReceived);
    clickNext(*wizard);
    ASSERT_EQ(wizard->currentId(), NewSiteWizard::CheckPage);
    screenshot(*wizard, QStringLiteral("3-check"));
    // While the slow server keeps its answer, page and progress window name the address and stay busy.
    EXPECT_EQ(find<QLabel>(*wizard, "lblCheckTarget")->text(), m_site);
    EXPECT_TRUE(find<QLabel>(*wizard, "lblCheckTarget")->isVisible());
    // A progress bar with maximum 0 shows Qt's busy indicator rather than a percentage.
    EXPECT_EQ(find<QProgressBar>(*wizard, "pbCheck")->maximum(), 0);
    auto* progress = wizard->findChild<ProgressWindow*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->lblInfo()->text().endsWith(m_site));
    EXPECT_EQ(progress->pbStatus()->maximum(), 0);
    // With no override cursor the shape counts as an arrow, so only a real wait cursor passes.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    // Cancelling only after the server has the request means the answer is really on its way.
    if (received.isEmpty()) {
        ASSERT_TRUE(received.wait(kWaitMs));
    }
    wizard->button(QWizard::CancelButton)->click();
    EXPECT_FALSE(wizard->isVisible());
    // 2.5 seconds is longer than the 1.5-second delay, so the answer arrives in that time and must
    // be dropped without ending the check.
    EXPECT_FALSE(ended.wait(2500));
    // The dropped nginx answer must not touch the case box, and no project is made.
    EXPECT_FALSE(box(*wizard, "chkCaseSensitive")->isChecked());
    EXPECT_EQ(wizard->outcome().newProjectId, 0);
    EXPECT_EQ(
        Connections::scalar(Connections::main(), QStringLiteral("SELECT count(*) FROM Projects")).toInt(), 0);
}

TEST_F(NewSiteWizardTest, FinishWritesTheProjectItsMainUrlAndSessionFilters)
{
    auto wizard = makeWizard();
    // The apostrophe checks that the address is stored and hashed as typed.
    const QString address = m_server.url(QStringLiteral("/Tom's/"));
    toStepsPage(*wizard, address, {});
    edit(*wizard, "inProjectName")->setText(QStringLiteral("My site"));
    box(*wizard, "chkCaseSensitive")->setChecked(true);
    // Unticking groups 1 and 2 keeps groups 0 and 3, so the check list holds the images and then
    // the rest.
    box(*wizard, "chkCheckExt(1)")->setChecked(false);
    box(*wizard, "chkCheckExt(2)")->setChecked(false);
    edit(*wizard, "inExtentions")->setText(QStringLiteral("htm,php"));
    edit(*wizard, "txtFtpHost")->setText(QStringLiteral("ftp.example.com"));
    edit(*wizard, "txtFtpUsername")->setText(QStringLiteral("me"));
    finish(*wizard);

    const WizardOutcome outcome = wizard->outcome();
    EXPECT_TRUE(outcome.finished);
    ASSERT_GT(outcome.newProjectId, 0);
    EXPECT_FALSE(outcome.startCrawl);
    const qint32 id = outcome.newProjectId;
    const QStringList fields = {QStringLiteral("ProjectName"),
                                QStringLiteral("MainUrl"),
                                QStringLiteral("CaseSensitive"),
                                QStringLiteral("ExtentionList"),
                                QStringLiteral("ExtentionCheckList"),
                                QStringLiteral("RemoveSlash"),
                                QStringLiteral("Sitemap_DateInclude"),
                                QStringLiteral("Sitemap_PriorityInclude"),
                                QStringLiteral("Sitemap_FrequencyInclude"),
                                QStringLiteral("RemoveHtmlComments"),
                                QStringLiteral("CrawlPriority"),
                                QStringLiteral("Custom404")};
    QStringList values;
    for (const QString& field : fields)
        values << projectValue(id, field);
    // True is stored as "-1". The remaining values are the defaults the finish writes, with
    // Custom404 empty since the not-found step is off.
    EXPECT_EQ(values,
              (QStringList{QStringLiteral("My site"),
                           address,
                           QStringLiteral("-1"),
                           QStringLiteral("htm,php"),
                           QStringLiteral("gif,jpeg,jpg,png,tif,log,mid,mp3,txt,wav"),
                           QStringLiteral("0"),
                           QStringLiteral("1"),
                           QStringLiteral("1"),
                           QStringLiteral("1"),
                           QStringLiteral("1"),
                           QStringLiteral("100"),
                           QString()}));

    // Upload off still stores every key, as the page showed them.
    const FtpSettings ftp(projectValue(id, QStringLiteral("FtpSettings")));
    // Every known key must appear as "key=" in the serial text, even while FTP is off.
    for (const QString& key : FtpSettings::keys())
        EXPECT_TRUE(ftp.serialText().contains(key + QLatin1Char('='))) << key.toStdString();
    EXPECT_EQ(ftp.value(QStringLiteral("FtpOn")), QStringLiteral("0"));
    EXPECT_EQ(ftp.value(QStringLiteral("FtpGZ")), QStringLiteral("1"));
    EXPECT_EQ(ftp.value(QStringLiteral("Host")), QStringLiteral("ftp.example.com"));
    EXPECT_EQ(ftp.value(QStringLiteral("Port")), QStringLiteral("21"));
    EXPECT_EQ(ftp.value(QStringLiteral("Directory")), QStringLiteral("/"));

    // The main URL as typed, apostrophe included, hashed as the crawler will hash it.
    const qint32 hash = UrlKeys::storeKey(address, UrlCase::Sensitive, TrailingSlash::Keep, address).hash;
    // Exactly one URL row for the main address, marked manual, included and crawled, with priority
    // 1, frequency 1 and a non-empty temp key.
    EXPECT_EQ(
        rows(Connections::main(),
             QStringLiteral("SELECT Manual, URL, FullURL, Include, Crawl, Priority, Frequency, UrlHash, "
                            "length(TempKey) > 0 FROM URLs WHERE ProjectId = ?"),
             id),
        QStringList{QStringLiteral("-1|%1|%1|-1|-1|1|1|%2|1").arg(address).arg(hash)});
    // Session filtering is on by default, so every session-id name is stored, in list order.
    EXPECT_EQ(
        rows(Connections::main(),
             QStringLiteral("SELECT ParamText FROM ParamRemove WHERE ProjectId = ? ORDER BY ParamRemoveId"),
             id),
        NewSiteWizardRules::sessionIdNames());
    // The finish leaves 8 distinct temp keys on the parameter rows.
    EXPECT_EQ(rows(Connections::main(),
                   QStringLiteral("SELECT count(DISTINCT TempKey) FROM ParamRemove WHERE ProjectId = ?"),
                   id),
              QStringList{QStringLiteral("8")});
    // With the check skipped and no step ticked, the site is never asked.
    EXPECT_TRUE(m_server.requests().isEmpty()) << "no step asked the site";
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

TEST_F(NewSiteWizardTest, WithoutScanOrWaitCrawlingIsOffAfterwards)
{
    // Crawling runs before the finish so that the test can see the finish stop it.
    CrawlDriver::run();
    ASSERT_TRUE(CrawlDriver::isRunning());
    auto wizard = makeWizard();
    toStepsPage(*wizard, m_site, {});
    // With session filtering off, no parameter rows are written.
    box(*wizard, "chkFilterSession")->setChecked(false);
    finish(*wizard);
    EXPECT_FALSE(CrawlDriver::isRunning());
    EXPECT_FALSE(wizard->outcome().startCrawl);
    const qint32 id = wizard->outcome().newProjectId;
    EXPECT_TRUE(
        rows(Connections::queue(), QStringLiteral("SELECT URL FROM CrawlerQueue WHERE ProjectId = ?"), id)
            .isEmpty());
    EXPECT_TRUE(
        rows(Connections::main(), QStringLiteral("SELECT ParamText FROM ParamRemove WHERE ProjectId = ?"), id)
            .isEmpty());
    // Without the wait step, nothing is added to the list of projects to publish after a crawl.
    EXPECT_TRUE(CrawlerQueue::publishAfterCrawl().isEmpty());
}

TEST_F(NewSiteWizardTest, ScanNowQueuesTheMainUrlAndAsksToCrawl)
{
    auto wizard = makeWizard();
    toStepsPage(*wizard, m_site, {QStringLiteral("optScanNow")});
    finish(*wizard);
    EXPECT_TRUE(wizard->outcome().startCrawl);
    // The wizard only reports that a crawl should start; it does not start one itself.
    EXPECT_FALSE(CrawlDriver::isRunning()) << "the main window switches crawling on";
    // The main URL is queued with "[URL-List]" as its source.
    EXPECT_EQ(rows(Connections::queue(),
                   QStringLiteral("SELECT FullURL, LinkFrom FROM CrawlerQueue WHERE ProjectId = ?"),
                   wizard->outcome().newProjectId),
              QStringList{m_site + QStringLiteral("|[URL-List]")});
    EXPECT_TRUE(CrawlerQueue::publishAfterCrawl().isEmpty());
}

TEST_F(NewSiteWizardTest, WaitingWizardsAppendTheirProjectsToThePublishList)
{
    // Rows 1 and 2 exist, so the first wizard makes project 3.
    addProject(QStringLiteral("http://one/"));
    addProject(QStringLiteral("http://two/"));
    // Three fillers after the first wizard take ids 4 to 6, so the second wizard makes project 7.
    for (const qint32 expected : {3, 7}) {
        auto wizard = makeWizard();
        // FTP must be on before the steps page, or the wait step stays disabled.
        box(*wizard, "chkFtpOn")->setChecked(true);
        toStepsPage(*wizard, m_site, {QStringLiteral("optWait")});
        finish(*wizard);
        EXPECT_EQ(wizard->outcome().newProjectId, expected);
        EXPECT_TRUE(wizard->outcome().startCrawl);
        if (expected == 3) {
            for (int i = 0; i < 3; ++i)
                addProject(QStringLiteral("http://filler/"));
        }
    }
    // Each waiting wizard adds its id wrapped in commas, so ",3," and ",7," run together.
    EXPECT_EQ(CrawlerQueue::publishAfterCrawl(), QStringLiteral(",3,,7,"));
}

TEST_F(NewSiteWizardTest, WithoutASearchEngineTheImportIsOffAndSaysWhy)
{
    // With no search-engine address, the import step starts unticked.
    Settings::current().SearchEngineUrl.clear();
    auto wizard = makeWizard();
    EXPECT_FALSE(box(*wizard, "optGoogleImport")->isChecked());
    toStepsPage(*wizard, m_site, {});
    EXPECT_FALSE(box(*wizard, "optGoogleImport")->isEnabled());
    // Label text 6473 gives the reason the import is off, and it is replaced once an engine
    // address is set.
    EXPECT_EQ(find<QLabel>(*wizard, "lblSetting(10)")->text(), Translator::text(6473));

    Settings::current().SearchEngineUrl = m_server.url(QString());
    auto withEngine = makeWizard();
    toStepsPage(*withEngine, m_site, {QStringLiteral("optGoogleImport")});
    EXPECT_TRUE(box(*withEngine, "optGoogleImport")->isEnabled());
    EXPECT_NE(find<QLabel>(*withEngine, "lblSetting(10)")->text(), Translator::text(6473));
}

TEST_F(NewSiteWizardTest, WaitWithoutScanQueuesTheMainUrlBeforeTheSearchImport)
{
    Settings::current().SearchEngineUrl = m_server.url(QString());
    Settings::current().TimeoutSec = 60;
    // Builds the address the import will request, the same way the import does, so that the server
    // can answer it.
    const QString request = SiteSearchImport::requestAddress(
        m_server.url(QString()), SiteSearchImport::hostText(m_site), QStringLiteral("en"));
    // The served page links to one page on the site and one page elsewhere.
    m_server.addPage(QUrl(request).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority),
                     QStringLiteral("<a href=\"%1a.html\">a</a> <a href=\"http://other.org/\">b</a>")
                         .arg(m_site)
                         .toUtf8());
    auto wizard = makeWizard();
    box(*wizard, "chkFtpOn")->setChecked(true);
    toStepsPage(*wizard, m_site, {QStringLiteral("optWait"), QStringLiteral("optGoogleImport")});
    finish(*wizard);
    EXPECT_TRUE(wizard->outcome().startCrawl);
    // The main URL is queued first, then only the on-site link, marked as coming from the search
    // import; the off-site link is left out.
    EXPECT_EQ(
        rows(Connections::queue(),
             QStringLiteral("SELECT FullURL, LinkFrom FROM CrawlerQueue WHERE ProjectId = ? "
                            "ORDER BY CrawlerQueueId"),
             wizard->outcome().newProjectId),
        (QStringList{m_site + QStringLiteral("|[URL-List]"), m_site + QStringLiteral("a.html|[GOOGLE]")}));
    // The import prompts nothing.
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

/// The finish's not-found probe against a site that answers the page that cannot exist with 200.
class NotFoundSelection : public NewSiteWizardTest
{
protected:
    // The body the server returns, with status 200, for the probe page that should not exist.
    const QString kPage = QStringLiteral("<html><body>Sorry, this page is gone.</body></html>");

    /// A wizard whose probe asks for a page the server knows; the selection is answered by `answer`.
    std::unique_ptr<NewSiteWizard> runToSelection(const std::function<void(NewSiteWizard&)>& answer)
    {
        // Two generators with the same seed: one draws the name to serve here, and the other gives
        // the wizard the identical first draw.
        QRandomGenerator forTest(11);
        m_random = QRandomGenerator(11);
        m_server.addPage(QStringLiteral("/site/%1.htm").arg(NewSiteWizardRules::probeName(forTest)).toUtf8(),
                         kPage.toUtf8());
        auto wizard = makeWizard();
        // Must be set before the finish, which draws the probe name from this source.
        wizard->setRandomSource(&m_random);
        toStepsPage(*wizard, m_site, {QStringLiteral("optCustom404"), QStringLiteral("optScanNow")});
        // Counts how many times the selection is shown, to prove it opens once.
        m_shown = 0;
        QObject::connect(
            wizard.get(), &NewSiteWizard::notFoundSelectionShown, wizard.get(), [&, w = wizard.get()] {
                ++m_shown;
                answer(*w);
            });
        // Waiting on finished covers both accepting and closing.
        QSignalSpy closed(wizard.get(), &QDialog::finished);
        clickNext(*wizard);
        EXPECT_TRUE(closed.wait(kWaitMs));
        return wizard;
    }

    static void select(NewSiteWizard& wizard, int start, int length)
    {
        // The selection is made in the box that shows the page text.
        auto* page = wizard.findChild<QPlainTextEdit*>(QStringLiteral("txt404Tot"));
        QTextCursor cursor = page->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        page->setTextCursor(cursor);
        // One tick of the selection timer.
        QSignalSpy tick(wizard.findChild<QTimer*>(QStringLiteral("tiSelect404")), &QTimer::timeout);
        EXPECT_TRUE(tick.wait(5000));
    }

    // Reads from m_lastProject, which each test sets from the outcome before calling this.
    QString custom404() { return projectValue(m_lastProject, QStringLiteral("Custom404")); }

    QRandomGenerator m_random;
    int m_shown = 0;
    qint32 m_lastProject = 0;
};

TEST_F(NotFoundSelection, CopiesQualifyingSelectionsAndStoresTheConfirmedText)
{
    // Offset of "Sorry" in the page, so a selection starting there begins after the first
    // character.
    const int sorry = int(kPage.indexOf(QStringLiteral("Sorry")));
    auto wizard = runToSelection([&](NewSiteWizard& w) {
        QLineEdit* text = edit(w, "txt404Text");
        EXPECT_TRUE(text->isVisible());
        EXPECT_EQ(w.findChild<QPlainTextEdit*>(QStringLiteral("txt404Tot"))->toPlainText(), kPage);
        // The intro label is hidden while the not-found selection is shown.
        EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("lblIntro(5)"))->isVisible());
        screenshot(w, QStringLiteral("7-not-found-selection"));
        struct Case
        {
            const char* name;
            int start;
            int length;
            QString expected;
        };
        const Case cases[] = {
            {"from the first character", 0, 6, QStringLiteral("typed")},
            {"one character", sorry, 1, QStringLiteral("typed")},
            {"two or more later in the page", sorry, 11, QStringLiteral("Sorry, this")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Resetting the text before each selection means an unchanged "typed" shows the
            // selection was not copied.
            text->setText(QStringLiteral("typed"));
            select(w, c.start, c.length);
            EXPECT_EQ(text->text(), c.expected);
        }
        find<QPushButton>(w, "cmd404OK")->click();
    });
    EXPECT_EQ(m_shown, 1);
    m_lastProject = wizard->outcome().newProjectId;
    EXPECT_EQ(custom404(), QStringLiteral("Sorry, this"));
    EXPECT_TRUE(wizard->outcome().startCrawl);
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

TEST_F(NotFoundSelection, OkStoresOnlyATextOfThePage)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };

    // The typed text is kept only when it occurs in the page with matching case; otherwise, or
    // when empty, Custom404 is stored empty.
    const Case cases[] = {{"is gone", "is gone"}, {"Is Gone", ""}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto wizard = runToSelection([&](NewSiteWizard& w) {
            edit(w, "txt404Text")->setText(QString::fromUtf8(c.typed));
            find<QPushButton>(w, "cmd404OK")->click();
        });
        m_lastProject = wizard->outcome().newProjectId;
        ASSERT_GT(m_lastProject, 0);
        EXPECT_EQ(custom404(), QString::fromUtf8(c.stored));
    }
}

TEST_F(NotFoundSelection, CancelEndsTheSelectionButTheProjectIsMade)
{
    auto wizard = runToSelection([&](NewSiteWizard& w) {
        edit(w, "txt404Text")->setText(QStringLiteral("is gone"));
        // Cancel here closes only the selection; the finish continues and the project is still
        // made.
        w.button(QWizard::CancelButton)->click();
        EXPECT_TRUE(w.isVisible()) << "the finish goes on";
    });
    EXPECT_EQ(m_shown, 1);
    const WizardOutcome outcome = wizard->outcome();
    m_lastProject = outcome.newProjectId;
    ASSERT_GT(m_lastProject, 0);
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.startCrawl);
    EXPECT_EQ(custom404(), QString());
    // With scan-now ticked, the main URL is still queued after the cancel.
    EXPECT_EQ(rows(Connections::queue(),
                   QStringLiteral("SELECT FullURL FROM CrawlerQueue WHERE ProjectId = ?"),
                   m_lastProject),
              QStringList{m_site});
}

TEST_F(NewSiteWizardTest, RealNotFoundAsksNothing)
{
    auto wizard = makeWizard();
    // The server has no page at the probe's path, so the not-found check sees no text to pick.
    toStepsPage(*wizard, m_site, {QStringLiteral("optCustom404")});
    QSignalSpy shown(wizard.get(), &NewSiteWizard::notFoundSelectionShown);
    finish(*wizard);
    EXPECT_EQ(shown.size(), 0);
    // The probe is the only request, and it asks for a ".htm" page.
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(m_server.requests().first().target.endsWith(".htm"));
    EXPECT_GT(wizard->outcome().newProjectId, 0);
}

TEST_F(NewSiteWizardTest, LauncherGivesNothingBackWhenCancelled)
{
    RecordingFtpActions actions;
    NewSiteWizardLauncher launcher(actions);
    // Runs once the launcher's modal loop is running, when the wizard is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* wizard = qobject_cast<QWizard*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        wizard->button(QWizard::NextButton)->click();
        // Rejecting after one Next shows that leaving mid-way reports nothing back.
        wizard->reject();
    });
    const WizardOutcome outcome = launcher.runNewSiteWizard(nullptr);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.newProjectId, 0);
    EXPECT_FALSE(outcome.startCrawl);
}

TEST_F(NewSiteWizardTest, Screenshots)
{
    // The clipboard address fills the address box, giving the pictures realistic content.
    QApplication::clipboard()->setText(QStringLiteral("http://www.example.com/shop/"));
    auto wizard = makeWizard();
    // Each picture is for its page.
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::IntroPage);
    screenshot(*wizard, QStringLiteral("1-intro"));
    clickNext(*wizard);
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::AddressPage);
    EXPECT_EQ(edit(*wizard, "inURL")->text(), QStringLiteral("http://www.example.com/shop/"));
    screenshot(*wizard, QStringLiteral("2-address"));
    box(*wizard, "chkSkipCheck")->setChecked(true);
    clickNext(*wizard);
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::OptionsPage);
    // Picture 3, the check page, is taken in the cancel test, since here the check is skipped.
    screenshot(*wizard, QStringLiteral("4-options"));
    clickNext(*wizard);
    // FTP is ticked before the picture, so it shows the settings frame.
    box(*wizard, "chkFtpOn")->setChecked(true);
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::FtpPage);
    screenshot(*wizard, QStringLiteral("5-ftp"));
    clickNext(*wizard);
    EXPECT_EQ(wizard->currentId(), NewSiteWizard::StepsPage);
    screenshot(*wizard, QStringLiteral("6-steps"));
    // All steps are off, so the finish needs no site.
    for (const char* step : {"optRobotsTxt", "optCustom404", "optGoogleImport", "optScanNow", "optWait"})
        box(*wizard, step)->setChecked(false);
    // The picture is taken when the finish reports done, before the dialog closes.
    QObject::connect(wizard.get(), &NewSiteWizard::finishDone, wizard.get(), [w = wizard.get()] {
        screenshot(*w, QStringLiteral("7-finish"));
    });
    finish(*wizard);
}

} // namespace
