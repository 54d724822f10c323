#pragma once
#include <QString>

/// Checks a file with xmllint against one of the official sitemap schemas ("sitemap.xsd", "siteindex.xsd"
/// in `tests/generators/fixtures/xsd`): the empty text when it is valid, else xmllint's report.
QString sitemapSchemaErrors(const QString& file, const char* schema);
