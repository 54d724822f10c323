/*
 * Holds the context, the wizard launcher and the tab controls; Add and Delete do nothing yet.
 */
#include "ui/ProjectListCommands.h"

#include "ui/ProjectContext.h"
#include "ui/WizardLauncher.h"

ProjectListCommands::ProjectListCommands(ProjectContext& context,
                                         WizardLauncher& wizard,
                                         QWidget& tabs,
                                         QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_wizard(wizard)
    , m_tabs(tabs)
{
}

void ProjectListCommands::add() {}

void ProjectListCommands::remove() {}
