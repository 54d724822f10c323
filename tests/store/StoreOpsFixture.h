#pragma once
#include <memory>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "StoreDataFixture.h"
#include "store/StoreServices.h"

/// Records what the store's commands ask of the main window and the crawl driver, and answers the file
/// dialogs and crawl questions as a test sets them.
class FakeOpsServices final : public StoreServices
{
public:
    FakeOpsServices() { StoreServices::install(this); }

    ~FakeOpsServices() override { StoreServices::install(nullptr); }

    bool isCrawlRunning() override { return crawling; }

    bool crawlerBusy() override { return busy; }

    bool isProjectCrawled(qint32 projectId) override { return crawledProjects.contains(projectId); }

    std::unique_ptr<StoreProgress> openProgress(const QString& caption) override;

    QString saveFileName(const QString& proposedPath, const QString& filter) override
    {
        dialogs << (QStringLiteral("save|") + proposedPath + QLatin1Char('|') + filter);
        return saveAnswer;
    }

    QString openFileName(const QString& startPath, const QString& filter) override
    {
        dialogs << (QStringLiteral("open|") + startPath + QLatin1Char('|') + filter);
        return openAnswer;
    }

    void openFolder(const QString& path) override { opened << path; }

    void openWebPage(const QString& url) override { opened << url; }

    void DataViews_Release() override { calls << QStringLiteral("release"); }

    void DataViews_Bind() override;

    void cmdProjectDb_Click(int index) override { calls << QStringLiteral("project %1").arg(index); }

    void Settings_ShowRecentDatabases() override { calls << QStringLiteral("recent"); }

    void setMainCaption(const QString& text) override { caption = text; }

    void forgetProject(qint32 projectId) override { forgotten << projectId; }

    bool crawling = false;
    bool busy = false;
    QSet<qint32> crawledProjects;
    QString saveAnswer;
    QString openAnswer;

    QStringList progressCaptions;
    QStringList progressLabels;
    QStringList dialogs;
    QStringList opened;
    QStringList calls;
    QString caption;
    QList<qint32> forgotten;
};

/// A fresh database pair opened as the shared connections, with the services above.
class StoreOpsTest : public StoreDataTest
{
protected:
    void SetUp() override
    {
        StoreDataTest::SetUp();
        m_ops.forgotten.clear();
    }

    /// The project's rows of a table, one text per row ("column=value" joined by "|", doubles to 12
    /// digits), the named columns left out, sorted.
    static QStringList projectRows(const QString& table, qint32 projectId, const QStringList& leftOut);

    /// Rows of a statement on the main database, columns joined by "|".
    static QStringList mainRows(const QString& sql, const QVariantList& values = {});

    FakeOpsServices m_ops;
};
