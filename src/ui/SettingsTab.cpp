/*
 * A widget that keeps the project context.
 */
#include "ui/SettingsTab.h"

#include "ui/ProjectContext.h"

SettingsTab::SettingsTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}
