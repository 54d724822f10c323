/*
 * A widget that keeps the project context.
 */
#include "ui/SettingsPage.h"

#include "ui/ProjectContext.h"

SettingsPage::SettingsPage(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}
