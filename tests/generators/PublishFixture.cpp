/*
 * Stands in for the main window and the FTP uploader in publishing tests and prepares their
 * surroundings. PublishHost records save dialogs, opened folders and opened pages. CopyUploader
 * records each upload request and copies the files into the web root. PublishTest starts a static
 * site and a ping server and points the settings at them before each test.
 */
#include "PublishFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/AutoLog.h"
#include "foundation/KeyedList.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"

QString PublishHost::pickSaveFile(const QString& proposedPath, const QString& filter)
{
    return pickSaveTarget(proposedPath, filter, {});
}

QString PublishHost::pickSaveTarget(const QString& proposedPath,
                                    const QString& filter,
                                    const std::function<bool(const QString&)>& refused)
{
    // Each dialog is recorded as proposed path, '|', filter.
    saveDialogs << proposedPath + QLatin1Char('|') + filter;
    const QString chosen = saveAnswer ? *saveAnswer : proposedPath;
    // No question is asked for an empty choice, a path that does not exist yet, or one the caller
    // refuses. Otherwise, answering No to the replace question returns an empty path.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen) || (refused && refused(chosen)))
        return chosen;
    return Prompt::yesNo(replaceQuestion(), {}, false, Prompt::Icon::Question) ? chosen : QString();
}

QString PublishHost::replaceQuestion()
{
    return Translator::text(144) + QStringLiteral("\n\n") + Translator::text(145);
}

CopyUploader::CopyUploader(QString webRoot)
    : m_webRoot(std::move(webRoot))
{
}

UploadReport CopyUploader::upload(const UploadRequest& request)
{
    requests << request;
    if (during) {
        // Calling a copy keeps the callback alive even if it assigns a new one to during while it
        // runs.
        const std::function<void()> call = during; // it may replace itself
        call();
    }
    if (report.complete()) {
        for (const QString& path : request.files) {
            const QString target = QDir(m_webRoot).filePath(QFileInfo(path).fileName());
            // QFile::copy does not overwrite, so an earlier copy is removed first. Files land flat
            // in the web root under their file names.
            QFile::remove(target);
            EXPECT_TRUE(QFile::copy(path, target)) << qPrintable(path);
        }
    }
    return report;
}

void PublishTest::SetUp()
{
    ProjectDbTest::SetUp();
    // Reading the settings restores the defaults, so the product address set by the base SetUp is
    // set again after it.
    Settings::read(); // the defaults of a fresh start
    Settings::current().ProductAddress = Settings::defaultProductAddress();
    Settings::current().TimeoutSec = 30;
    ASSERT_TRUE(m_webRoot.isValid());
    ASSERT_TRUE(m_site.start(m_webRoot.path())) << qPrintable(m_site.error());
    TestHttpRoute ok;
    ok.body = "OK";
    m_ping.addRoute("/unused", ok);
    Settings::current().SitemapPingUrl = m_ping.url(QStringLiteral("/ping?sitemap="));
    Settings::current().UrllistNotifyUrl = m_ping.url(QStringLiteral("/notify?appid=test&url="));
    Settings::current().UrllistNotifyHelpUrl = QStringLiteral("https://search.example/mysites");
    // Log text is split at newlines, so tests can compare single lines.
    AutoLog::install([this](const QString& text) { m_autoLog << text.split(QLatin1Char('\n')); });
}

void PublishTest::TearDown()
{
    // The log hook captures this fixture, so it is removed before the base teardown.
    AutoLog::install({});
    ProjectDbTest::TearDown();
}

qint32 PublishTest::addSite(int urlCount, const QString& ftpSettings)
{
    const qint32 id = addProject(m_site.url(QStringLiteral("/")));
    // The URLs get addUrl's defaults, so each one is included.
    for (int n = 1; n <= urlCount; ++n)
        addUrl(id, m_site.url(QStringLiteral("/page%1.html").arg(n)));
    setFtp(id, ftpSettings);
    return id;
}

void PublishTest::setFtp(qint32 projectId, const QString& ftpSettings)
{
    EXPECT_EQ(
        Connections::execute(QStringLiteral("UPDATE [TAB]Projects SET FtpSettings = ? WHERE ProjectId = ?"),
                             {ftpSettings, projectId}),
        1);
}

QString PublishTest::ftpText(const QString& on, const QString& xml, const QString& gz)
{
    KeyedList list;
    if (!on.isEmpty())
        list.add(QStringLiteral("FtpOn"), on);
    if (!xml.isEmpty())
        list.add(QStringLiteral("FtpXML"), xml);
    if (!gz.isEmpty())
        list.add(QStringLiteral("FtpGZ"), gz);
    return list.serialText();
}

QStringList PublishTest::pingRequests() const
{
    QStringList paths;
    for (const TestHttpRequest& request : m_ping.requests())
        paths << QString::fromLatin1(request.pathAndQuery());
    return paths;
}
