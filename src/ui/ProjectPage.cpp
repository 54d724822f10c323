/*
 * A widget that keeps the project context.
 */
#include "ui/ProjectPage.h"

#include "ui/ProjectContext.h"

ProjectPage::ProjectPage(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}
