#pragma once

/// The options of a sitemap run for one project.
struct SitemapGenerateFlags
{
    bool silent = false;     ///< no dialog, no question; upload and ping go ahead when the project uploads
    bool log = false;        ///< also write into the automation logs
    bool useOptions = false; ///< the three flags below decide instead of questions
    bool openFolder = false;
    bool upload = false;
    bool ping = false;
};
