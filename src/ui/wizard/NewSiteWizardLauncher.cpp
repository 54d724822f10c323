/*
 * Shows a new wizard modally and returns its outcome; an automated run or a wizard destroyed
 * during exec gives an empty outcome.
 */
#include "ui/wizard/NewSiteWizardLauncher.h"

#include <QPointer>

#include "foundation/AppInfo.h"
#include "ui/wizard/NewSiteWizard.h"

NewSiteWizardLauncher::NewSiteWizardLauncher(NewSiteFtpActions& ftpActions)
    : m_ftpActions(ftpActions)
{
}

WizardOutcome NewSiteWizardLauncher::runNewSiteWizard(QWidget* parent)
{
    // An unattended run adds no project: nobody could answer the wizard.
    if (AppInfo::isAutomated())
        return {};
    QPointer<NewSiteWizard> wizard = new NewSiteWizard(m_ftpActions, parent);
    wizard->exec();
    // The QPointer becomes null if the wizard was destroyed while exec ran.
    if (!wizard)
        return {};
    const WizardOutcome outcome = wizard->outcome();
    delete wizard;
    return outcome;
}
