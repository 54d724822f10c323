#pragma once
#include <QList>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include "StoreTestDb.h"
#include "store/StoreServices.h"

/// Two URLs whose keys (lower case) have the same CRC-32, found by a search over numbered page names.
inline const QString kCollidingA = QStringLiteral("http://example.com/page645826.html");
inline const QString kCollidingB = QStringLiteral("http://example.com/page7000200.html");

/// Records what the store asks of the layers above it.
class FakeStoreServices final : public StoreServices
{
public:
    struct Generated
    {
        qint32 projectId;
        SitemapGenerateFlags flags;
    };

    FakeStoreServices() { StoreServices::install(this); }

    ~FakeStoreServices() override { StoreServices::install(nullptr); }

    void Sitemap_Generate(qint32 projectId, const SitemapGenerateFlags& flags) override
    {
        generated.append({projectId, flags});
        calls << QStringLiteral("generate");
    }

    void forgetProject(qint32 projectId) override { forgotten << projectId; }

    void CrawlerWatch_Hide() override { calls << QStringLiteral("hide"); }

    void cmdUrlsRefresh_Click() override { calls << QStringLiteral("refresh"); }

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

/// A fresh database pair opened as the shared connections, with recording services and a clean queue
/// module (buffer, recently-added memory and cached project from earlier tests forgotten).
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

    StoreTestDb m_db;
    FakeStoreServices m_services;
};
