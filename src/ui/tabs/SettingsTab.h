#pragma once
#include <optional>

#include <QWidget>

#include "ui/tabs/ProjectFieldControls.h"

class FtpTab;
class ProjectContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

/// The main window's Settings tab with its General, FTP and Automation pages. The project binder fills
/// and reads the controls that `addFieldControls` hands it; the tab itself runs the Defaults buttons, the
/// crawl priority's up-down and Set button, and enables the automation controls with their check box.
class SettingsTab final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsTab(ProjectContext& context, QWidget* parent = nullptr);

    /// The default list of file extensions to follow, and of those to check only.
    static const QString kDefaultCrawlExtensions;
    static const QString kDefaultCheckExtensions;

    /// The sub-tabs: 0 General, 1 FTP, 2 Automation.
    QTabWidget& pages() const { return *m_pages; }

    FtpTab& ftpTab() const { return *m_ftpTab; }

    /// The sitemap and URL-list file boxes, which the Generate dialog reads after committing.
    QLineEdit* sitemapFileBox() const { return m_fields.sitemapFile; }

    QLineEdit* urllistFileBox() const { return m_fields.urllistFile; }

    /// The Automation page's Test button, which the project commands run.
    QPushButton* testAutoEndButton() const { return m_testAutoEnd; }

    /// The controls of the General and Automation pages into the project's field controls.
    void addFieldControls(ProjectFieldControls& controls) const;

    /// The texts of the translation table: the 404 actions, the automation explanation and the FTP
    /// page's server types.
    void showTexts();

    /// The Defaults buttons: the default list into its box (stored with the project's other edits).
    void setDefaultCrawlExtensions();
    void setDefaultCheckExtensions();

    /// The Set button: the priority typed in its box for every queue entry of the current project at
    /// once, without committing the project. A text that is no whole number of 16 bits does nothing.
    void setQueuePriority();

    /// The priority typed in its box as the Set button reads it: rounded to the nearest, 16 bits.
    static std::optional<int> typedPriority(const QString& text);

private:
    QWidget* makeGeneralPage();
    QWidget* makeAutomationPage();
    void stepPriority(int step);
    void enableAutomation();

    ProjectContext& m_context;
    QTabWidget* m_pages;
    FtpTab* m_ftpTab;
    /// Only the Settings tab's own controls are set.
    ProjectFieldControls m_fields;
    QLabel* m_automationInfo = nullptr;
    QPushButton* m_testAutoEnd = nullptr;
};
