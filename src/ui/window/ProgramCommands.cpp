/*
 * Carries out the main window's commands by handing each one to the crawler driver, the importers,
 * the writers, the project exchange, the database commands or the program's dialogs. It uses the
 * MainWindow reference for tabs and the watch window, and ProgramPublishing for generate runs.
 * Writers that return a WriteResult are reported through two helpers: read and write failures
 * become critical messages, and a successful run that produced files lists them. WriterProgress
 * adapts the writer progress interface to a ProgressWindow with the wait cursor, opening it on the
 * first start and closing it in finish or in its destructor.
 */
#include "ui/window/ProgramCommands.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "crawler/CrawlDriver.h"
#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/BusyPointer.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "foundation/ui/DesktopOpen.h"
#include "foundation/ui/ProgressWindow.h"
#include "generators/CoopExport.h"
#include "generators/PublishingRun.h"
#include "generators/RobotsTxtWriter.h"
#include "generators/ui/TemplateExportCommand.h"
#include "shell/DatabaseCommands.h"
#include "shell/UpdateCheck.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/OptionsDialog.h"
#include "store/ProjectCopy.h"
#include "store/ProjectExchange.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"
#include "ui/project/WizardLauncher.h"
#include "ui/projectlist/ProjectListCommands.h"
#include "ui/tabs/FiltersTab.h"
#include "ui/tabs/StatisticsTab.h"
#include "ui/urllist/UrlListTab.h"
#include "ui/window/ImportCommands.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramPublishing.h"

namespace {

constexpr int kTextWritten = 161; // "These files were written:"

/// A writer's progress in the small progress window, with the busy pointer while it is open.
class WriterProgress final : public WriteProgress
{
public:
    // Only keeps the owner. No window exists until start, so label, value and finish do nothing
    // before it.
    explicit WriterProgress(QWidget* owner)
        : m_owner(owner)
    {
    }

    // Closes a window the writer left open, so the cursor pushed in start is popped even when the
    // writer returns early.
    ~WriterProgress() override { finish(); }

    // Two copies would share one window, each would close it, and the cursor would be restored
    // twice.
    WriterProgress(const WriterProgress&) = delete;
    WriterProgress& operator=(const WriterProgress&) = delete;

    void start(int captionText, int labelText, qint64 maximum) override
    {
        // The window and the cursor are set up only once. A later start reuses the open window and
        // changes only its title, label and range, so each window pushes the cursor exactly once.
        if (!m_window) {
            m_window = new ProgressWindow(m_owner);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        m_window->setWindowTitle(Translator::text(captionText));
        m_window->lblInfo()->setText(Translator::text(labelText));
        setMaximum(maximum);
        m_window->show();
        // Lets the window paint before the writer carries on with its work.
        QApplication::processEvents();
    }

    void label(int labelText) override
    {
        if (m_window)
            m_window->lblInfo()->setText(Translator::text(labelText));
    }

    void setMaximum(qint64 maximum) override
    {
        // The bar counts in int; large counts are scaled down together.
        m_scale = 1;
        // Worked example: a maximum of 5,000,000,000 exceeds 2,147,483,647, so m_scale becomes 10
        // and the range is 0..500,000,000. The scale is reset even when no window is open, and
        // negative maxima clamp to 0.
        while (maximum / m_scale > std::numeric_limits<int>::max())
            m_scale *= 10;
        if (m_window)
            m_window->pbStatus()->setRange(0, int(std::max<qint64>(maximum, 0) / m_scale));
    }

    void value(qint64 count) override
    {
        if (!m_window)
            return;
        // Counts are divided by the scale from the last setMaximum and clamped at 0. For example,
        // 1,234,567,890 with scale 10 shows as 123,456,789.
        m_window->pbStatus()->setValue(int(std::max<qint64>(count, 0) / m_scale));
        QApplication::processEvents();
    }

    void finish() override
    {
        if (!m_window)
            return;
        m_window->hide();
        // The pointer is cleared, so a later start opens a fresh window and pushes the cursor
        // again.
        m_window->deleteLater();
        m_window = nullptr;
        QApplication::restoreOverrideCursor();
    }

private:
    QWidget* m_owner;
    QPointer<ProgressWindow> m_window;
    qint64 m_scale = 1;
};

/// A writer's failure is told; a cancelled run is not.
void reportWriteFailure(const WriteResult& result)
{
    // Any other status shows nothing here.
    if (result.status == WriteStatus::ReadFailed || result.status == WriteStatus::WriteFailed)
        Prompt::message(result.detail, {}, Prompt::Icon::Critical);
}

/// A command that wrote files ends by naming them.
void reportWritten(const WriteResult& result)
{
    // The file names follow the fixed heading, one per line, with native separators. A successful
    // run that wrote no files shows no message.
    if (result.ok() && !result.files.isEmpty())
        Prompt::message(Translator::text(kTextWritten) + QLatin1Char('\n')
                        + QDir::toNativeSeparators(result.files.join(QLatin1Char('\n'))));
}

} // namespace

ProgramCommands::ProgramCommands(MainWindow& window, ProgramPublishing& publishing)
    : m_window(window)
    , m_publishing(publishing)
{
}

void ProgramCommands::crawlRun()
{
    CrawlDriver::run();
    showCrawlState();
}

void ProgramCommands::crawlPause()
{
    CrawlDriver::pause();
    showCrawlState();
}

void ProgramCommands::showCrawlState()
{
    // The toolbar and the status bar follow the switch at once, not at the watch window's next refresh.
    if (CrawlWatchWindow* watch = m_window.crawlWatchWindow())
        watch->showCrawlState();
}

void ProgramCommands::showCrawlWatch()
{
    if (CrawlWatchWindow* watch = m_window.crawlWatchWindow())
        watch->showRestored();
}

void ProgramCommands::crawlProject(qint32 projectId)
{
    CrawlDriver::startProject(projectId, false);
}

void ProgramCommands::addProjectViaWizard()
{
    // The project list's own wizard road: the new project current, and its crawl started when asked.
    m_window.projectListCommands().addViaWizard();
}

void ProgramCommands::importFolder(qint32 projectId)
{
    ImportCommands::folder(&m_window, projectId);
}

void ProgramCommands::importServerLog(qint32 projectId)
{
    ImportCommands::serverLog(&m_window, projectId);
}

void ProgramCommands::importSiteSearch(qint32 projectId)
{
    ImportCommands::siteSearch(projectId);
}

void ProgramCommands::importSitemap(qint32 projectId)
{
    ImportCommands::sitemap(&m_window, projectId);
}

void ProgramCommands::importRobotsTxt(qint32 projectId)
{
    ImportCommands::robotsTxt(projectId);
}

void ProgramCommands::reloadBanList()
{
    // The lists show this project already: only the ban list is read again.
    m_window.filtersTab().reload(FiltersTab::List::BanUrls);
}

void ProgramCommands::exportTemplate(qint32 projectId)
{
    TemplateExportCommand::run(&m_window, projectId);
}

void ProgramCommands::exportRobotsTxt(qint32 projectId)
{
    // This writer takes no progress object. Its result goes to both reports, and each one checks
    // the status itself.
    const WriteResult result = RobotsTxtWriter::run(projectId);
    reportWriteFailure(result);
    reportWritten(result);
}

void ProgramCommands::exportCoop(qint32 projectId)
{
    // The progress lives in its own block. Its destructor closes the window and restores the
    // cursor before the list of written files appears. Only reportWritten is called on this
    // result.
    WriteResult result;
    {
        WriterProgress progress(&m_window);
        result = CoopExport::run(projectId, progress);
    }
    reportWritten(result);
}

void ProgramCommands::showStatistics(StatisticsTab::StatType type, bool make)
{
    // The Statistics tab shows the stored report; Make writes it anew.
    StatisticsTab& tab = m_window.statisticsTab();
    tab.showType(type);
    if (make)
        tab.make();
}

void ProgramCommands::openWebsite()
{
    UpdateCheck::openWebsite();
}

void ProgramCommands::exitProgram()
{
    m_window.close();
}

void ProgramCommands::exportProject(qint32 projectId, ExportScope scope)
{
    ProjectExchange::exportProjects(projectId, {}, true, scope);
}

qint32 ProgramCommands::copyProject(qint32 projectId)
{
    // The wait cursor is pushed and popped around the copy. The id that ProjectCopy returns is
    // passed straight back.
    setBusyPointer(true);
    const qint32 newProjectId = ProjectCopy::run(projectId);
    setBusyPointer(false);
    return newProjectId;
}

qint32 ProgramCommands::importProject(qint32 projectId, ExchangeImportMode mode)
{
    return ProjectExchange::importFile(projectId, {}, true, {}, mode);
}

void ProgramCommands::openProjectPlace(qint32 projectId, ProjectPlace place)
{
    // Every place except the sitemap address goes to the project exchange. The sitemap address is
    // worked out from the stored project record instead.
    if (place != ProjectPlace::SitemapAddress) {
        ProjectExchange::openFile(projectId, place);
        return;
    }
    ProjectRecord project;
    // A project that cannot be loaded ends the command with no message, and so does an empty
    // address.
    if (!project.load(projectId))
        return;
    // The address of the copy that went up, as the crawl end opens it.
    const QString address = PublishingRun::sitemapAddress(project);
    if (!address.isEmpty())
        StoreHost::current().openWebPage(address);
}

void ProgramCommands::newDatabase()
{
    DatabaseCommands::newDatabase();
}

void ProgramCommands::openDatabase(int index)
{
    DatabaseCommands::open(index);
}

void ProgramCommands::compactDatabase()
{
    // The connections close under the crawler: not while it works.
    if (CrawlDriver::isRunning() || CrawlDriver::crawlerBusy()) {
        Prompt::message(Translator::text(635), {}, Prompt::Icon::Information);
        return;
    }
    DatabaseCommands::compactCurrent();
}

// Calls must come in pairs: each true pushes a wait cursor onto Qt's override stack, and each
// false pops one.
void ProgramCommands::setBusyPointer(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ProgramCommands::showGenerateDialog()
{
    m_publishing.showGenerateDialog();
}

void ProgramCommands::generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags)
{
    m_publishing.generateSitemap(projectId, flags);
}

void ProgramCommands::generateUrlList(qint32 projectId, const SitemapGenerateFlags& flags)
{
    m_publishing.generateUrlList(projectId, flags);
}

void ProgramCommands::showOptions()
{
    OptionsDialog::showOptions(&m_window);
}

void ProgramCommands::checkForUpdates()
{
    // Busy while the web site is asked; the prompter shows its questions with the normal pointer.
    const BusyPointer busy;
    // The busy pointer is held until the end of this scope.
    UpdateCheck::checkNow();
}

void ProgramCommands::showAbout()
{
    AboutBox::showAbout(&m_window);
}
