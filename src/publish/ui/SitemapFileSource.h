#pragma once
#include <QStringList>

/// Names a project's own sitemap files for "Upload sitemap.xml/.gz now": its sitemap file and gzip copy,
/// or, when the last run wrote an index, the index, the parts it lists and their gzip copies. The shell
/// fills it from the generators.
class SitemapFileSource
{
public:
    virtual ~SitemapFileSource() = default;
    virtual QStringList sitemapFiles(qint32 projectId) = 0;
};
