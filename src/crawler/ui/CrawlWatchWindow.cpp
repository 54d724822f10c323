/*
 * Builds and drives the crawler watch window. A one-second timer ticks, and a throttle lets
 * `refresh` run only once the configured number of seconds has passed. `refresh` reloads the queue
 * head and aborted lists, the statistics line and progress bar, the worker rows and the crawl
 * state. The window tells the main window what it finds through signals (status panels, toolbar
 * items, automation progress) and makes no direct calls to it. When the pool's end detector
 * reports the end of a crawl, the same updates run at once and a timed notice may follow. Closing
 * only hides the window until `allowUnload` is called or the application closes down.
 */
#include "crawler/ui/CrawlWatchWindow.h"

#include <climits>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlerPool.h"
#include "crawler/ui/WatchAbortReport.h"
#include "crawler/ui/WatchQueueCommands.h"
#include "crawler/ui/WatchQueueData.h"
#include "crawler/ui/WatchStatistics.h"
#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/DesktopOpen.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/WindowOwner.h"
#include "foundation/ui/WindowPlacement.h"
#include "store/Connections.h"

namespace {

// The timer fires every second, but the throttle in `onRefreshTimer` decides how often a refresh
// actually runs.
constexpr int kTickMs = 1000;
constexpr int kDefaultRefreshSeconds = 5;
/// How long the notice of a finished run stays.
constexpr int kNoticeSeconds = 10;

// Sizes in pixels of the window as designed (15 twips to a pixel).
constexpr int kDesignWidth = 738;
constexpr int kDesignHeight = 533;
// The minimum height equals the design height, so the window can be made narrower than designed
// but not shorter; the constructor may raise the minimum further to the size hint.
constexpr int kMinWidth = 600;
constexpr int kMinHeight = 533;
constexpr int kButtonWidth = 181;
constexpr int kAbortGridHeight = 113;
constexpr int kProgressHeight = 9;

// A read-only grid that selects one whole row at a time and shows no row numbers; it starts with 0
// rows, and the fill methods set the count.
QTableWidget* makeGrid(QWidget* window, const char* name, int columns)
{
    auto* grid = new QTableWidget(0, columns, window);
    grid->setObjectName(QLatin1String(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    return grid;
}

// Every button gets at least the designed width, and auto-default is off so no button becomes a
// default button.
QPushButton* makeButton(QWidget* window, const char* name)
{
    auto* button = new QPushButton(window);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(kButtonWidth);
    button->setAutoDefault(false);
    return button;
}

/// Puts a row of texts into a grid (as plain text, never markup); `held` goes with the row's first cell.
void setRow(QTableWidget* grid, int row, const QStringList& texts, const QVariant& held = {})
{
    // An item is created only where a cell has none yet, so refills reuse existing items; columns
    // beyond `texts.size()` keep their old text.
    for (int column = 0; column < texts.size(); ++column) {
        QTableWidgetItem* item = grid->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, column, item);
        }
        item->setText(texts.at(column));
    }
    // The default invalid QVariant leaves the row's stored value as it was; `fillQueueHead` stores
    // the priority here and `fillAborted` the queue id, which the context menu reads back.
    if (held.isValid())
        grid->item(row, 0)->setData(Qt::UserRole, held);
}

/// A date of the queue as the short date, a blank and the long time of the locale (without a zone: the
/// dates are wall-clock times).
QString dateText(DateSerial serial)
{
    const QLocale locale;
    const QDateTime dateTime = fromDateSerial(serial);
    // In this format 't' is the time-zone field; removing it and trimming the leftover blank
    // turns, e.g., "h:mm:ss AP t" into "h:mm:ss AP".
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(dateTime.time(), timeFormat.trimmed());
}

int refreshSeconds()
{
    // A setting of 0 or less falls back to 5 seconds.
    const int seconds = Settings::current().CrawlerWatchRefresh;
    return seconds > 0 ? seconds : kDefaultRefreshSeconds;
}

} // namespace

CrawlWatchWindow::CrawlWatchWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    // The object name must be set before `translate` and `restore`, which find the window's texts
    // and saved place by it.
    setObjectName(QLatin1String(kObjectName));
    // The window stays loaded for the whole run; it never keeps the program from ending.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The end of a crawl hides it, whatever it would own.
    WindowOwner::markSelfClosing(this);
    // The controls must exist with their object names before the translation, which looks each one
    // up by name.
    buildControls();
    FormTranslation::translate(*this);

    // The timer runs as long as the window exists, hidden or not, so the main window's status
    // panels keep being updated.
    tiRefresh = new QTimer(this);
    tiRefresh->setObjectName(QStringLiteral("tiRefresh"));
    tiRefresh->setInterval(kTickMs);
    connect(tiRefresh, &QTimer::timeout, this, &CrawlWatchWindow::onRefreshTimer);
    tiRefresh->start();
    // A crawl's end triggers an immediate update through `onCrawlEnded`, without waiting for the
    // throttle.
    connect(
        &CrawlerPool::endDetector(), &CrawlEndDetector::crawlEnded, this, &CrawlWatchWindow::onCrawlEnded);

    // The worker grid gets the pool's current row count and height before the first fill.
    initGrids();
    lblQueueInfo->clear();
    // The worker list and the busy flag wait for the first refresh; of Pause and Restart only the one
    // that fits the crawler's state is shown from the start.
    fillQueueGrids();
    showStatistics();
    showCrawlState();
    // Never narrower than the translated buttons need side by side.
    setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
    WindowPlacement::restore(this, QString(), true, false, true);
    // In an unattended run the buttons and retry actions are disabled, while the refresh and its
    // signals go on.
    if (AppInfo::isAutomated())
        setButtonsEnabled(false);
}

// Stacks the controls vertically; only the queue grid has stretch factor 1, so resizing the window
// changes how many queue rows fit.
void CrawlWatchWindow::buildControls()
{
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kMinWidth, kMinHeight);

    // These four labels carry the static captions that the text table fills by their names
    // "Label1(0)" to "Label1(3)".
    for (int i = 0; i < 4; ++i) {
        m_label1[i] = new QLabel(this);
        m_label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        m_label1[i]->setTextFormat(Qt::PlainText);
    }
    cmdPause = makeButton(this, "cmdPause");
    cmdRestart = makeButton(this, "cmdRestart");
    cmdClearQueue = makeButton(this, "cmdClearQueue");
    cmdHide = makeButton(this, "cmdHide");
    cmdAbortReport = makeButton(this, "cmdAbortReport");
    connect(cmdPause, &QPushButton::clicked, this, &CrawlWatchWindow::onPauseClicked);
    connect(cmdRestart, &QPushButton::clicked, this, &CrawlWatchWindow::onRestartClicked);
    connect(cmdClearQueue, &QPushButton::clicked, this, &CrawlWatchWindow::onClearQueueClicked);
    connect(cmdHide, &QPushButton::clicked, this, &CrawlWatchWindow::onHideClicked);
    connect(cmdAbortReport, &QPushButton::clicked, this, &CrawlWatchWindow::onAbortReportClicked);

    tdgCrawlers = makeGrid(this, "tdgCrawlers", 2);
    tdgCrawlers->horizontalHeader()->resizeSection(0, 120);
    tdgCrawlers->horizontalHeader()->setStretchLastSection(true);
    tdgCrawlers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    lblQueueInfo = new QLabel(this);
    lblQueueInfo->setObjectName(QStringLiteral("lblQueueInfo"));
    lblQueueInfo->setTextFormat(Qt::PlainText);
    pbStatus = new QProgressBar(this);
    pbStatus->setObjectName(QStringLiteral("pbStatus"));
    pbStatus->setTextVisible(false);
    pbStatus->setFixedHeight(kProgressHeight);
    // Range 0 to 1 at value 0 shows an empty bar until the first statistics set the real range.
    pbStatus->setRange(0, 1);
    pbStatus->setValue(0);

    // The queue list shows as many rows as fit: no scroll bars.
    tgbQueue = makeGrid(this, "tgbQueue", 3);
    tgbQueue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tgbQueue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tgbQueue->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tgbQueue->horizontalHeader()->resizeSection(1, 150);
    tgbQueue->horizontalHeader()->resizeSection(2, 60);

    tgbAbort = makeGrid(this, "tgbAbort", 3);
    tgbAbort->setFixedHeight(kAbortGridHeight);
    tgbAbort->horizontalHeader()->resizeSection(0, 300);
    tgbAbort->horizontalHeader()->resizeSection(1, 180);
    tgbAbort->horizontalHeader()->setStretchLastSection(true);
    tgbAbort->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tgbAbort, &QWidget::customContextMenuRequested, this, &CrawlWatchWindow::onAbortContextMenu);

    mnuContextAbort = new QMenu(this);
    mnuContextAbort->setObjectName(QStringLiteral("mnuContextAbort"));
    // The actions are numbered 1 and 2 in their names and in `onRetryMenu` but stored at indexes 0
    // and 1; each lambda captures its own number.
    for (int index = 1; index <= 2; ++index) {
        QAction* action = mnuContextAbort->addAction(QString());
        action->setObjectName(QStringLiteral("mnuCtxAbort(%1)").arg(index));
        connect(action, &QAction::triggered, this, [this, index] { onRetryMenu(index); });
        mnuCtxAbort[index - 1] = action;
    }
    mnuContextAbort->setDefaultAction(mnuCtxAbort[0]);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_label1[0], 1);
    buttons->addWidget(cmdPause);
    buttons->addWidget(cmdRestart);
    buttons->addWidget(cmdClearQueue);
    buttons->addWidget(cmdHide);

    auto* queueInfo = new QHBoxLayout;
    queueInfo->addWidget(m_label1[1]);
    queueInfo->addWidget(lblQueueInfo, 1);

    auto* abortedHead = new QHBoxLayout;
    abortedHead->addWidget(m_label1[2]);
    abortedHead->addWidget(m_label1[3], 1);
    abortedHead->addWidget(cmdAbortReport);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(4, 4, 4, 4);
    window->setSpacing(4);
    window->addLayout(buttons);
    window->addWidget(tdgCrawlers);
    window->addLayout(queueInfo);
    window->addWidget(pbStatus);
    window->addWidget(tgbQueue, 1);
    window->addLayout(abortedHead);
    window->addWidget(tgbAbort);
}

void CrawlWatchWindow::setButtonsEnabled(bool enabled)
{
    // Covers every button and both retry actions, so an unattended run leaves nothing clickable.
    for (QPushButton* button : {cmdPause, cmdRestart, cmdClearQueue, cmdHide, cmdAbortReport})
        button->setEnabled(enabled);
    for (QAction* action : mnuCtxAbort)
        action->setEnabled(enabled);
}

void CrawlWatchWindow::showRestored()
{
    // Only the minimised flag is cleared, so a maximised window comes back maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- refresh ------------------------------------------------------------------------------------------

void CrawlWatchWindow::onRefreshTimer()
{
    // The time of day in seconds, with milliseconds as the fraction, is what the throttle compares
    // against the interval.
    const double secondsSinceMidnight = Clock::now().time().msecsSinceStartOfDay() / 1000.0;
    if (!m_throttle.due(secondsSinceMidnight, refreshSeconds()))
        return;
    refresh();
}

void CrawlWatchWindow::refresh()
{
    // This guard blocks re-entry: `refreshLists` pumps events, during which a resize or another
    // caller could start a second refresh.
    if (m_inRefresh)
        return;
    m_inRefresh = true;
    // The timer is stopped while events are pumped so that no tick lands inside this refresh; it
    // restarts only when the refresh completes.
    tiRefresh->stop();
    // The QPointer becomes null if the window is deleted while events are pumped; after that no
    // member may be touched.
    const QPointer<CrawlWatchWindow> self(this);

    refreshLists();
    if (!self)
        return;
    // The worker rows are written before `showCrawlState`, which reads its busy state from those
    // rows.
    fillWorkers();
    showCrawlState();

    m_inRefresh = false;
    tiRefresh->start();
}

void CrawlWatchWindow::refreshLists()
{
    // While a database switch waits on a question the connections are closed: the lists keep what they
    // show until the next database is open.
    if (!Connections::main().isOpen() || !Connections::queue().isOpen())
        return;
    // Pumping events after the database reads lets painting and input run; anything, including
    // deletion of this window, can happen then.
    fillQueueGrids();
    showStatistics();
    QCoreApplication::processEvents();
}

void CrawlWatchWindow::initGrids()
{
    // One row per pooled worker; `fillWorkers` later follows changes in the count.
    tdgCrawlers->setRowCount(CrawlerPool::count());
    layoutWorkerGrid();
    tgbQueue->setRowCount(0);
    tgbAbort->setRowCount(0);
}

void CrawlWatchWindow::fillQueueGrids()
{
    fillQueueHead();
    fillAborted();
}

int CrawlWatchWindow::queueRowsThatFit() const
{
    // From the grid's own height, which the layout sets also while the window is hidden.
    const int rowHeight = tgbQueue->verticalHeader()->defaultSectionSize();
    // E.g. a grid 300 px high with 1-px frames, a 24-px header and 30-px rows gives (300 − 2 − 24)
    // / 30 = 9 rows; the integer division drops the partial tenth row.
    const int available =
        tgbQueue->height() - 2 * tgbQueue->frameWidth() - tgbQueue->horizontalHeader()->sizeHint().height();
    // A zero row height would divide by zero, so it yields no rows; negative space also clamps to
    // 0.
    return rowHeight > 0 ? qMax(0, available / rowHeight) : 0;
}

void CrawlWatchWindow::fillQueueHead()
{
    // Activating the layout first makes the grid's height current before it is measured, e.g.
    // right after construction or a resize.
    if (QLayout* windowLayout = layout())
        windowLayout->activate();
    // Only as many head entries as fit are read, so the grid never needs scrolling; `setRowCount`
    // then drops any surplus rows.
    const QList<WatchQueueRow> rows = WatchQueueData::readQueueHead(queueRowsThatFit());
    tgbQueue->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const WatchQueueRow& row = rows.at(i);
        setRow(
            tgbQueue, i, {row.url, dateText(row.dateAdded), QString::number(row.errorCount)}, row.priority);
    }
}

void CrawlWatchWindow::fillAborted()
{
    // Every aborted entry is read; unlike the queue grid, this fixed-height grid scrolls.
    const QList<WatchAbortedRow> rows = WatchQueueData::readAborted();
    tgbAbort->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const WatchAbortedRow& row = rows.at(i);
        setRow(tgbAbort, i, {row.url, row.errorText, row.linkFrom}, row.crawlerQueueId);
    }
}

void CrawlWatchWindow::showStatistics()
{
    // The rates are measured over a window of minutes since the end detector's run start, which a
    // restart resets.
    const int minutes =
        WatchStatistics::rateWindowMinutes(CrawlerPool::endDetector().runStart(), Clock::now());
    const WatchRates rates{WatchQueueData::ratePerMinute(WatchRateField::DateAdded, minutes),
                           WatchQueueData::ratePerMinute(WatchRateField::DateCrawled, minutes),
                           WatchQueueData::ratePerMinute(WatchRateField::DateAborted, minutes)};
    const qint64 waiting = WatchQueueData::countQueue(false);
    const qint64 total = WatchQueueData::countQueue(true);
    // Kept for the caption, which shows the waiting count while the window is minimised.
    m_waiting = waiting;

    // An empty range would turn the bar into a busy indicator.
    pbStatus->setRange(0, int(qBound(qint64(1), total, qint64(INT_MAX))));
    // The bar shows the entries no longer waiting, e.g. 120 in total with 30 waiting puts it at 90
    // of 120; both ends are clamped to the bar's int range.
    pbStatus->setValue(int(qBound(qint64(0), total - waiting, qint64(INT_MAX))));

    const QString line = WatchStatistics::line(WatchStatisticsTexts::translated(), waiting, rates, minutes);
    lblQueueInfo->setText(line);
    emit statusPanelChanged(2, line);
    // Unattended runs also get the line and the raw 64-bit counts for their own progress display.
    if (AppInfo::isAutomated()) {
        emit automationStatusChanged(line);
        emit automationProgressChanged(total, total - waiting);
    }

    // The caption is updated after `m_waiting` is set, so a minimised window shows the new count.
    updateCaption();
}

void CrawlWatchWindow::fillWorkers()
{
    const int count = CrawlerPool::count();
    // The pool's count may change between refreshes; the grid's height is recomputed only when the
    // count differs from the last layout.
    if (tdgCrawlers->rowCount() != count)
        tdgCrawlers->setRowCount(count);
    if (count != m_crawlerRows)
        layoutWorkerGrid();

    // Column 0 holds text 229 with the 1-based worker number filled in, column 1 the pool's status
    // text; `workersShownBusy` counts any non-empty status as busy.
    for (int i = 0; i < count; ++i)
        setRow(
            tdgCrawlers, i, {Strings::replaceParams(Translator::text(229), i + 1), CrawlerPool::status(i)});
}

void CrawlWatchWindow::layoutWorkerGrid()
{
    // At least one row's height is kept, so an empty pool still gets a one-row grid; e.g. 3
    // workers with a 25-px header, 30-px rows and 1-px frames give 25 + 90 + 2 + 5 = 122 px.
    const int rows = qMax(1, tdgCrawlers->rowCount());
    m_crawlerRows = rows;
    tdgCrawlers->setFixedHeight(tdgCrawlers->horizontalHeader()->sizeHint().height()
                                + rows * tdgCrawlers->verticalHeader()->defaultSectionSize()
                                + 2 * tdgCrawlers->frameWidth() + 5);
}

bool CrawlWatchWindow::workersShownBusy() const
{
    // The busy state is read from the grid itself, so it matches the rows just filled; an empty
    // grid counts as idle.
    for (int row = 0; row < tdgCrawlers->rowCount(); ++row) {
        const QTableWidgetItem* status = tdgCrawlers->item(row, 1);
        if (status && !status->text().isEmpty())
            return true;
    }
    return false;
}

void CrawlWatchWindow::showCrawlState()
{
    const bool running = CrawlDriver::isRunning();
    // The state that the worker rows show now, not that of an earlier check.
    const bool busy = workersShownBusy();
    // Texts by state: 236 busy and running, 237 busy and not running, 238 idle and running, 239
    // idle and not running.
    emit statusPanelChanged(1, Translator::text(busy ? (running ? 236 : 237) : (running ? 238 : 239)));
    // Pause is offered only while running and Restart only otherwise; the toolbar mirrors this,
    // showing Start when not running and Pause when running.
    cmdPause->setVisible(running);
    cmdRestart->setVisible(!running);
    emit toolbarItemVisibilityChanged(QStringLiteral("CRAWL_START"), running ? 0 : 1);
    emit toolbarItemVisibilityChanged(QStringLiteral("CRAWL_PAUSE"), running ? 1 : 0);
}

void CrawlWatchWindow::onCrawlEnded(qint64 runSeconds, bool announce)
{
    // The end was seen with every worker idle: the rows, the lists and the state show that at once,
    // without pumping events inside the end's signal.
    fillQueueGrids();
    showStatistics();
    fillWorkers();
    showCrawlState();
    // Without `announce` the lists and state are updated but no notice appears.
    if (!announce)
        return;
    const QString title = Translator::text(219);
    // The notice shows text 219 as its title and again above the run's duration, and it closes
    // itself after 10 seconds.
    NoticeWindow::showNotice(title,
                             title + QStringLiteral(" \n ") + WatchStatistics::clockText(double(runSeconds)),
                             kNoticeSeconds);
}

void CrawlWatchWindow::updateCaption()
{
    QString caption = Translator::text(202);
    // While minimised, the caption starts with text 240 with the waiting count from the last
    // statistics filled in.
    if (isMinimized())
        caption = Strings::replaceParams(Translator::text(240), m_waiting) + QStringLiteral(" - ") + caption;
    // Setting the title only when it differs avoids a title update on every refresh.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

// ---- window events ------------------------------------------------------------------------------------

void CrawlWatchWindow::closeEvent(QCloseEvent* event)
{
    // After `allowUnload`, or while the application shuts down, the close goes through and the
    // window is destroyed.
    if (m_unloadAllowed || QCoreApplication::closingDown()) {
        event->accept();
        return;
    }
    // Closing only hides: the refresh goes on.
    event->ignore();
    // The placement is saved on each hide-by-close, and the window keeps its timer and signals.
    WindowPlacement::save(this, QString());
    hide();
}

void CrawlWatchWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc does what the close box does: it hides the window.
    if (event->matches(QKeySequence::Cancel)) {
        // Going through `close` routes Esc into `closeEvent`, which saves the placement and hides
        // the window.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CrawlWatchWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change into or out of the minimised state switches the caption between its two forms.
    if (event->type() == QEvent::WindowStateChange)
        updateCaption();
}

void CrawlWatchWindow::resizeEvent(QResizeEvent* event)
{
    // Skipped while hidden, and during a refresh, which refills the list itself.
    QWidget::resizeEvent(event);
    // A grid that grew shows more of the queue at once, one that shrank no partial rows.
    if (isVisible() && !m_inRefresh)
        fillQueueHead();
}

// ---- commands -----------------------------------------------------------------------------------------

void CrawlWatchWindow::onPauseClicked()
{
    CrawlDriver::pause();
    // The buttons and status change at once, without waiting for the next refresh.
    showCrawlState();
}

void CrawlWatchWindow::onRestartClicked()
{
    CrawlDriver::run();
    // The run start is reset to now, so the statistics' rate window counts from the restart.
    CrawlerPool::endDetector().restartRun(Clock::now());
    showCrawlState();
}

void CrawlWatchWindow::onHideClicked()
{
    hide();
}

void CrawlWatchWindow::clearQueue()
{
    // Only the lists are refilled; the statistics and progress bar catch up at the next refresh.
    WatchQueueCommands::deleteWholeQueue();
    fillQueueGrids();
}

void CrawlWatchWindow::onClearQueueClicked()
{
    // Nothing happens unless the question (text 2) is answered yes.
    if (!Prompt::yesNo(Translator::text(2), QString(), false, Prompt::Icon::Question))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<CrawlWatchWindow> self(this);
    // Events are pumped so the wait cursor appears before the delete. If the window was deleted
    // meanwhile, the queue is still cleared, but no grid is refilled.
    QCoreApplication::processEvents();
    if (self)
        clearQueue();
    else
        WatchQueueCommands::deleteWholeQueue();
    // The override cursor is restored on both paths, balancing the one set above.
    QApplication::restoreOverrideCursor();
}

void CrawlWatchWindow::onAbortReportClicked()
{
    // `write` returns the report's path, and `openOrTell` opens that file.
    DesktopOpen::openOrTell(WatchAbortReport::write());
}

void CrawlWatchWindow::onAbortContextMenu(const QPoint& position)
{
    const QModelIndex index = tgbAbort->indexAt(position);
    // A right-click outside any row only beeps.
    if (!index.isValid()) {
        QApplication::beep();
        return;
    }
    tgbAbort->setCurrentCell(index.row(), 0);
    // The id comes from the row's first cell, where `fillAborted` stored it; `toInt` gives 0 when
    // nothing is there.
    m_menuQueueId = tgbAbort->item(index.row(), 0)->data(Qt::UserRole).toInt();
    // For a scroll area the requested position is in viewport coordinates, so it is mapped through
    // the viewport; `popup` does not block.
    mnuContextAbort->popup(tgbAbort->viewport()->mapToGlobal(position));
}

void CrawlWatchWindow::onRetryMenu(int index)
{
    // Item 1 acts only for a remembered id above 0. Neither branch refills the grids; the next
    // refresh shows the change.
    if (index == 1) {
        if (m_menuQueueId > 0)
            WatchQueueCommands::retryAborted(m_menuQueueId);
    } else if (index == 2) {
        WatchQueueCommands::retryAllAborted();
    }
}
