#pragma once
#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ProjectDbFixture.h"
#include "generators/PublishUploader.h"
#include "store/StoreHost.h"
#include "support/StaticSiteServer.h"
#include "support/TestHttpServer.h"

/// Records what a publishing run asks of the main window; the Save dialog answers from `saveAnswer`
/// (empty: the proposed path) and, as the program's does, asks whether to replace an existing file that
/// the caller does not refuse (No cancels here).
class PublishHost final : public StoreHost
{
public:
    PublishHost() { StoreHost::install(this); }

    ~PublishHost() override { StoreHost::install(nullptr); }

    PublishHost(const PublishHost&) = delete;
    PublishHost& operator=(const PublishHost&) = delete;

    QString pickSaveFile(const QString& proposedPath, const QString& filter) override;
    QString pickSaveTarget(const QString& proposedPath,
                           const QString& filter,
                           const std::function<bool(const QString& path)>& refused) override;

    /// The question the Save dialog asks before it replaces a file.
    static QString replaceQuestion();

    void openFolder(const QString& path) override { folders << path; }

    void openWebPage(const QString& url) override { pages << url; }

    std::optional<QString> saveAnswer;
    QStringList saveDialogs;
    QStringList folders;
    QStringList pages;
};

/// An uploader that copies the files into a web root, as an FTP upload to the site would.
class CopyUploader final : public PublishUploader
{
public:
    explicit CopyUploader(QString webRoot);
    UploadReport upload(const UploadRequest& request) override;

    QList<UploadRequest> requests;
    /// What the next uploads report; copies are made only when it is complete.
    UploadReport report{true, 0};
    /// Runs inside the upload, while the window would turn the event loop.
    std::function<void()> during;

private:
    QString m_webRoot;
};

/// A project database with a project whose main URL is a static web server over a web root, a ping and
/// notification server, the automation log recorded, and the settings of a fresh start.
class PublishTest : public ProjectDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A project on the web root with `urlCount` included URLs and the FTP settings text.
    qint32 addSite(int urlCount, const QString& ftpSettings);
    void setFtp(qint32 projectId, const QString& ftpSettings);

    /// "FtpOn", "FtpXML", "FtpGZ" as given (an empty value leaves the key out).
    static QString ftpText(const QString& on,
                           const QString& xml = QStringLiteral("1"),
                           const QString& gz = QStringLiteral("1"));

    /// The path and query of each request the ping server received.
    QStringList pingRequests() const;

    QTemporaryDir m_webRoot;
    StaticSiteServer m_site;
    TestHttpServer m_ping;
    PublishHost m_host;
    QStringList m_autoLog;
};
