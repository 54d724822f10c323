/*
 * Builds a throwaway program folder holding Test.db3 and Test-Queue.db3, and points the current
 * database setting at Test.db3 for the object's lifetime. The constructor saves the old setting.
 * The destructor closes the shared connections before restoring it, so they are shut before the
 * setting changes back. make creates a file from the template plus a test script, while scalar and
 * rows read a file through a short-lived connection of their own.
 */
#include "StoreTestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include "foundation/SchemaSync.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"

StoreTestDb::StoreTestDb()
    : m_previousDatabase(Settings::current().DatabaseFileNow)
{
    Settings::current().DatabaseFileNow = m_home.file(QStringLiteral("Test.db3"));
}

StoreTestDb::~StoreTestDb()
{
    Connections::close();
    Settings::current().DatabaseFileNow = m_previousDatabase;
}

QString StoreTestDb::mainPath() const
{
    return m_home.file(QStringLiteral("Test.db3"));
}

QString StoreTestDb::queuePath() const
{
    return m_home.file(QStringLiteral("Test-Queue.db3"));
}

void StoreTestDb::make(const QString& path, const QString& script, bool withTemplate)
{
    DbFileConnection db(path, DbOpenMode::Create);
    // A failed ASSERT here returns only from make, so the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(db.isOpen()) << qPrintable(path);
    if (withTemplate) {
        ASSERT_FALSE(SchemaSync::updateDb(db.db(), Connections::dbFile(false)));
    }
    const QSqlError error = SchemaSync::executeScript(db.db(), script);
    ASSERT_FALSE(error.isValid()) << qPrintable(error.text());
}

void StoreTestDb::makePair(const QString& mainScript, const QString& queueScript) const
{
    make(mainPath(), mainScript);
    make(queuePath(), queueScript);
}

QVariant StoreTestDb::scalar(const QString& path, const QString& sql, const QVariantList& values)
{
    DbFileConnection db(path, DbOpenMode::ReadOnly);
    QSqlQuery query = SqlDatabase::run(db.db(), sql, values);
    // A statement with no rows gives an invalid QVariant rather than failing.
    return query.next() ? query.value(0) : QVariant();
}

QString StoreTestDb::rows(const QString& path, const QString& sql)
{
    DbFileConnection db(path, DbOpenMode::ReadOnly);
    QSqlQuery query = SqlDatabase::run(db.db(), sql);
    QStringList result;
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns.append(query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        result.append(columns.join(QLatin1Char('|')));
    }
    return result.join(QLatin1Char(','));
}
