#pragma once
#include <QString>
#include <QVariant>

#include "ProjectDbFixture.h"

/// A project database for the Co-op export, with pages carrying keywords, and a scratch index path in the
/// output folder.
class CoopTest : public ProjectDbTest
{
protected:
    /// A crawled and included page of the project (QVariant() for Null); its UrlId.
    qint32 addPage(qint32 projectId,
                   const QVariant& fullUrl,
                   const QVariant& title,
                   const QVariant& keywords,
                   const QVariant& priority = 0.5,
                   const QVariant& crawl = -1,
                   const QVariant& include = -1);

    QString indexPath() const { return output(QStringLiteral("$TEMP.db3")); }

    /// Rows of a statement on the scratch index file ("|" between columns, "," between rows).
    QString indexRows(const QString& sql) const;
};
