#pragma once
#include "ui/project/WizardLauncher.h"

class NewSiteFtpActions;

/// Shows a new `NewSiteWizard` modally and hands back its outcome.
class NewSiteWizardLauncher final : public WizardLauncher
{
public:
    explicit NewSiteWizardLauncher(NewSiteFtpActions& ftpActions);

    WizardOutcome runNewSiteWizard(QWidget* parent) override;

private:
    NewSiteFtpActions& m_ftpActions;
};
