/*
 * Builds the Filters tab, with one sub-tab for each filter list and a re-filter button below them.
 * makePage, called by the constructor, gives each page a FilterListModel over its filter table, a
 * FilterGrid and Add and Delete buttons. The ban list's page also gets a robots.txt import button.
 * Every later method reaches a list through m_lists, indexed by the List value. Commands that run
 * an event loop (the delete question, the import, the re-filter) set m_busy and hold a QPointer to
 * the tab. This lets them ignore a second click and stop if the tab was destroyed meanwhile. Write
 * failures go through showFailure, which logs the detail and shows it to the user.
 */
#include "ui/tabs/FiltersTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/AppInfo.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "sources/RobotsTxtImport.h"
#include "store/BanUrlRefilter.h"
#include "ui/project/ProjectContext.h"
#include "ui/tabs/FilterGrid.h"
#include "ui/tabs/FilterListModel.h"

namespace {

/// "A filter list could not be changed".
constexpr int kListNotChangedText = 6281;

} // namespace

/// What tells the three list pages apart.
struct FiltersTab::ListDesign
{
    // The filter table that this page's model loads and writes.
    FilterTable table;
    const char* caption;
    // Object name of the page's grid.
    const char* grid;
    // Object-name stem of the page's buttons: makePage appends "(0)" for Add and "(1)" for Delete.
    const char* buttons;
    // Object name of the explanation label.
    const char* label;
    const char* explanation;
};

FiltersTab::FiltersTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_tabs(new QTabWidget(this))
{
    m_tabs->setObjectName(QStringLiteral("SSTab2"));
    // The order of this array must follow the List values, because entry i becomes List(i) and
    // sub-tab i in the loop below.
    const std::array<ListDesign, 3> designs = {{
        {FilterTable::banUrls(),
         "Ban URLs",
         "tdgBanUrls",
         "cmdBanUrls",
         "Label2(0)",
         "Any URLs that contain any part of the following list will not be listed as links and will not be "
         "crawled at all (exception: URLs specifically listed already)"},
        {FilterTable::paramDrop(),
         "Drop parts",
         "tdgParamDrop",
         "cmdParamDrop",
         "Label2(2)",
         "Wherever these parts are specified in the parameters of a URL, they are removed. "},
        {FilterTable::paramRemove(),
         "Remove parameters",
         "tdgParamRemove",
         "cmdParamRemove",
         "Label2(1)",
         "URLs specifying one of these parameters will have the parameter and it's value droped before being "
         "listed as a link and before being crawled. This can be used to drop the Session-ID or similar "
         "one-time-parameters."},
    }};
    // Page i is added as sub-tab i, so showList can use int(list) as the tab index.
    for (int i = 0; i < 3; ++i) {
        const ListDesign& design = designs[size_t(i)];
        m_tabs->addTab(makePage(List(i), design), QString::fromLatin1(design.caption));
    }

    auto* refilterButton = new QPushButton(QStringLiteral("Refilter crawler-queue and URL list"), this);
    refilterButton->setObjectName(QStringLiteral("cmdRefilter"));
    connect(refilterButton, &QPushButton::clicked, this, &FiltersTab::refilter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(refilterButton);
    bottom->addStretch(1);
    layout->addLayout(bottom);
}

QWidget* FiltersTab::makePage(List list, const ListDesign& design)
{
    auto* page = new QWidget(m_tabs);
    // The model's parent is the tab, not the page, so its lifetime follows the tab.
    auto* model = new FilterListModel(design.table, this);
    auto* grid = new FilterGrid(page);
    grid->setObjectName(QString::fromLatin1(design.grid));
    grid->setModel(model);
    // Every other method indexes m_lists by List and expects all three entries to be filled here.
    m_lists[size_t(list)] = {model, grid};
    // Writes that the model itself rejects, for example while a cell is being edited, reach the
    // user the same way as the tab's own failures.
    connect(model, &FilterListModel::writeFailed, this, &FiltersTab::showFailure);

    auto* label = new QLabel(QString::fromLatin1(design.explanation), page);
    label->setObjectName(QString::fromLatin1(design.label));
    label->setWordWrap(true);

    const QString buttonName = QString::fromLatin1(design.buttons);
    auto* add = new QPushButton(QStringLiteral("Add"), page);
    add->setObjectName(buttonName + QStringLiteral("(0)"));
    // The List value is captured by value, so each page's buttons act only on their own list.
    connect(add, &QPushButton::clicked, this, [this, list] { addRow(list); });
    auto* remove = new QPushButton(QStringLiteral("Delete"), page);
    remove->setObjectName(buttonName + QStringLiteral("(1)"));
    connect(remove, &QPushButton::clicked, this, [this, list] { deleteRow(list); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    if (list == List::BanUrls) {
        auto* import = new QPushButton(QStringLiteral("Import ROBOTS.TXT"), page);
        import->setObjectName(QStringLiteral("cmdBanImport"));
        connect(import, &QPushButton::clicked, this, &FiltersTab::importRobots);
        buttons->addWidget(import);
    }

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    return page;
}

void FiltersTab::showProject(qint32 projectId, bool projectChanged)
{
    // An unattended run edits no list; the lists are read again only for another project.
    if (AppInfo::isAutomated())
        return;
    // Nothing is read when the project did not change and every model already holds this id.
    // Example: models at 7, showProject(7, false) returns at once. With projectChanged true the
    // lists are always read.
    bool shown = !projectChanged;
    for (const FilterList& list : m_lists)
        shown = shown && list.model->projectId() == projectId;
    if (shown)
        return;
    // An entry still being typed belongs to the project shown so far.
    finishEditing();
    for (const FilterList& list : m_lists) {
        // A list that fails to load is only logged, at level 2, with its table name. The remaining
        // lists are still loaded.
        if (const Result<void> loaded = list.model->load(projectId); !loaded)
            Log::write(QStringLiteral("FiltersTab"),
                       list.model->filterTable().table + QStringLiteral(" not read: ")
                           + loaded.error().detail,
                       2);
    }
}

bool FiltersTab::writePending()
{
    // Entries still open in an editor must reach the models before they write.
    finishEditing();
    bool stored = true;
    for (const FilterList& list : m_lists) {
        if (const Result<void> written = list.model->writePending(); !written) {
            // Each list is still written after a failure, but only the first failure is shown, so
            // the user gets one message.
            if (stored)
                showFailure(written.error().detail);
            stored = false;
        }
    }
    return stored;
}

void FiltersTab::addRow(List list)
{
    const FilterList& filter = m_lists[size_t(list)];
    // An entry still being typed in this grid is committed before a row is added.
    filter.grid->finishEditing();
    // Without a project there is no list to add to.
    if (filter.model->projectId() == 0)
        return;
    // On success the model returns the index of the new row, and the grid focuses that row.
    const Result<int> row = filter.model->addEmptyRow();
    if (!row) {
        showFailure(row.error().detail);
        return;
    }
    filter.grid->focusRow(*row);
}

void FiltersTab::deleteRow(List list)
{
    // While a question or another command's event loop is open, a second click is ignored.
    if (m_busy)
        return;
    const FilterList& filter = m_lists[size_t(list)];
    filter.grid->finishEditing();
    // The question runs an event loop in which the tab can be destroyed. If that happens, self is
    // null afterwards and no member is touched.
    QPointer<FiltersTab> self(this);
    m_busy = true;
    const bool yes = Prompt::yesNo(Translator::text(2), {}, false, Prompt::Icon::Question);
    if (!self)
        return;
    m_busy = false;
    if (!yes)
        return;
    // The row current now: the question's event loop may have let the user move on.
    const qint64 key = filter.model->keyAt(filter.grid->currentIndex().row());
    if (key == 0) {
        reload(list);
        return;
    }
    if (const Result<void> deleted = filter.model->deleteKey(key); !deleted)
        showFailure(deleted.error().detail);
}

void FiltersTab::importRobots()
{
    if (m_busy)
        return;
    QPointer<FiltersTab> self(this);
    m_busy = true;
    // The import runs only after the project was committed. If the commit fails, the list is still
    // read again below.
    if (m_context.commit()) {
        const qint32 projectId = m_context.currentProjectId();
        // An id of 0 means no project is shown, so there is nothing to import into.
        if (projectId != 0) {
            // Tells the user itself when the address could not be fetched.
            [[maybe_unused]] const ImportOutcome outcome =
                RobotsTxtImport::run(projectId, RobotsTxtOptions{});
        }
    }
    // The import runs the event loop, so the tab may be gone when it returns.
    if (!self)
        return;
    m_busy = false;
    // The ban list is read again on every path that reaches here, so the grid shows whatever the
    // import stored.
    reload(List::BanUrls);
}

void FiltersTab::refilter()
{
    // writePending runs only when no command is under way. If it fails, the user has already seen
    // the failure and the re-filter does not start.
    if (m_busy || !writePending())
        return;
    const qint32 projectId = m_context.currentProjectId();
    if (projectId == 0)
        return;
    QPointer<FiltersTab> self(this);
    m_busy = true;
    // Refuses itself while the crawler works; lets the windows run while it goes.
    BanUrlRefilter::refilter(projectId);
    // The re-filter runs the event loop, so the tab may be gone when it returns.
    if (!self)
        return;
    m_busy = false;
    // The URL list shows what the re-filter left.
    m_context.reshowProject();
}

void FiltersTab::reload(List list)
{
    const FilterList& filter = m_lists[size_t(list)];
    filter.grid->finishEditing();
    // The list is read again for the project its model already holds, not for the context's
    // current project.
    if (const Result<void> loaded = filter.model->load(filter.model->projectId()); !loaded)
        showFailure(loaded.error().detail);
}

void FiltersTab::finishEditing()
{
    for (const FilterList& list : m_lists)
        list.grid->finishEditing();
}

void FiltersTab::showFailure(const QString& detail)
{
    Log::write(QStringLiteral("FiltersTab"), detail, 2);
    // The failure detail is substituted into the parameter of the translated text.
    Prompt::message(
        Strings::replaceParams(Translator::text(kListNotChangedText), detail), {}, Prompt::Icon::Critical);
}

void FiltersTab::showList(List list)
{
    // The sub-tab index equals the List value, because the constructor added the pages in that
    // order.
    m_tabs->setCurrentIndex(int(list));
}
