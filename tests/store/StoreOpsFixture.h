#pragma once
#include <memory>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "StoreDataFixture.h"
#include "store/CrawlControl.h"
#include "store/StoreHost.h"

/// Stands in for the crawler and the main window: records what the store's commands ask of them and
/// answers the file dialogs and crawl questions as a test sets them.
class FakeOpsHost final : public StoreHost, public CrawlControl
{
public:
    FakeOpsHost()
    {
        StoreHost::install(this);
        CrawlControl::install(this);
    }

    ~FakeOpsHost() override
    {
        StoreHost::install(nullptr);
        CrawlControl::install(nullptr);
    }

    bool isCrawling() override { return crawling; }

    bool isWorkerBusy() override { return busy; }

    bool isProjectCrawled(qint32 projectId) override { return crawledProjects.contains(projectId); }

    void forgetProject(qint32 projectId) override { forgotten << projectId; }

    std::unique_ptr<StoreProgress> openProgress(const QString& caption) override;

    QString pickSaveFile(const QString& proposedPath, const QString& filter) override
    {
        dialogs << (QStringLiteral("save|") + proposedPath + QLatin1Char('|') + filter);
        return saveAnswer;
    }

    QString pickOpenFile(const QString& startPath, const QString& filter) override
    {
        dialogs << (QStringLiteral("open|") + startPath + QLatin1Char('|') + filter);
        return openAnswer;
    }

    void openFolder(const QString& path) override { opened << path; }

    void openWebPage(const QString& url) override { opened << url; }

    void releaseDataViews() override { calls << QStringLiteral("release"); }

    void bindDataViews() override;

    void addProject() override { calls << QStringLiteral("add project"); }

    void showRecentDatabases() override { calls << QStringLiteral("recent"); }

    void setCaption(const QString& text) override { caption = text; }

    void showNotice(const QString&, const QString& text, int) override { notices << text; }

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
    QStringList notices;
    QString caption;
    QList<qint32> forgotten;
};

/// A fresh database pair opened as the shared connections, with the fake above.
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

    FakeOpsHost m_ops;
};
