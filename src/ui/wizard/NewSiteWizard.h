#pragma once
#include <array>

#include <QPointer>
#include <QWizard>

#include "crawler/FetchResult.h"
#include "ui/project/WizardLauncher.h"
#include "ui/wizard/NewSiteFtpActions.h"

class NewSiteFtpPage;
class PageFetcher;
class ProgressWindow;
class QProgressBar;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRandomGenerator;
class QTimer;

/// The new-site wizard: the site's address and a project name derived from it, a check of the server,
/// crawl options, FTP upload and the first steps; its finish makes the project and runs those steps.
class NewSiteWizard final : public QWizard
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmWizardNewSite";

    /// The pages by number, in the order Next moves through them.
    enum PageId
    {
        IntroPage = 1,
        AddressPage = 2,
        CheckPage = 3,
        OptionsPage = 4,
        FtpPage = 5,
        StepsPage = 6,
        FinishPage = 7,
    };

    explicit NewSiteWizard(NewSiteFtpActions& ftpActions, QWidget* parent = nullptr);
    ~NewSiteWizard() override;

    /// The project made and whether to crawl at once; empty until the finish has run.
    WizardOutcome outcome() const { return m_outcome; }

    /// The source of the not-found probe's page name (the global generator when not set; not owned).
    void setRandomSource(QRandomGenerator* random) { m_random = random; }

    /// Cancel and the close box: before the finish they end the wizard (a running server check is
    /// dropped); during the finish they only end the not-found selection.
    void reject() override;

    bool validateCurrentPage() override;

signals:
    /// The server check has ended: passed (on to the options) or not (back to the address).
    void serverCheckEnded(bool passed);
    /// The finish shows the not-found page and waits for the user's selection.
    void notFoundSelectionShown();
    /// The finish has run all its steps; the window closes next.
    void finishDone();
    /// A Cancel or close during the finish.
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWizardPage* makeIntroPage();
    QWizardPage* makeAddressPage();
    QWizardPage* makeCheckPage();
    QWizardPage* makeOptionsPage();
    QWizardPage* makeStepsPage();
    QWizardPage* makeFinishPage();

    void setTexts();
    void setDefaults();

    void onPageChanged(int to);
    void normalizeAddress();
    void refuseMissingAddress();

    void startServerCheck();
    void onServerAnswered(const FetchResult& result);
    void endServerCheck();

    void runFinish();
    void detectNotFoundPage(qint32 projectId);
    void copySelection();
    void setStatus(int textNr);
    void testFtpSettings();
    void uploadVerification(VerificationEngine engine);
    void takeFtpSettings();

    NewSiteFtpActions& m_ftpActions;
    WizardOutcome m_outcome;
    QRandomGenerator* m_random = nullptr;
    int m_shownPage = 0;
    bool m_cancelled = false;
    bool m_finishing = false;
    bool m_notFoundOk = false;
    bool m_waitCursor = false;
    QPointer<PageFetcher> m_checkFetcher;
    QPointer<ProgressWindow> m_checkProgress;

    // Intro and check pages; the check page names the address in check and runs a busy bar.
    std::array<QLabel*, 7> m_intro{};
    QLabel* m_checkTarget = nullptr;
    QProgressBar* m_checkBusy = nullptr;
    // Address page.
    std::array<QLabel*, 14> m_setting{};
    QLineEdit* m_url = nullptr;
    QLineEdit* m_projectName = nullptr;
    QCheckBox* m_skipCheck = nullptr;
    // Options page.
    QCheckBox* m_caseSensitive = nullptr;
    QCheckBox* m_filterSession = nullptr;
    QLineEdit* m_extensions = nullptr;
    QPushButton* m_extensionsDefault = nullptr;
    std::array<QCheckBox*, 4> m_checkGroups{};
    // FTP page.
    NewSiteFtpPage* m_ftpPage = nullptr;
    // First steps.
    QCheckBox* m_robotsTxt = nullptr;
    QCheckBox* m_custom404 = nullptr;
    QCheckBox* m_searchImport = nullptr;
    QCheckBox* m_scanNow = nullptr;
    QCheckBox* m_wait = nullptr;
    // Finish page with the not-found selection.
    QLabel* m_selectLabel = nullptr;
    QPlainTextEdit* m_notFoundPage = nullptr;
    QLineEdit* m_notFoundText = nullptr;
    QPushButton* m_notFoundOkButton = nullptr;
    QTimer* m_selectTimer = nullptr;
};
