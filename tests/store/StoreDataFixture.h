#pragma once
#include <QList>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include "StoreTestDb.h"
#include "store/CrawlControl.h"
#include "store/StoreHost.h"
#include "support/ProcessStateReset.h"

/// Two URLs whose keys (lower case) have the same CRC-32, found by a search over numbered page names.
inline const QString kCollidingA = QStringLiteral("http://example.com/page645826.html");
inline const QString kCollidingB = QStringLiteral("http://example.com/page7000200.html");

/// Stands in for the crawler and the program above the store, recording what the store asks of them.
class FakeStoreHost final : public StoreHost, public CrawlControl
{
public:
    struct Generated
    {
        qint32 projectId;
        SitemapGenerateFlags flags;
    };

    FakeStoreHost()
    {
        StoreHost::install(this);
        CrawlControl::install(this);
    }

    ~FakeStoreHost() override
    {
        StoreHost::install(nullptr);
        CrawlControl::install(nullptr);
    }

    void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags) override
    {
        generated.append({projectId, flags});
        calls << QStringLiteral("generate");
    }

    void forgetProject(qint32 projectId) override { forgotten << projectId; }

    void hideCrawlWatchWindow() override { calls << QStringLiteral("hide"); }

    void refreshUrlList() override { calls << QStringLiteral("refresh"); }

    void openWebPage(const QString& url) override { opened << url; }

    void showNotice(const QString& caption, const QString& text, int seconds) override
    {
        calls << QStringLiteral("notice");
        notices << (caption + QStringLiteral("|") + text + QStringLiteral("|") + QString::number(seconds));
    }

    QList<Generated> generated;
    QList<qint32> forgotten;
    QStringList opened;
    QStringList notices;
    QStringList calls;
};

/// A project's options as the tests set them.
struct TestProject
{
    QString name = QStringLiteral("Shop");
    QString mainUrl = QStringLiteral("http://www.example.com/");
    bool caseSensitive = false;
    bool removeSlash = false;
    int crawlPriority = 100;
    int actionError404 = 0;
};

/// A fresh database pair opened as the shared connections in a reset process, with the recording fake
/// and a clean queue module (cached project of earlier tests forgotten).
class StoreDataTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Adds a `Projects` row; its `ProjectId`.
    qint32 addProject(const TestProject& project = {});

    /// The first column of the first row on the main or queue database.
    QVariant mainValue(const QString& sql, const QVariantList& values = {}) const;
    QVariant queueValue(const QString& sql, const QVariantList& values = {}) const;

    ProcessStateReset m_state;
    StoreTestDb m_db;
    FakeStoreHost m_services;
};
