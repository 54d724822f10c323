/*
 * Helpers for CoopTest: addPage inserts one URL row into the main store and returns its id, and
 * indexRows reads rows from the fixture's index database.
 */
#include "CoopFixture.h"

#include "store/Connections.h"
#include "store/StoreTestDb.h"

qint32 CoopTest::addPage(qint32 projectId,
                         const QVariant& fullUrl,
                         const QVariant& title,
                         const QVariant& keywords,
                         const QVariant& priority,
                         const QVariant& crawl,
                         const QVariant& include)
{
    const int added = Connections::execute(
        QStringLiteral(
            "INSERT INTO [TAB]URLs (ProjectId, FullURL, Title, Keywords, Priority, Crawl, Include) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {projectId, fullUrl, title, keywords, priority, crawl, include});
    // A count other than one fails the calling test but still returns an id.
    EXPECT_EQ(added, 1);
    // The id is read back as the largest UrlId, so this relies on ids growing with each insert and
    // on no other insert coming in between.
    return Connections::scalar(Connections::main(), QStringLiteral("SELECT max(UrlId) FROM [TAB]URLs"))
        .toInt();
}

QString CoopTest::indexRows(const QString& sql) const
{
    return StoreTestDb::rows(indexPath(), sql);
}
