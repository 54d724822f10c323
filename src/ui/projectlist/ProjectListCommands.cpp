/*
 * Carries out the project list's commands and the project commands on the Project and Automation
 * tabs, working through the shared ProjectContext, the project database connection and modal
 * prompts. Every command except the Test button starts with `begin` and holds a `CommandGuard`, so
 * a second click that arrives while a prompt or wizard runs its own event loop is ignored. Each
 * step after a modal call checks that this object still exists before touching members. Deleting a
 * project removes its folder files first (the record holding the path is still there), then the
 * crawler queue entries, then the table rows in one transaction.
 */
#include "ui/projectlist/ProjectListCommands.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "crawler/CrawlDriver.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SqlValues.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectFiles.h"
#include "store/ProjectRecord.h"
#include "store/RowValues.h"
#include "store/StoreHost.h"
#include "store/UrlKeys.h"
#include "ui/autorun/AutoEndCommand.h"
#include "ui/project/MainUrl.h"
#include "ui/project/ProjectContext.h"
#include "ui/project/ProjectWindows.h"
#include "ui/project/WizardLauncher.h"
#include "ui/projectlist/ProjectFolderCleanup.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/SettingsTab.h"

namespace {

// Text numbers passed to `Translator::text` for prompts and notices.
constexpr int kUseWizardText = 610;
constexpr int kDeleteProjectText = 611;
constexpr int kCrawlStartedCaption = 623;
constexpr int kCrawlStartedText = 624;
constexpr int kDeleteFolderText = 658;
constexpr int kConfirmDeleteText = 2;
constexpr int kNotSavedText = 6131;
constexpr int kOutsideFolderText = 6132;
constexpr int kFolderKeptText = 6370;
// How long the crawl-started notice stays up, passed to `showNotice`.
constexpr int kCrawlNoticeSeconds = 10;

/// The check boxes that a blank project starts with ticked.
QCheckBox* ProjectFieldControls::*const kTickedForBlank[] = {&ProjectFieldControls::sitemapDate,
                                                             &ProjectFieldControls::sitemapPriority,
                                                             &ProjectFieldControls::sitemapFrequency,
                                                             &ProjectFieldControls::removeHtmlComments,
                                                             &ProjectFieldControls::removeSlash};

/// The tables that hold a project's rows in the project database; its Projects row goes last.
const char* const kProjectTables[] = {"URLs", "UrlBan", "ParamDrop", "ParamRemove", "Projects"};

/// Ends the busy state of a command, unless the commands went while it ran.
class CommandGuard final
{
public:
    // The guard keeps a QPointer to the owner so that it can tell afterwards whether the owner,
    // and with it the `busy` flag it refers to, was destroyed.
    CommandGuard(QObject* owner, bool& busy)
        : m_owner(owner)
        , m_busy(busy)
    {
    }

    ~CommandGuard()
    {
        // When the owner is gone, `m_busy` refers to a destroyed member and must not be written.
        if (m_owner)
            m_busy = false;
    }

    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;

    // Checked after every modal call, since the prompt's event loop may destroy the owner.
    bool alive() const { return !m_owner.isNull(); }

private:
    QPointer<QObject> m_owner;
    bool& m_busy;
};

// Logs the detail, then shows it substituted into the translated not-saved text.
void tellNotSaved(const Error& error)
{
    Log::write(QStringLiteral("ProjectListCommands"), error.detail);
    Prompt::message(
        Strings::replaceParams(Translator::text(kNotSavedText), error.detail), {}, Prompt::Icon::Critical);
}

} // namespace

// Both tabs write their controls into the shared `m_controls`; the filter on the main URL box
// makes `eventFilter` see it lose focus.
ProjectListCommands::ProjectListCommands(ProjectContext& context,
                                         WizardLauncher& wizard,
                                         const ProjectTab& projectTab,
                                         const SettingsTab& settingsTab,
                                         QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_wizard(wizard)
{
    projectTab.addFieldControls(m_controls);
    settingsTab.addFieldControls(m_controls);
    m_controls.mainUrl->installEventFilter(this);
    connect(
        projectTab.addToListButton(), &QPushButton::clicked, this, &ProjectListCommands::addMainUrlToList);
    connect(projectTab.urlCheckButton(), &QPushButton::clicked, this, &ProjectListCommands::checkUrlIndex);
    connect(settingsTab.testAutoEndButton(),
            &QPushButton::clicked,
            this,
            &ProjectListCommands::testAutoEndCommand);
}

// The only place that sets `m_busy`; `CommandGuard` clears it.
bool ProjectListCommands::begin()
{
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

bool ProjectListCommands::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* mainUrl = m_controls.mainUrl;
    // Only focus-out of the main URL box is handled; every other event passes through unchanged.
    if (watched == mainUrl && event->type() == QEvent::FocusOut) {
        const QString normalized = MainUrl::normalize(mainUrl->text());
        // Setting the text only when it differs avoids rewriting an already normalized entry.
        if (normalized != mainUrl->text())
            mainUrl->setText(normalized);
    }
    // Returning the base result lets the focus-out reach the line edit as usual.
    return QObject::eventFilter(watched, event);
}

void ProjectListCommands::add()
{
    if (!begin())
        return;
    const CommandGuard guard(this, m_busy);
    // The wizard is the default answer.
    const bool useWizard = Prompt::yesNo(Translator::text(kUseWizardText), {}, true, Prompt::Icon::Question);
    if (!guard.alive())
        return;
    // Both branches run while the guard is held, so the busy state lasts through the wizard or the
    // blank insert.
    if (useWizard)
        runWizard();
    else
        addBlankProject();
}

void ProjectListCommands::addViaWizard()
{
    if (!begin())
        return;
    const CommandGuard guard(this, m_busy);
    runWizard();
}

void ProjectListCommands::runWizard()
{
    // `runWizard` is also reached from `addViaWizard`; the QPointer tells whether the wizard's
    // modal run outlived this object.
    const QPointer<ProjectListCommands> self(this);
    // The wizard opens over the window that holds the tabs.
    const WizardOutcome outcome = m_wizard.runNewSiteWizard(m_controls.name->window());
    // A `newProjectId` of 0 or less means no project was made, so the list is not reloaded.
    if (!self || outcome.newProjectId <= 0)
        return;
    m_context.reloadProjects(outcome.newProjectId);
    if (!outcome.startCrawl)
        return;
    if (m_windows)
        m_windows->showCrawlWatch();
    StoreHost::current().showNotice(
        Translator::text(kCrawlStartedCaption), Translator::text(kCrawlStartedText), kCrawlNoticeSeconds);
    // Lets the watch window and the notice paint before the crawl starts; the object may be
    // destroyed meanwhile, hence the second check.
    QCoreApplication::processEvents();
    if (!self)
        return;
    // Refused (and said) while a database file is over its size limit.
    CrawlDriver::run();
    // Processes the events queued while starting the crawl.
    QCoreApplication::processEvents();
}

void ProjectListCommands::addBlankProject()
{
    // The fresh temp key is the only way to find the new row again, since the insert does not
    // return its ProjectId.
    const QString tempKey = SqlValues::makeTempKey();
    const Result<int> inserted = Connections::write(
        Connections::main(), QStringLiteral("INSERT INTO [TAB]Projects (TempKey) VALUES (?)"), {tempKey});
    if (!inserted) {
        tellNotSaved(inserted.error());
        return;
    }
    const qint32 projectId = SqlValues::nzLong(
        Connections::scalar(Connections::main(),
                            QStringLiteral("SELECT ProjectId FROM [TAB]Projects WHERE TempKey = ?"),
                            {tempKey}));
    m_context.reloadProjects(projectId);
    // Stops when the row was not found or the reload selected another project, so the defaults
    // never land in another project's controls.
    if (projectId <= 0 || m_context.currentProjectId() != projectId)
        return;

    // The defaults go into the controls; the row gets them with the next commit or project change.
    m_controls.crawlExtensions->setText(SettingsTab::kDefaultCrawlExtensions);
    m_controls.checkExtensions->setText(SettingsTab::kDefaultCheckExtensions);
    // Each entry is a member pointer into `ProjectFieldControls`, applied to `m_controls`.
    for (QCheckBox* ProjectFieldControls::*box : kTickedForBlank)
        (m_controls.*box)->setChecked(true);
    m_controls.crawlPriority->setText(QStringLiteral("100"));
    m_context.showTab(MainTab::Project);
    m_controls.name->setFocus();
}

void ProjectListCommands::remove()
{
    if (!begin())
        return;
    const CommandGuard guard(this, m_busy);
    // No is the default; the guard check follows the prompt because its event loop may destroy
    // this object.
    if (!Prompt::yesNo(Translator::text(kDeleteProjectText), {}, false, Prompt::Icon::Question)
        || !guard.alive())
        return;
    const qint32 projectId = m_context.currentProjectId();
    if (projectId <= 0)
        return;
    // The folder goes only after two separate yes answers; the `&&` skips the second prompt after
    // a no.
    const bool folderToo =
        Prompt::yesNo(Translator::text(kDeleteFolderText), {}, false, Prompt::Icon::Question)
        && Prompt::yesNo(Translator::text(kConfirmDeleteText), {}, false, Prompt::Icon::Question);
    if (!guard.alive())
        return;
    // The folder is handled before the rows because `deleteFolder` loads the project record for
    // its path.
    if (folderToo)
        deleteFolder(projectId);
    deleteRows(projectId);
    // Reloading with 0 selects no particular project, as the deleted one is gone.
    m_context.reloadProjects(0);
}

void ProjectListCommands::deleteFolder(qint32 projectId)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return;
    // An empty result means the path is not an existing folder, and nothing is removed.
    const QString folder = ProjectFolderCleanup::resolvedFolder(project.projectPath(true));
    if (folder.isEmpty())
        return;
    // The other projects' folders go into the decision so that a folder shared with another
    // project is not emptied.
    const ProjectFiles::FolderDelete decision =
        ProjectFiles::folderDelete(folder, ProjectFiles::otherProjectFolders(projectId));
    if (decision == ProjectFiles::FolderDelete::Refused) {
        // The program's folders and other projects' folders keep their files, whatever was answered.
        Log::write(QStringLiteral("ProjectListCommands"), QStringLiteral("Folder not deleted: ") + folder);
        Prompt::message(
            Strings::replaceParams(Translator::text(kFolderKeptText), folder), {}, Prompt::Icon::Warning);
        return;
    }
    if (decision == ProjectFiles::FolderDelete::AskOutside) {
        // Somewhere else on the disk: only the exact place, confirmed, loses its files.
        Prompt::Request request;
        request.text = Translator::text(kOutsideFolderText) + QStringLiteral("\n\n") + folder;
        request.icon = Prompt::Icon::Warning;
        request.buttons = Prompt::Buttons::YesNo;
        request.defaultAnswer = Prompt::Answer::No;
        if (Prompt::current().ask(request) != Prompt::Answer::Yes)
            return;
    }
    // Removes only plain files and links directly inside, then the folder if it is left empty.
    ProjectFolderCleanup::removeFiles(folder);
}

void ProjectListCommands::deleteRows(qint32 projectId)
{
    // The queue goes first: the workers forget the project, so no later page brings rows back.
    CrawlerQueue::remove(projectId, QString());
    // An immediate transaction takes the write lock at the start, so every table is deleted under
    // the same lock or none is.
    DbTransaction transaction(Connections::main(), DbTransaction::Mode::Immediate);
    for (const char* table : kProjectTables) {
        const Result<int> deleted =
            Connections::write(Connections::main(),
                               QStringLiteral("DELETE FROM [TAB]") + QString::fromLatin1(table)
                                   + QStringLiteral(" WHERE ProjectId = ?"),
                               {projectId});
        // The first failed delete rolls back the ones before it and ends the loop.
        if (!deleted) {
            transaction.rollback();
            tellNotSaved(deleted.error());
            return;
        }
    }
    // A failed commit is reported with the driver's native error code and text.
    if (!transaction.commit())
        tellNotSaved(Error{transaction.error().nativeErrorCode().toInt(), transaction.error().text()});
}

void ProjectListCommands::addMainUrlToList()
{
    if (!begin())
        return;
    const CommandGuard guard(this, m_busy);
    // Committing first stores the edited main URL, which `project.load` then reads back from the
    // database.
    if (!m_context.commit() || !guard.alive())
        return;
    const qint32 projectId = m_context.currentProjectId();
    ProjectRecord project;
    if (projectId <= 0 || !project.load(projectId))
        return;
    // `storeKey` gives the normalized URL, its key and the hash used by the URL index.
    const UrlKey key = UrlKeys::storeKey(project.mainUrl(), project);

    // The hash index is not unique: the key itself tells whether the URL is listed already.
    bool listed = false;
    {
        // The statement lives in its own block so that it is finished before the insert below.
        StoreStatement rows(
            Connections::main(),
            QStringLiteral("SELECT FullURL FROM [TAB]URLs WHERE ProjectId = ? AND UrlHash = ?"),
            {projectId, key.hash});
        // Each URL under the same hash is keyed again and compared by key; the loop stops at the
        // first match.
        while (!listed && rows.next())
            listed = UrlKeys::storeKey(SqlValues::nzString(rows.value(0)), project).key == key.key;
    }
    if (!listed) {
        const Result<int> inserted = Connections::write(
            Connections::main(),
            QStringLiteral("INSERT INTO [TAB]URLs (ProjectId, TempKey, Manual, URL, FullURL, Include, Crawl, "
                           "Priority, Frequency, UrlHash) VALUES (?, ?, -1, ?, ?, -1, -1, 1, 1, ?)"),
            {projectId,
             SqlValues::makeTempKey(),
             RowValues::storedText(Strings::limitBytes(key.url, 250)),
             RowValues::storedText(key.url),
             key.hash});
        // A failed insert is only logged; the URL list is refreshed in either case.
        if (!inserted)
            Log::write(QStringLiteral("ProjectListCommands"), inserted.error().detail);
    }
    StoreHost::current().refreshUrlList();
}

void ProjectListCommands::testAutoEndCommand()
{
    // Not guarded by `begin`, since it opens no prompt unless starting fails.
    if (const Result<void> started = AutoEndCommand::start(m_controls.autoEndCommand->text()); !started)
        Prompt::message(AutoEndCommand::failureText(started.error()), {}, Prompt::Icon::Critical);
}

void ProjectListCommands::checkUrlIndex()
{
    if (!begin())
        return;
    const CommandGuard guard(this, m_busy);
    // The commit stores any edits before the check window reads the project; nothing opens without
    // a window set or a current project.
    if (!m_context.commit() || !guard.alive())
        return;
    const qint32 projectId = m_context.currentProjectId();
    if (m_windows && projectId > 0)
        m_windows->showUrlIndexCheck(projectId);
}
