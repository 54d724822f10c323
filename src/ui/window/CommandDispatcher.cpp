/*
 * Turns a menu or toolbar item's key into work on the main window's command object. dispatch finds
 * the key's line in a fixed table, and run carries out that line's steps in a set order: a
 * possible re-dispatch to another key, the busy pointer, a commit through the project context, the
 * work with the current project's id, then one afterwards step fed by the work's result. A running
 * flag keeps commands from overlapping and lets only the crawler's own commands through. The table
 * and its helpers are read-only, so that flag is the dispatcher's only changing state.
 */
#include "ui/window/CommandDispatcher.h"

#include "foundation/Log.h"
#include "ui/project/ProjectContext.h"
#include "ui/window/MainCommands.h"

namespace {

/// The flags of the interactive sitemap and URL-list runs: dialogs and questions, nothing decided ahead.
const SitemapGenerateFlags kInteractive{};

using StatType = StatisticsTab::StatType;

// The Statistics tab is brought to the front before the work chooses its report, so the report
// lands in a visible tab. The 0 it returns is the work result, which the statistics lines' Nothing
// step does not use.
qint32 statistics(CommandTargets& targets, StatType type, bool make)
{
    targets.context.showTab(MainTab::Statistics);
    targets.work.showStatistics(type, make);
    return 0;
}

/// The number after "DB_" of a recent-database key.
int recentEntry(const QString& key)
{
    // Drops the three-character prefix and reads the rest as a number, so "DB_05" gives 5. Text
    // with no number after the prefix gives 0, as QString::toInt does when it cannot convert.
    return key.mid(3).toInt();
}

// Short names that keep each table line to one readable row; they carry the enum values unchanged.
constexpr auto kCommit = CommitFirst::Yes;
constexpr auto kNoCommit = CommitFirst::No;
constexpr auto kProject = ProjectArgument::Current;
constexpr auto kNoProject = ProjectArgument::None;
constexpr auto kBusy = CommandPointer::Busy;
constexpr auto kNormal = CommandPointer::Normal;

// One line per command: key, re-dispatch, commit, project, pointer, work, afterwards.
// clang-format off
const CommandEntry kTable[] = {
    {"CRAWL_START", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.crawlRun(); return 0; }, CommandAfterwards::Nothing},
    {"CRAWL_PAUSE", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.crawlPause(); return 0; }, CommandAfterwards::Nothing},
    {"CRAWL_SHOW", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.showCrawlWatch(); return 0; }, CommandAfterwards::Nothing},
    {"PROJECT_ADD", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.addProjectViaWizard(); return 0; },
     CommandAfterwards::Nothing},
    {"IMPORT_MAIN", "IMPORT_LOG", kNoCommit, kNoProject, kNormal, nullptr, CommandAfterwards::Nothing},
    {"IMPORT_DIR", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.importFolder(c.projectId); return 0; },
     CommandAfterwards::CommitAgain},
    {"IMPORT_LOG", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.importServerLog(c.projectId); return 0; },
     CommandAfterwards::Nothing},
    {"IMPORT_GOOGLE", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.importSiteSearch(c.projectId); return 0; },
     CommandAfterwards::Nothing},
    {"IMPORT_SITEMAP", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.importSitemap(c.projectId); return 0; },
     CommandAfterwards::Nothing},
    {"IMPORT_ROBOTS", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.importRobotsTxt(c.projectId); return 0; },
     CommandAfterwards::ReloadBanList},
    {"CRAWL_MAIN", "CRAWL_PROJECT", kNoCommit, kNoProject, kNormal, nullptr, CommandAfterwards::Nothing},
    {"CRAWL_PROJECT", nullptr, kCommit, kProject, kBusy,
     [](CommandTargets& t, const CommandCall& c) { t.work.crawlProject(c.projectId); return 0; },
     CommandAfterwards::Nothing},
    {"GENERATE_MAIN", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.showGenerateDialog(); return 0; },
     CommandAfterwards::Nothing},
    {"GEN_SITEMAP", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.generateSitemap(c.projectId, kInteractive); return 0; },
     CommandAfterwards::Nothing},
    {"GEN_YAHOO", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.generateUrlList(c.projectId, kInteractive); return 0; },
     CommandAfterwards::Nothing},
    {"GEN_EXPORT", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.exportTemplate(c.projectId); return 0; },
     CommandAfterwards::Nothing},
    {"GEN_ROBOTS", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.exportRobotsTxt(c.projectId); return 0; },
     CommandAfterwards::Nothing},
    {"GEN_COOP1", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.exportCoop(c.projectId); return 0; },
     CommandAfterwards::Nothing},
    {"STAT_MAIN", "STAT_GEN", kNoCommit, kNoProject, kNormal, nullptr, CommandAfterwards::Nothing},
    {"STAT_GEN", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { return statistics(t, StatType::General, true); }, CommandAfterwards::Nothing},
    {"STAT_ABORTED", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { return statistics(t, StatType::Aborted, false); }, CommandAfterwards::Nothing},
    {"STAT_SPEED", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { return statistics(t, StatType::Speed, true); }, CommandAfterwards::Nothing},
    {"STAT_DUP", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { return statistics(t, StatType::Duplicates, true); }, CommandAfterwards::Nothing},
    {"STAT_ROBOTS", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { return statistics(t, StatType::Robots, false); }, CommandAfterwards::Nothing},
    {"FILE_OPTIONS", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.showOptions(); return 0; }, CommandAfterwards::Nothing},
    {"FILE_COMPRESS", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.compactDatabase(); return 0; },
     CommandAfterwards::Nothing},
    {"FILE_EXIT", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.exitProgram(); return 0; }, CommandAfterwards::Nothing},
    {"HELP_WEB", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.openWebsite(); return 0; }, CommandAfterwards::Nothing},
    {"HELP_UPDATES", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.checkForUpdates(); return 0; },
     CommandAfterwards::Nothing},
    {"HELP_ABOUT", nullptr, kNoCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.showAbout(); return 0; }, CommandAfterwards::Nothing},
    {"PROJ_EXPORT_ALL", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.exportProject(c.projectId, ExportComplete); return 0; },
     CommandAfterwards::Nothing},
    {"PROJ_EXPORT_SET", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.exportProject(c.projectId, ExportSettings); return 0; },
     CommandAfterwards::Nothing},
    {"PROJ_EXPORT_FIL", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.exportProject(c.projectId, ExportFilters); return 0; },
     CommandAfterwards::Nothing},
    {"PROJ_COPY", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { return t.work.copyProject(c.projectId); },
     CommandAfterwards::SelectProject},
    {"PROJ_IMPORT_ALL", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { return t.work.importProject(c.projectId, ImportNew); },
     CommandAfterwards::SelectProject},
    {"PROJ_IMPORT_EDIT", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { return t.work.importProject(c.projectId, ImportReplace); },
     CommandAfterwards::SelectProject},
    {"OPEN_SFOLD", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.openProjectPlace(c.projectId, ProjectPlace::SitemapFolder); return 0; },
     CommandAfterwards::Nothing},
    {"OPEN_PFOLD", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.openProjectPlace(c.projectId, ProjectPlace::ProjectFolder); return 0; },
     CommandAfterwards::Nothing},
    {"OPEN_SMWEB", nullptr, kCommit, kProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.openProjectPlace(c.projectId, ProjectPlace::SitemapAddress); return 0; },
     CommandAfterwards::Nothing},
    {"DB_NEW", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.newDatabase(); return 0; }, CommandAfterwards::Nothing},
    {"DB_PICK", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall&) { t.work.openDatabase(-1); return 0; },
     CommandAfterwards::Nothing},
    {"DB_02", nullptr, kCommit, kNoProject, kNormal,
     [](CommandTargets& t, const CommandCall& c) { t.work.openDatabase(recentEntry(c.key)); return 0; },
     CommandAfterwards::Nothing, "DB_09"},
};

// clang-format on

bool matches(const CommandEntry& entry, const QString& key)
{
    // A plain entry needs the exact key; a range entry takes every key from key to lastKey
    // inclusive. For the DB_02 line, "DB_05" lies between "DB_02" and "DB_09". "DB_01" sorts
    // before "DB_02" and matches nothing. "DB_NEW" sorts after "DB_09" because 'N' comes after
    // '0', and it is also found earlier in the table.
    const QString first = QString::fromLatin1(entry.key);
    if (entry.lastKey == nullptr)
        return key == first;
    // QString::compare orders by UTF-16 code units, the character-code order of these ASCII keys.
    return QString::compare(key, first, Qt::CaseSensitive) >= 0
           && QString::compare(key, QString::fromLatin1(entry.lastKey), Qt::CaseSensitive) <= 0;
}

/// Commands that may run while another one waits in a dialog or a progress window: the crawler's
/// switch and its watch window.
bool runsDuringOtherCommands(const CommandEntry& entry)
{
    // Compares only the entry's first key. That is enough here because none of the three crawler
    // keys is a range.
    const QString key = QString::fromLatin1(entry.key);
    return key == QLatin1String("CRAWL_START") || key == QLatin1String("CRAWL_PAUSE")
           || key == QLatin1String("CRAWL_SHOW");
}

} // namespace

// Holds references only, so the context and the command object must outlive the dispatcher.
CommandDispatcher::CommandDispatcher(ProjectContext& context, MainCommands& work)
    : m_targets{context, work}
{
}

std::span<const CommandEntry> CommandDispatcher::table()
{
    // The span covers the whole static array, in the same order that find uses.
    return kTable;
}

const CommandEntry* CommandDispatcher::find(const QString& key)
{
    // Scans in table order and returns the first match. A plain entry placed before a range
    // therefore wins over it.
    for (const CommandEntry& entry : kTable) {
        if (matches(entry, key))
            return &entry;
    }
    // Unknown keys such as menu titles, toolbar labels or "DB_01" end here, and dispatch then does
    // nothing.
    return nullptr;
}

// Runs at most one command at a time. If a command is still in progress, for example waiting in a
// dialog that processes events, a second click is logged and dropped. The crawler's start, pause
// and show commands are the exception.
void CommandDispatcher::dispatch(const QString& key)
{
    const CommandEntry* entry = find(key);
    if (entry == nullptr)
        return;
    if (m_running && !runsDuringOtherCommands(*entry)) {
        Log::write(QStringLiteral("frmMain:suiToolbar_ItemClick"),
                   QStringLiteral("Ignored while another command runs: ") + key);
        return;
    }
    // Only the outermost call clears the flag. A crawler command that arrives during another
    // command finds m_running already set; if it cleared the flag on return, later clicks would
    // get through while the first command still runs.
    const bool outer = !m_running;
    m_running = true;
    run(*entry, key);
    if (outer)
        m_running = false;
}

// Runs one table line: the re-dispatch, or else the busy pointer, commit, work and afterwards
// step, in that order.
void CommandDispatcher::run(const CommandEntry& entry, const QString& key)
{
    // A drop-down's main part has no work of its own. Its target line runs under the target's key
    // with the target's flags, so IMPORT_MAIN runs IMPORT_LOG with that line's commit and project
    // rules. A target key that is not in the table runs nothing.
    if (entry.redispatchTo != nullptr) {
        const QString target = QString::fromLatin1(entry.redispatchTo);
        if (const CommandEntry* next = find(target))
            run(*next, target);
        return;
    }
    // The pointer turns busy before the commit, so it covers the commit, the work and the
    // afterwards step, and it turns back only after all three.
    const bool busy = entry.pointer == CommandPointer::Busy;
    if (busy)
        m_targets.work.setBusyPointer(true);
    // A failed commit has told the user why; the command goes on, as every step does.
    if (entry.commit == CommitFirst::Yes)
        static_cast<void>(m_targets.context.commit());
    // projectId stays 0 for lines that need no project.
    CommandCall call{key, 0};
    qint32 result = 0;
    const bool needsProject = entry.project == ProjectArgument::Current;
    if (needsProject)
        call.projectId = m_targets.context.currentProjectId();
    // A line that needs a project skips its work when no row is current (id 0). result then stays
    // 0.
    if (!needsProject || call.projectId != 0)
        result = entry.work(m_targets, call);
    // The afterwards step runs whether or not the work ran.
    switch (entry.afterwards) {
    case CommandAfterwards::Nothing:
        break;
    case CommandAfterwards::CommitAgain:
        // A second commit after the work, used only by the folder import line.
        static_cast<void>(m_targets.context.commit());
        break;
    case CommandAfterwards::ReloadBanList:
        m_targets.work.reloadBanList();
        break;
    case CommandAfterwards::SelectProject:
        // The work's result picks the row. PROJ_COPY and the two project imports return the new or
        // receiving project's number, and 0 when there is none.
        m_targets.context.reloadProjects(result);
        break;
    }
    // Pairs with the busy pointer set above.
    if (busy)
        m_targets.work.setBusyPointer(false);
}
