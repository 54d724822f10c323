/*
 * A project view that ignores the project it is shown and reports nothing pending, so commit
 * counts it as stored.
 */
#include "ui/UrlListPage.h"

#include "ui/ProjectContext.h"

UrlListPage::UrlListPage(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}

void UrlListPage::showProject(qint32 projectId, bool projectChanged)
{
    Q_UNUSED(projectId);
    Q_UNUSED(projectChanged);
}

bool UrlListPage::writePending()
{
    return true;
}
