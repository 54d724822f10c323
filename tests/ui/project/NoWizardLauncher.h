#pragma once
#include "ui/project/WizardLauncher.h"

/// Stands in for the new-site wizard in tests of the main window: every run ends unfinished, so Add
/// falls back to its blank project and the wizard command does nothing.
class NoWizardLauncher final : public WizardLauncher
{
public:
    WizardOutcome runNewSiteWizard(QWidget* parent) override
    {
        Q_UNUSED(parent);
        return {};
    }
};
