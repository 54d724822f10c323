#pragma once
#include <QtGlobal>

class QWidget;

/// What a run of the new-site wizard gives back.
struct WizardOutcome
{
    /// The wizard reached its finish (not cancelled).
    bool finished = false;
    /// The project it created; 0 when none.
    qint32 newProjectId = 0;
    /// The user asked to crawl the new project at once.
    bool startCrawl = false;
};

/// Shows the new-site wizard modally; the project list's Add command asks it.
class WizardLauncher
{
public:
    virtual ~WizardLauncher() = default;
    virtual WizardOutcome runNewSiteWizard(QWidget* parent) = 0;
};
