#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "generators/ProjectDbFixture.h"
#include "sources/ImportHost.h"

/// Records what an import asks of its window.
class FakeImportHost final : public ImportHost
{
public:
    QString chooseFile(const QString& title, const QString& filter) override;
    void progress(const QString& caption, const QString& label, qint64 value, qint64 maximum) override;

    void progressDone() override { ++progressClosed; }

    void notice(const QString& caption, const QString& text, int seconds) override;

    /// The answer of the Open dialog (empty: cancelled).
    QString file;
    QStringList titles;
    QList<qint64> progressValues;
    int progressClosed = 0;
    QStringList notices;
};

/// A folder nobody may list while this lives, root included: its mode is 000 and this process drops the
/// capabilities that let root read past modes; both come back at the end.
class LockedFolder final
{
public:
    explicit LockedFolder(const QString& folder);
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

private:
    QByteArray m_folder;
    bool m_capabilitiesDropped = false;
};

/// A project database with helpers that read back what an import stored.
class ImportTest : public ProjectDbTest
{
protected:
    void SetUp() override;
    void setProjectValue(qint32 projectId, const QString& column, const QVariant& value);
    void addListEntry(const QString& table, qint32 projectId, const QString& text);
    /// A column of the project's rows, in row order.
    QStringList column(const QString& table, qint32 projectId, const QString& column);

    QStringList urls(qint32 projectId)
    {
        return column(QStringLiteral("URLs"), projectId, QStringLiteral("FullURL"));
    }

    QStringList queued(qint32 projectId);

    QStringList banned(qint32 projectId)
    {
        return column(QStringLiteral("UrlBan"), projectId, QStringLiteral("Url"));
    }

    FakeImportHost m_host;
};
