#pragma once
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "store/StoreTestDb.h"
#include "support/ProcessStateReset.h"
#include "support/RecordingPrompter.h"

/// A project database pair from the template, open as the program's connections, with helpers that add
/// projects and URL rows; a recording prompter; and an output folder.
class ProjectDbTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A project row with its main URL and sitemap switches; its number.
    qint32
    addProject(const QString& mainUrl, bool lastmod = true, bool changefreq = true, bool priority = true);

    /// A URL row of the project with the given values (QVariant() for Null).
    void addUrl(qint32 projectId,
                const QVariant& fullUrl,
                const QVariant& include = -1,
                const QVariant& date = 39087.5,
                const QVariant& frequency = 7,
                const QVariant& priority = 0.5,
                const QVariant& title = QVariant());

    QString output(const QString& name) const;

    ProcessStateReset m_state;
    StoreTestDb m_db;
    RecordingPrompter m_prompter;
    QTemporaryDir m_out;
};
