#pragma once
#include <QString>

/// What the Generate dialog needs of the main window: the current project, its two file boxes and the
/// commit of its pending project edits.
class GenerateHost
{
public:
    virtual ~GenerateHost() = default;

    /// The number of the project selected in the main window.
    virtual qint32 projectId() const = 0;

    /// The project tab's sitemap and URL-list file boxes (the empty text means the default name).
    virtual void setSitemapFile(const QString& path) = 0;
    virtual void setUrllistFile(const QString& path) = 0;

    /// Commits the pending edits of the current project (the two boxes included) into the database.
    virtual void commitProject() = 0;
};
