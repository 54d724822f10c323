#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "support/TestHome.h"

/// A fresh program folder whose current project database is "Test.db3" (and "Test-Queue.db3"), both
/// built from the template, not stamped. Restores the setting and closes the shared connections when it
/// goes. `make` builds a file from the template and a script of the test's own.
class StoreTestDb
{
public:
    StoreTestDb();
    ~StoreTestDb();
    StoreTestDb(const StoreTestDb&) = delete;
    StoreTestDb& operator=(const StoreTestDb&) = delete;

    QString mainPath() const;
    QString queuePath() const;

    QString file(const QString& name) const { return m_home.file(name); }

    /// Creates `path` with the template's structure (unless `withTemplate` is false) and runs `script` on it.
    static void make(const QString& path, const QString& script = {}, bool withTemplate = true);
    /// Builds both files of the pair.
    void makePair(const QString& mainScript = {}, const QString& queueScript = {}) const;

    /// The first column of the first row of a statement on a file of its own connection.
    static QVariant scalar(const QString& path, const QString& sql, const QVariantList& values = {});
    /// Each row's columns joined by "|", rows joined by ",".
    static QString rows(const QString& path, const QString& sql);

private:
    TestHome m_home;
    QString m_previousDatabase;
};
