/*
 * A widget that keeps the project context.
 */
#include "ui/ProjectTab.h"

#include "ui/ProjectContext.h"

ProjectTab::ProjectTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}
