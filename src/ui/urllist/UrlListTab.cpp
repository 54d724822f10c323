/*
 * The URL-list tab of a project window: a grid over UrlListModel, a panel of labels for the
 * current row, a search line, list commands, the bulk-edit menu and checks of single URLs. Most
 * commands run under a CommandGuard, which refuses a second command while m_busy is set. Where a
 * prompt or a fetch lets events run, the code checks a QPointer to the tab before it goes on.
 * Commands that write first commit the open cell editor and the project's pending edits. After a
 * write, the tab reloads the model, or drops its cached rows, and sets the current row again by
 * UrlId, because row numbers change with every reload. showDetails fills the labels whenever the
 * current row or the data changes.
 */
#include "ui/urllist/UrlListTab.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "crawler/CrawlDriver.h"
#include "crawler/FetchOptions.h"
#include "crawler/PageParser.h"
#include "foundation/DateSerial.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/SqlValues.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "foundation/ui/DesktopOpen.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/TextBox.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/PageRecord.h"
#include "store/UrlStore.h"
#include "ui/project/ProjectContext.h"
#include "ui/urllist/PageTools.h"
#include "ui/urllist/UrlBulkEdit.h"
#include "ui/urllist/UrlListModel.h"
#include "ui/urllist/UrlSearchPattern.h"
#include "ui/urllist/UrlSort.h"

/// The grid's editing: remembers the open editor, so that a commit can write what is typed in it.
class UrlCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The editor is kept in a QPointer, so it reads as null once the view deletes the widget.
    QWidget*
    createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }

    /// Writes the open editor's text into the model and closes it.
    void commitOpenEditor()
    {
        // The pointer is cleared before the signals, so a call made while they are handled finds
        // no editor. commitData makes the view write through setData, which may emit duplicateUrl;
        // writePending reads the outcome afterwards. The commit must come before the close, or the
        // typed text is lost.
        if (QWidget* editor = m_editor.data()) {
            m_editor.clear();
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

private:
    // Mutable because createEditor is const.
    mutable QPointer<QWidget> m_editor;
};

/// Refuses a command while another one runs; the flag goes down when the command ends, unless the tab
/// went meanwhile.
class UrlListTab::CommandGuard final
{
public:
    // Only the first guard of a command sets the flag. A guard made while the flag is up beeps,
    // and its caller returns.
    explicit CommandGuard(UrlListTab& tab)
        : m_tab(&tab)
        , m_entered(!tab.m_busy)
    {
        if (m_entered)
            tab.m_busy = true;
        else
            QApplication::beep();
    }

    // The flag is cleared only by the guard that set it. The QPointer keeps a deleted tab from
    // being touched.
    ~CommandGuard()
    {
        if (m_entered && m_tab)
            m_tab->m_busy = false;
    }

    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;

    [[nodiscard]] bool entered() const { return m_entered; }

private:
    QPointer<UrlListTab> m_tab;
    bool m_entered;
};

namespace {

// A refresh asked for while a command runs waits this long before it tries again.
constexpr int kRefreshRetryMs = 500;

/// The busy pointer for the length of a command.
class BusyCursor final
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

    ~BusyCursor() { QApplication::restoreOverrideCursor(); }

    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

/// The field that a search looks in (values 1 to 5 of the search list), from a fixed list.
QString searchField(qint32 value)
{
    // Any value other than 2 to 5, including 1, searches FullURL.
    switch (value) {
    case 2:
        return QStringLiteral("Title");
    case 3:
        return QStringLiteral("Description");
    case 4:
        return QStringLiteral("Keywords");
    case 5:
        return QStringLiteral("FullSourceUrl");
    default:
        return QStringLiteral("FullURL");
    }
}

QString dateText(const QVariant& value)
{
    if (value.isNull())
        return {};
    const double serial = SqlValues::nzDouble(value);
    // A null value, or a serial at or below kNoChangeDateUntil, shows as an empty label.
    if (serial <= kNoChangeDateUntil)
        return {};
    return fromDateSerial(serial).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isWebAddress(const QString& text)
{
    // Only http or https with a host passes. A text without a scheme parses with an empty scheme
    // and is refused.
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

/// A fetch set up as the checks ask: the proxy of the settings, everything else the parser's defaults.
FetchOptions checkFetchOptions()
{
    return FetchOptions::proxyFromSettings();
}

/// A push button that may shrink to its caption, whatever language that caption is in (the style's
/// usual minimum width would crowd the search line at the window's smallest width).
class CompactButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize minimumSizeHint() const override
    {
        // The width is the caption's advance plus 16 pixels for the frame; the height stays the
        // style's.
        return {fontMetrics().horizontalAdvance(text()) + 16, QPushButton::minimumSizeHint().height()};
    }
};

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel* makeLabel(const QString& name, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// showTexts fills the search list that buildControls creates, so the order of the two calls
// matters.
UrlListTab::UrlListTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    buildControls();
    showTexts();
}

UrlListTab::~UrlListTab() = default;

void UrlListTab::buildControls()
{
    m_model = new UrlListModel(this);
    // writePending reads m_editRefused right after the commit, so the flag is set here at once,
    // while the message waits.
    connect(m_model, &UrlListModel::duplicateUrl, this, [this] {
        m_editRefused = true;
        // Shown from the event loop: the grid is still closing its editor.
        QMetaObject::invokeMethod(this, &UrlListTab::showDuplicateMessage, Qt::QueuedConnection);
    });

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("tdgUrls"));
    m_delegate = new UrlCellDelegate(m_grid);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // Sorting is done in SQL: header clicks go to sortByColumn, which reloads in the new order.
    m_grid->setSortingEnabled(false);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    // Manual, Include and Crawl get 60 pixels, Priority and Frequency 64. The URL column is the
    // last one and takes the rest.
    for (int column = 0; column < UrlListModel::Url; ++column)
        header->resizeSection(column, column < UrlListModel::Priority ? 60 : 64);
    connect(header, &QHeaderView::sectionClicked, this, &UrlListTab::sortByColumn);
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex& current) { showDetails(current.row()); });
    // Any change of cached values, from an edit or from reloadRows, refreshes the labels of the
    // current row.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { showDetails(currentRow()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildDetailPanel());
    // The bold heading starts from the saved sort column.
    markSortColumn(Settings::current().UrlSortColumn);
    buildPageTools();
}

QWidget* UrlListTab::buildDetailPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("picList"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);

    // Caption label, data label and its look, in the order of the panel's lines.
    struct Detail
    {
        int index;
        const char* caption;
    };

    // index is both the slot in m_lblData and the number in the object names. The lines show URL
    // (4), title (5), description (0), keywords (1) and the linking page (3); slots 2 and 6 go on
    // the date line below.
    const Detail details[] = {
        {4, "URL:"}, {5, "Page Title:"}, {0, "Description:"}, {1, "Keywords:"}, {3, "Linked from:"}};
    int line = 0;
    for (const Detail& detail : details) {
        grid->addWidget(makeLabel(QStringLiteral("Label3(%1)").arg(detail.index),
                                  QString::fromUtf8(detail.caption),
                                  panel),
                        line,
                        0);
        auto* value = makeLabel(QStringLiteral("lblData(%1)").arg(detail.index), QString(), panel);
        m_lblData[std::size_t(detail.index)] = value;
        grid->addWidget(value, line, 1, 1, 4);
        ++line;
    }
    // The date and the robots value share a line.
    auto* dateRow = new QHBoxLayout;
    m_lblData[2] = makeLabel(QStringLiteral("lblData(2)"), QString(), panel);
    m_lblData[6] = makeLabel(QStringLiteral("lblData(6)"), QString(), panel);
    dateRow->addWidget(m_lblData[2], 1);
    dateRow->addSpacing(12);
    dateRow->addWidget(makeLabel(QStringLiteral("Label3(6)"), QStringLiteral("Robots:"), panel));
    dateRow->addWidget(m_lblData[6], 1);
    grid->addWidget(makeLabel(QStringLiteral("Label3(2)"), QStringLiteral("File-Date UTC:"), panel), line, 0);
    grid->addLayout(dateRow, line, 1, 1, 4);
    ++line;

    // By now all seven slots are filled, which this loop needs since it uses each one.
    for (std::size_t i = 0; i < m_lblData.size(); ++i) {
        QLabel* label = m_lblData[i];
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        // An ignored horizontal policy keeps a long URL or title from widening the window.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont font = label->font();
        // Slot 0 (description) and slot 5 (title) are bold.
        if (i == 0 || i == 5)
            font.setBold(true);
        // Slots 3 (linking page) and 4 (URL) look like links. The event filter opens them on a
        // left click.
        if (i == 3 || i == 4) {
            font.setUnderline(true);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::blue);
            label->setPalette(palette);
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
        }
        label->setFont(font);
    }
    grid->setColumnStretch(1, 1);

    // Search line: field, text, First/Next/Prev./Select, page tools.
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(makeLabel(QStringLiteral("Label3(8)"), QStringLiteral("Search"), panel));
    m_spcSearchFor = new CodeComboBox(panel);
    m_spcSearchFor->setObjectName(QStringLiteral("spcSearchFor"));
    searchRow->addWidget(m_spcSearchFor);
    m_txtSearchUrl = new QLineEdit(panel);
    m_txtSearchUrl->setObjectName(QStringLiteral("txtSearchUrl"));
    TextBox::selectAllOnFocus(*m_txtSearchUrl);
    // The search text keeps room for a few words even at the window's smallest width.
    m_txtSearchUrl->setMinimumWidth(140);
    searchRow->addWidget(m_txtSearchUrl, 1);
    const char* searchCaptions[] = {"First", "Next", "Prev.", "Select"};
    const SearchMove moves[] = {
        SearchMove::First, SearchMove::Next, SearchMove::Previous, SearchMove::Select};
    // The buttons follow the order of moves: First, Next, Previous, Select.
    for (int i = 0; i < 4; ++i) {
        auto* button = new CompactButton(QString::fromUtf8(searchCaptions[i]), panel);
        button->setObjectName(QStringLiteral("cmdSearchUrl(%1)").arg(i));
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        const SearchMove move = moves[i];
        connect(button, &QPushButton::clicked, this, [this, move] { search(move); });
        searchRow->addWidget(button);
    }
    m_suiTools = new QToolButton(panel);
    m_suiTools->setObjectName(QStringLiteral("suiTools"));
    searchRow->addWidget(m_suiTools);
    grid->addLayout(searchRow, line++, 0, 1, 5);

    // The list's own commands.
    auto* listRow = new QHBoxLayout;
    const char* urlCaptions[] = {"Add", "Delete", "Delete all non-manual links"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* button =
            makeButton(QStringLiteral("cmdUrl(%1)").arg(i), QString::fromUtf8(urlCaptions[i]), panel);
        listRow->addWidget(button);
        // The index chooses the command: 0 adds, 1 deletes the chosen rows, 2 deletes the rows
        // that are not manual.
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (i == 0)
                addUrl();
            else if (i == 1)
                deleteUrls();
            else
                deleteNonManual();
        });
    }
    m_chkShowAll = new QCheckBox(QStringLiteral("Show all URLs"), panel);
    m_chkShowAll->setObjectName(QStringLiteral("chkShowAll"));
    // The window's translation puts in the number of rows shown, once, when the window loads.
    m_chkShowAll->setToolTip(QStringLiteral("Show all URLs, otherwise only the first 500"));
    listRow->addWidget(m_chkShowAll);
    listRow->addStretch(1);
    QPushButton* refreshButton =
        makeButton(QStringLiteral("cmdUrlsRefresh"), QStringLiteral("Refresh Table"), panel);
    connect(refreshButton, &QPushButton::clicked, this, &UrlListTab::refresh);
    listRow->addWidget(refreshButton);
    grid->addLayout(listRow, line++, 0, 1, 5);

    // The bulk menu and the checks of single URLs.
    auto* bulkRow = new QHBoxLayout;
    bulkRow->addWidget(makeLabel(QStringLiteral("Label3(9)"), QStringLiteral("For selected URLs:"), panel));
    bulkRow->addWidget(buildBulkMenu());
    bulkRow->addStretch(1);
    QPushButton* query = makeButton(QStringLiteral("cmdUrlQuery"), QStringLiteral("Requery this URL"), panel);
    QPushButton* recrawlButton =
        makeButton(QStringLiteral("cmdUrlRecrawl"), QStringLiteral("Recrawl this URL"), panel);
    QPushButton* confirm =
        makeButton(QStringLiteral("cmdUrlConfirm"), QStringLiteral("Confirm existance"), panel);
    connect(query, &QPushButton::clicked, this, &UrlListTab::requery);
    connect(recrawlButton, &QPushButton::clicked, this, &UrlListTab::recrawl);
    connect(confirm, &QPushButton::clicked, this, &UrlListTab::confirmExistence);
    // The same tool tip is set on the refresh button and on the three check buttons.
    for (QPushButton* button : {refreshButton, query, recrawlButton, confirm})
        button->setToolTip(QStringLiteral("Refresh this list"));
    // The checks of single URLs take a row of their own, so that the bulk menu shows all of its items.
    auto* checkRow = new QHBoxLayout;
    checkRow->addStretch(1);
    checkRow->addWidget(query);
    checkRow->addWidget(recrawlButton);
    checkRow->addWidget(confirm);
    // The bulk row comes before the row of checks.
    grid->addLayout(bulkRow, line++, 0, 1, 5);
    grid->addLayout(checkRow, line++, 0, 1, 5);
    return panel;
}

QMenuBar* UrlListTab::buildBulkMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("suiURLs"));
    bar->setNativeMenuBar(false);
    // Never narrower than its items: a bulk action behind the extension button is easily missed.
    bar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

    struct Item
    {
        const char* key;
        const char* caption;
    };

    struct Menu
    {
        const char* key;
        const char* caption;
        std::vector<Item> items;
    };

    // The three Yes/No menus share these items.
    const std::vector<Item> flags = {{"SELE", "Select"}, {"UNSE", "Unselect"}, {"SWAP", "Swap setting"}};
    const Menu menus[] = {
        {"MANUAL", "Manual  ", flags},
        {"INCLUDE", "Include  ", flags},
        {"CRAWL", "Crawl  ", flags},
        {"PRIORITY",
         "Priority  ",
         {{"V100", "1.00"}, {"V075", "0.75"}, {"V050", "0.50"}, {"V025", "0.25"}, {"SET", "Specify ..."}}},
        {"FREQUENCY",
         "Frequency  ",
         {{"V0", "Always"},
          {"V1", "Daily"},
          {"V7", "Weekly"},
          {"V30", "Monthly"},
          {"V365", "Yearly"},
          {"V999", "Never"},
          {"SET", "Specify ..."}}},
    };
    for (const Menu& menu : menus) {
        QMenu* sub = bar->addMenu(QString::fromUtf8(menu.caption));
        // The menus themselves get a "_MAIN" key but no handler; only their items trigger
        // bulkEdit.
        const QString menuKey = QLatin1String(menu.key) + QStringLiteral("_MAIN");
        sub->setObjectName(menuKey);
        sub->menuAction()->setObjectName(menuKey);
        for (const Item& item : menu.items) {
            // Keys join the menu key and the item key: "PRIORITY_V075" becomes a set of 0.75, and
            // "FREQUENCY_V365" a set of 365.
            const QString key = QLatin1String(menu.key) + QLatin1Char('_') + QLatin1String(item.key);
            QAction* action = sub->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(key);
            connect(action, &QAction::triggered, this, [this, key] { bulkEdit(key); });
        }
    }
    return bar;
}

void UrlListTab::showTexts()
{
    m_spcSearchFor->clear();
    // The codes 1 to 5 are the values that searchField maps to fields.
    for (int value = 1; value <= 5; ++value)
        m_spcSearchFor->addCode(Translator::text(624 + value), value);
    // Value 1 searches FullURL.
    m_spcSearchFor->setValue(1);
    m_txtSearchUrl->setText(Translator::text(633));
}

void UrlListTab::buildPageTools()
{
    PageTools::buildMenu(*m_suiTools);
    // The action's object name is the key that PageTools::open expects. buildMenu must have given
    // the button a menu, since menu() is used here.
    connect(m_suiTools->menu(), &QMenu::triggered, this, [this](QAction* action) {
        openPageTool(action->objectName());
    });
}

// ----- the list -----

void UrlListTab::showProject(qint32 projectId, bool projectChanged)
{
    Q_UNUSED(projectChanged);
    m_projectId = projectId;
    reload();
    // A project with rows shows its first row; an empty one clears the labels.
    if (m_model->rowCount() > 0)
        makeCurrent(m_model->idAt(0));
    else
        showDetails(-1);
}

bool UrlListTab::writePending()
{
    // Only a URL refused now counts: one refused earlier was told and left as it was.
    m_editRefused = false;
    // Only duplicateUrl raises the flag, so any other failed write of the editor still counts as
    // written here.
    m_delegate->commitOpenEditor();
    return !m_editRefused;
}

void UrlListTab::reload()
{
    const Settings& settings = Settings::current();
    // Below 11, the setting never limits the list and the check box is hidden. From 11 on, the box
    // shows, and ticking it reads every row (limit 0).
    const bool limited = settings.UrlShowCount >= 11;
    m_chkShowAll->setVisible(limited);
    UrlListQuery query;
    query.projectId = m_projectId;
    query.orderBy = settings.UrlSortFields;
    query.limit = limited && !m_chkShowAll->isChecked() ? settings.UrlShowCount : 0;
    m_model->load(query);
}

void UrlListTab::makeCurrent(qint64 urlId)
{
    const int row = m_model->rowOf(urlId);
    // An id not in the list, such as 0 or a deleted row, keeps the current row and only refreshes
    // the labels.
    if (row < 0) {
        showDetails(currentRow());
        return;
    }
    const QModelIndex index = m_model->index(row, UrlListModel::Url);
    // The current row also becomes the only selected row, and the grid scrolls to it.
    m_grid->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
    showDetails(row);
}

qint64 UrlListTab::currentUrlId() const
{
    return m_model->idAt(currentRow());
}

int UrlListTab::currentRow() const
{
    const QModelIndex current = m_grid->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QList<int> UrlListTab::selectedRows() const
{
    QList<int> rows;
    QSet<int> seen;
    // In the order the ranges were selected.
    for (const QItemSelectionRange& range : m_grid->selectionModel()->selection()) {
        // A row inside overlapping ranges is listed once, at its first range.
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows << row;
            }
        }
    }
    return rows;
}

void UrlListTab::showDetails(int row)
{
    // A row of -1, or one that has gone, gives an empty row, which clears every label.
    const UrlListRow shown = m_model->rowAt(row);
    m_lblData[0]->setText(shown.description);
    m_lblData[1]->setText(shown.keywords);
    m_lblData[2]->setText(dateText(shown.dateLastChange));
    m_lblData[3]->setText(shown.fullSourceUrl);
    m_lblData[4]->setText(shown.fullUrl);
    m_lblData[5]->setText(shown.title);
    m_lblData[6]->setText(shown.robotsTag);
}

void UrlListTab::refresh()
{
    // The end of a crawl may ask while a check runs: the refresh follows when the check has ended.
    if (m_busy) {
        // The retry repeats every 500 ms until no command runs.
        QTimer::singleShot(kRefreshRetryMs, this, &UrlListTab::refresh);
        return;
    }
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    // The current id is taken before the reload, since row numbers do not survive it.
    const qint64 current = currentUrlId();
    m_delegate->commitOpenEditor();
    // A failed commit is only logged; the refresh still goes on.
    if (!m_context.commit())
        Log::write(QStringLiteral("UrlListTab::refresh"), QStringLiteral("pending edits not stored"), 0);
    // What changed behind the tabs (a crawl, an import) shows on every tab, not only in this list.
    m_context.reshowProject();
    reload();
    makeCurrent(current);
    // When the old row is gone, the first row takes its place.
    if (currentRow() < 0 && m_model->rowCount() > 0)
        makeCurrent(m_model->idAt(0));
}

void UrlListTab::markSortColumn(int column)
{
    m_model->setSortColumn(column);
}

void UrlListTab::sortByColumn(int column)
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    Settings& settings = Settings::current();
    const qint64 current = currentUrlId();
    // The new order comes from the clicked column together with the previous column and order.
    settings.UrlSortOrder = UrlSort::orderAfterClick(column, settings.UrlSortColumn, settings.UrlSortOrder);
    settings.UrlSortFields = UrlSort::fieldsFor(column, settings.UrlSortOrder);
    settings.UrlSortColumn = qint16(column);
    markSortColumn(column);
    reload();
    // The settings are saved after the reload. A failed save is only logged, and the new order
    // still shows.
    if (!Settings::save())
        Log::write(QStringLiteral("UrlListTab::sortByColumn"), QStringLiteral("settings not saved"), 0);
    // The row that was current stays current in the new order.
    makeCurrent(current);
}

// ----- search -----

void UrlListTab::search(SearchMove move)
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    const QString text = m_txtSearchUrl->text().trimmed();
    if (text.isEmpty()) {
        QApplication::beep();
        return;
    }
    // The text is a pattern, letter case aside; the field name comes from a fixed list.
    const QRegularExpression pattern = UrlSearchPattern::expression(text);
    QSet<qint64> matches;
    {
        // The search reads every row of the project, not only the rows shown, and matches in the
        // program. A match beyond the shown limit is simply not among the rows below.
        QSqlQuery rows =
            Connections::query(Connections::main(),
                               QStringLiteral("SELECT UrlId, ") + searchField(m_spcSearchFor->value())
                                   + QStringLiteral(" FROM [TAB]URLs WHERE ProjectId = ?"),
                               {m_projectId});
        while (rows.next()) {
            if (pattern.match(SqlValues::nzString(rows.value(1))).hasMatch())
                matches.insert(rows.value(0).toLongLong());
        }
    }
    const int count = m_model->rowCount();
    if (move == SearchMove::Select) {
        QItemSelection selection;
        int selected = 0;
        int first = -1;
        for (int row = 0; row < count; ++row) {
            if (!matches.contains(m_model->idAt(row)))
                continue;
            if (first < 0)
                first = row;
            ++selected;
            selection.select(m_model->index(row, 0), m_model->index(row, UrlListModel::ColumnCount - 1));
        }
        // Select replaces the selection. The first match becomes current with NoUpdate, so it does
        // not undo the selection made next.
        m_grid->selectionModel()->clearSelection();
        if (first >= 0) {
            m_grid->selectionModel()->setCurrentIndex(m_model->index(first, UrlListModel::Url),
                                                      QItemSelectionModel::NoUpdate);
            m_grid->selectionModel()->select(selection, QItemSelectionModel::Select);
        }
        NoticeWindow::showNotice(
            Translator::text(616), Strings::replaceParams(Translator::text(617), selected), 10);
        return;
    }
    int found = -1;
    if (move == SearchMove::Previous) {
        // The search runs upward from the row before the current one. With no current row,
        // currentRow is -1, the loop starts at -2 and finds nothing.
        for (int row = std::min(currentRow(), count) - 1; row >= 0 && found < 0; --row)
            found = matches.contains(m_model->idAt(row)) ? row : -1;
    } else {
        // With no current row, Next starts at row 0, like First.
        const int start = move == SearchMove::First ? 0 : currentRow() + 1;
        for (int row = std::max(start, 0); row < count && found < 0; ++row)
            found = matches.contains(m_model->idAt(row)) ? row : -1;
    }
    if (found >= 0) {
        makeCurrent(m_model->idAt(found));
        return;
    }
    // Each move has its own not-found message; Previous uses the third.
    const int message = move == SearchMove::First ? 612 : move == SearchMove::Next ? 614 : 615;
    NoticeWindow::showNotice(Translator::text(613), Translator::text(message), 10);
}

// ----- add, delete, bulk edit -----

void UrlListTab::addUrl()
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    m_delegate->commitOpenEditor();
    // Nothing is added for project 0, or while the project's edits cannot be stored.
    if (!m_context.commit() || m_projectId == 0)
        return;
    // The temporary key finds the inserted row again without relying on a last-insert id.
    const QString tempKey = SqlValues::makeTempKey();
    const Result<int> inserted = Connections::write(
        Connections::main(),
        QStringLiteral("INSERT INTO [TAB]URLs (ProjectId, TempKey, Manual, Crawl, Include, "
                       "Frequency, Priority) VALUES (?, ?, -1, 0, -1, 30, 0.5)"),
        {m_projectId, tempKey});
    if (!inserted) {
        Log::write(QStringLiteral("UrlListTab::addUrl"), inserted.error().detail, 0);
        return;
    }
    // If the row is not found, urlId is 0 and makeCurrent leaves the current row as it is.
    const qint64 urlId =
        Connections::scalar(Connections::main(),
                            QStringLiteral("SELECT UrlId FROM [TAB]URLs WHERE TempKey = ? AND ProjectId = ?"),
                            {tempKey, m_projectId})
            .toLongLong();
    reload();
    makeCurrent(urlId);
    m_grid->setFocus();
}

void UrlListTab::deleteUrls()
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    QPointer<UrlListTab> self(this);
    m_delegate->commitOpenEditor();
    if (!m_context.commit() || !self)
        return;
    const QList<int> selected = selectedRows();
    const int current = currentRow();
    QList<qint64> targets;
    bool confirmed = false;
    // With fewer than two rows selected, only the current row is deleted, whatever the selection
    // holds; with no current row, nothing is deleted.
    if (selected.size() < 2) {
        if (current < 0)
            return;
        targets << m_model->idAt(current);
        confirmed = Prompt::yesNo(Translator::text(2), {}, true, Prompt::Icon::Question);
    } else {
        for (int row : selected)
            targets << m_model->idAt(row);
        confirmed = Prompt::yesNo(
            Strings::replaceParams(Translator::text(618), selected.size()), {}, true, Prompt::Icon::Question);
    }
    // The anchor is taken as an id before the question, while row numbers still match the list.
    const qint64 currentId = current >= 0 ? m_model->idAt(current) : targets.first();
    // The question let events run: the list may have been read anew meanwhile, so rows go by id.
    if (!self || !confirmed)
        return;
    // The row to show afterwards: the next one that stays, else the one before.
    qint64 next = 0;
    const QSet<qint64> gone(targets.cbegin(), targets.cend());
    const int from = m_model->rowOf(currentId);
    // Example: with ids 10, 11, 12, 13 in that order and 11 current, deleting 11 and 12 shows 13.
    // With 13 current and 12 and 13 deleted, the forward walk finds nothing and the backward walk
    // stops at 11.
    for (int row = from + 1; from >= 0 && row < m_model->rowCount() && next == 0; ++row)
        next = gone.contains(m_model->idAt(row)) ? 0 : m_model->idAt(row);
    for (int row = from - 1; row >= 0 && next == 0; --row)
        next = gone.contains(m_model->idAt(row)) ? 0 : m_model->idAt(row);

    // Each delete is its own statement, and its count is not checked. A row already gone changes
    // nothing.
    for (auto it = targets.crbegin(); it != targets.crend(); ++it)
        Connections::execute(QStringLiteral("DELETE FROM [TAB]URLs WHERE UrlId = ? AND ProjectId = ?"),
                             {*it, m_projectId});
    reload();
    // When no row stays, next is 0: after the reset there is no current row, so the labels clear.
    makeCurrent(next);
    m_grid->setFocus();
}

void UrlListTab::deleteNonManual()
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    QPointer<UrlListTab> self(this);
    m_delegate->commitOpenEditor();
    if (!m_context.commit() || !self)
        return;
    if (!Prompt::yesNo(Translator::text(2), {}, true, Prompt::Icon::Question) || !self)
        return;
    // A null Manual counts as 0, so such rows are deleted too.
    Connections::execute(
        QStringLiteral("DELETE FROM [TAB]URLs WHERE ProjectId = ? AND COALESCE(Manual, 0) = 0"),
        {m_projectId});
    reload();
    if (m_model->rowCount() > 0)
        makeCurrent(m_model->idAt(0));
    else
        showDetails(-1);
}

// Acts only on selected rows. With an empty selection nothing happens, even when a row is current.
void UrlListTab::bulkEdit(const QString& key)
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    const UrlBulkEdit::Action action = UrlBulkEdit::parse(key);
    if (action.kind == UrlBulkEdit::Kind::None)
        return;
    QPointer<UrlListTab> self(this);
    QList<qint64> targets;
    for (int row : selectedRows())
        targets << m_model->idAt(row);
    if (targets.isEmpty())
        return;

    // Priority keeps its fraction, while the other fields are cut to a whole number: 365.0 stores
    // 365, and -1 stays -1.
    QVariant value =
        action.field == QLatin1String("Priority") ? QVariant(action.value) : QVariant(qint32(action.value));
    if (action.kind == UrlBulkEdit::Kind::AskPriority || action.kind == UrlBulkEdit::Kind::AskFrequency) {
        const bool priority = action.kind == UrlBulkEdit::Kind::AskPriority;
        const std::optional<QString> answer =
            Prompt::current().input(Translator::text(priority ? 639 : 640),
                                    QString(),
                                    priority ? QLocale().toString(0.5, 'f', 2) : QStringLiteral("1"));
        if (!self)
            return;
        // A cancelled or blank answer beeps and changes nothing.
        if (!answer || answer->trimmed().isEmpty()) {
            QApplication::beep();
            return;
        }
        if (priority) {
            const std::optional<double> typed = UrlBulkEdit::typedPriority(*answer);
            // An unreadable priority is dropped silently. An unreadable frequency gives 0 through
            // typedFrequency.
            if (!typed)
                return;
            value = *typed;
        } else {
            value = UrlBulkEdit::typedFrequency(*answer);
        }
    }

    // The field name comes from the fixed map of the five fields; values are bound.
    const QString sql =
        action.kind == UrlBulkEdit::Kind::Swap
            ? QStringLiteral(
                  "UPDATE [TAB]URLs SET %1 = -1 - COALESCE(%1, 0) WHERE UrlId = ? AND ProjectId = ?")
                  .arg(action.field)
            : QStringLiteral("UPDATE [TAB]URLs SET %1 = ? WHERE UrlId = ? AND ProjectId = ?")
                  .arg(action.field);
    qint64 last = 0;
    {
        DbTransaction transaction(Connections::main());
        for (qint64 urlId : targets) {
            const QVariantList values = action.kind == UrlBulkEdit::Kind::Swap
                                            ? QVariantList{urlId, m_projectId}
                                            : QVariantList{value, urlId, m_projectId};
            // last keeps the last row that was updated; it becomes the current row after the edit.
            if (Connections::execute(sql, values) == 1)
                last = urlId;
        }
        // A failed commit sets last to 0, so no row is moved to.
        if (transaction.isActive() && !transaction.commit())
            last = 0;
    }
    // The ids stay the same, so dropping the cached rows is enough, and the selection survives.
    m_model->reloadRows();
    const int lastRow = m_model->rowOf(last);
    if (lastRow >= 0)
        m_grid->selectionModel()->setCurrentIndex(m_model->index(lastRow, UrlListModel::Url),
                                                  QItemSelectionModel::NoUpdate);
    showDetails(currentRow());
}

void UrlListTab::showDuplicateMessage()
{
    // Three texts, separated by blank lines.
    Prompt::message(Translator::text(641) + QStringLiteral("\n\n") + Translator::text(642)
                        + QStringLiteral("\n\n") + Translator::text(643),
                    {},
                    Prompt::Icon::Critical);
}

// ----- checks of single URLs -----

void UrlListTab::confirmExistence()
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    QPointer<UrlListTab> self(this);
    const Prompt::Answer answer =
        Prompt::current().ask({Translator::text(663) + QLatin1Char(' ') + Translator::text(3),
                               QString(),
                               Prompt::Icon::Question,
                               Prompt::Buttons::YesNo,
                               Prompt::Answer::No});
    if (!self)
        return;
    if (answer != Prompt::Answer::Yes) {
        QApplication::beep();
        return;
    }
    QList<int> rows = selectedRows();
    // Fewer than two selected rows means every row of the list is checked.
    if (rows.size() < 2) {
        rows.clear();
        for (int row = 0; row < m_model->rowCount(); ++row)
            rows << row;
    }

    // What is checked is fixed now: the rows' ids and URLs, read before any event runs.
    struct Target
    {
        qint64 urlId;
        QString url;
    };

    QList<Target> targets;
    for (int row : rows)
        targets.append({m_model->idAt(row), m_model->rowAt(row).fullUrl});

    QList<qint64> failing;
    {
        BusyCursor busy;
        PageParser parser;
        parser.setFetchOptions(checkFetchOptions());
        // The walk is backward and prepends, so failing keeps the order of the list.
        for (auto it = targets.crbegin(); it != targets.crend(); ++it) {
            // The fetch lets events run; the tab may go meanwhile.
            const ParsedPage page = parser.parsePage(it->url, FetchMethod::Head);
            if (!self)
                return;
            // A negative result counts as an access error.
            if (page.result < 0)
                failing.prepend(it->urlId);
        }
    }
    QItemSelection selection;
    int first = -1;
    for (qint64 urlId : failing) {
        // Failing rows are found again by id. A row that has left the list meanwhile is skipped.
        const int row = m_model->rowOf(urlId);
        if (row < 0)
            continue;
        first = first < 0 ? row : std::min(first, row);
        selection.select(m_model->index(row, 0), m_model->index(row, UrlListModel::ColumnCount - 1));
    }
    // The failing rows replace the selection. The first of them becomes current without touching
    // that selection.
    m_grid->selectionModel()->clearSelection();
    if (first >= 0)
        m_grid->selectionModel()->setCurrentIndex(m_model->index(first, UrlListModel::Url),
                                                  QItemSelectionModel::NoUpdate);
    m_grid->selectionModel()->select(selection, QItemSelectionModel::Select);
    showDetails(currentRow());
    Prompt::message(QString::number(failing.size()) + QStringLiteral(" URLs selected with access-errors."),
                    {},
                    Prompt::Icon::Information);
}

void UrlListTab::requery()
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    QPointer<UrlListTab> self(this);
    m_delegate->commitOpenEditor();
    if (!m_context.commit() || !self)
        return;
    // The project is copied now, so each record goes to the project the command started in, even
    // if events run during fetches and change m_projectId.
    const qint32 projectId = m_projectId;
    // The current id is kept so that the current row survives the reload at the end.
    const qint64 current = currentUrlId();
    QStringList urls;
    // Only selected rows are fetched. With none, nothing is fetched, and the final message reports
    // zero of each.
    for (int row : selectedRows())
        urls << m_model->rowAt(row).fullUrl;

    int successes = 0;
    int failures = 0;
    {
        PageParser parser;
        parser.setFetchOptions(checkFetchOptions());
        for (const QString& url : std::as_const(urls)) {
            ParsedPage page;
            {
                BusyCursor busy;
                // The busy pointer lasts only for the fetch, so it is gone while an error message
                // is shown.
                page = parser.parsePage(url, FetchMethod::Get);
            }
            if (!self)
                return;
            if (page.result < 0) {
                ++failures;
                Prompt::message(
                    Strings::replaceParams(Translator::text(619), page.result, url, page.errorText),
                    {},
                    Prompt::Icon::Critical);
                if (!self)
                    return;
                continue;
            }
            PageRecord record;
            record.projectId = projectId;
            record.url = url;
            record.description = page.description;
            record.keywords = page.keywords;
            record.dateLastChange = page.dateChanged;
            record.title = page.title;
            record.robots = page.robots;
            // The page size is capped at the qint32 maximum, since the record holds a 32-bit size.
            record.pageSize = qint32(std::min<qint64>(page.pageSize, std::numeric_limits<qint32>::max()));
            record.pageHash = page.pageHash;
            // Every requeried URL is stored with priority 0.5 and with frequency set from its
            // change date.
            record.priority = 0.5;
            record.frequency = kFrequencyFromChangeDate;
            if (Result<void> saved = UrlStore::save(record); saved) {
                ++successes;
            } else {
                ++failures;
                Log::write(QStringLiteral("UrlListTab::requery"), saved.error().detail, 0);
            }
        }
    }
    reload();
    makeCurrent(current);
    Prompt::message(
        Strings::replaceParams(Translator::text(620), successes, failures), {}, Prompt::Icon::Information);
}

void UrlListTab::recrawl()
{
    CommandGuard guard(*this);
    if (!guard.entered())
        return;
    QPointer<UrlListTab> self(this);
    m_delegate->commitOpenEditor();
    if (!m_context.commit() || !self)
        return;
    // The selected rows, or else the current row alone.
    QList<int> rows = selectedRows();
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    for (int row : std::as_const(rows)) {
        const QString url = m_model->rowAt(row).fullUrl;
        if (url.isEmpty())
            continue;
        // The URL is removed from the queue before it is added again, so it goes in afresh. A
        // failed add is only logged.
        CrawlerQueue::remove(m_projectId, url);
        if (Result<void> added = CrawlerQueue::add(m_projectId, url, QStringLiteral("[URL-List]"), true);
            !added)
            Log::write(QStringLiteral("UrlListTab::recrawl"), added.error().detail, 0);
    }
    // A crawl already running picks up the queue itself, so there is no question.
    if (CrawlDriver::isRunning())
        return;
    if (Prompt::yesNo(Translator::text(621) + QStringLiteral("\n\n") + Translator::text(622),
                      QString(),
                      true,
                      Prompt::Icon::Information))
        CrawlDriver::run();
}

// ----- links -----

void UrlListTab::openDetailLink(int index)
{
    // Only slots 3 and 4 are links.
    if (index != 3 && index != 4)
        return;
    const QString text = m_lblData[std::size_t(index)]->text().trimmed();
    // Only web pages: a local file named in the data is never started.
    if (isWebAddress(text) && !DesktopOpen::openOrTell(text))
        Log::write(QStringLiteral("UrlListTab::openDetailLink"), text + QStringLiteral(" not opened"), 0);
}

void UrlListTab::openPageTool(const QString& key)
{
    // With no current row, the URL is empty and no tool opens.
    const QString url = m_model->rowAt(currentRow()).fullUrl;
    if (!url.isEmpty() && !PageTools::open(key, url))
        Log::write(QStringLiteral("UrlListTab::openPageTool"), key + QStringLiteral(" not opened"), 0);
}

bool UrlListTab::eventFilter(QObject* watched, QEvent* event)
{
    // A left-button release on either link label opens it, and the event is taken. Every other
    // event goes to the default filter.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int index : {3, 4}) {
            if (watched == m_lblData[std::size_t(index)]) {
                openDetailLink(index);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
