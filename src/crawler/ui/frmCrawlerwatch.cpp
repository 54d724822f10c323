/*
 * A Qt window, built in code, that shows the crawler workers, the head of the queue, the aborted
 * entries and a statistics line. A one-second timer, held back by WatchRefreshThrottle, drives
 * Watch_Refresh: it fills the lists and statistics, scans the worker statuses into
 * g_blnCrawlerBusy and then asks WatchIdleDetector whether the run has ended. The statistics read
 * the busy flag before the scan, so they show the previous refresh's flag. Changes meant for the
 * main window go out as signals. Closing only hides the window unless unloading is allowed or the
 * application is closing down.
 */
#include "crawler/ui/frmCrawlerwatch.h"

#include <climits>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include "crawler/ui/Translate_frmCrawlerwatch.h"
#include "crawler/ui/WatchAbortReport.h"
#include "crawler/ui/WatchQueueCommands.h"
#include "crawler/ui/WatchQueueData.h"
#include "crawler/ui/WatchStatistics.h"
#include "foundation/AppGlobals.h"
#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/ShellOpen.h"
#include "foundation/clsXTranslator.h"
#include "foundation/modXStrings.h"
#include "foundation/mod_Settings.h"
#include "foundation/ui/WindowPlacement.h"
#include "foundation/ui/frmShortMsg.h"
#include "store/CrawlerQueue.h"

namespace {

// The timer ticks every second, but a refresh runs only every refreshSeconds().
constexpr int kTickMs = 1000;
// Used when the CrawlerWatchRefresh setting is 0 or negative.
constexpr int kDefaultRefreshSeconds = 5;
/// How long the notice of a finished run stays.
constexpr int kNoticeSeconds = 10;

// Sizes in pixels of the window as designed (15 twips to a pixel).
constexpr int kDesignWidth = 738;
constexpr int kDesignHeight = 533;
constexpr int kMinWidth = 600;
// The minimum height equals the designed height, so the window never gets shorter than designed.
constexpr int kMinHeight = 533;
constexpr int kButtonWidth = 181;
constexpr int kAbortGridHeight = 113;
constexpr int kProgressHeight = 9;

// The grids are read-only and select single whole rows, and their rows keep a fixed height;
// queueRowsThatFit and layoutWorkerGrid rely on every row being defaultSectionSize high.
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
    for (int column = 0; column < texts.size(); ++column) {
        // Existing items are reused, so a refresh only creates items for cells that have none yet.
        QTableWidgetItem* item = grid->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, column, item);
        }
        item->setText(texts.at(column));
    }
    // Row 0's item always exists here once texts has at least one entry; the value goes under
    // Qt::UserRole, where onAbortContextMenu reads back the queue id.
    if (held.isValid())
        grid->item(row, 0)->setData(Qt::UserRole, held);
}

/// A date of the queue as the short date, a blank and the long time of the locale (without a zone: the
/// dates are wall-clock times).
QString dateText(DateSerial serial)
{
    const QLocale locale;
    const QDateTime dateTime = DateSerial_ToDateTime(serial);
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removes the time-zone letter, e.g. "h:mm:ss AP t" becomes "h:mm:ss AP", once trimmed.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(dateTime.time(), timeFormat.trimmed());
}

int refreshSeconds()
{
    const int seconds = g_udtSettings.CrawlerWatchRefresh;
    return seconds > 0 ? seconds : kDefaultRefreshSeconds;
}

} // namespace

// The run start is the window's creation until a restart or a resumed worker moves it; the rate
// window counts from it.
frmCrawlerwatch::frmCrawlerwatch(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_idle(Clock::now())
{
    setObjectName(QStringLiteral("frmCrawlerwatch"));
    // The window stays loaded for the whole run; it never keeps the program from ending.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildControls();
    // Called after buildControls because it sets the texts of the controls built there.
    Translate_frmCrawlerwatch(*this);

    // The timer starts before the first fill; its first tick comes a second later.
    tiRefresh = new QTimer(this);
    tiRefresh->setObjectName(QStringLiteral("tiRefresh"));
    tiRefresh->setInterval(kTickMs);
    connect(tiRefresh, &QTimer::timeout, this, &frmCrawlerwatch::tiRefresh_Timer);
    tiRefresh->start();

    // Sizes the worker grid to the current worker count and empties both entry grids before they
    // are filled.
    Watch_InitGrids();
    lblQueueInfo->clear();
    // The worker list and the busy flag wait for the first refresh.
    Watch_FillQueueGrids();
    Watch_ShowStatistics();
    Form_PositionRestore(this, QString(), true, false, true);
    // In automated runs every button and both context-menu actions are disabled.
    if (g_blnAutomated)
        setButtonsEnabled(false);
}

void frmCrawlerwatch::buildControls()
{
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kMinWidth, kMinHeight);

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
    connect(cmdPause, &QPushButton::clicked, this, &frmCrawlerwatch::cmdPause_Click);
    connect(cmdRestart, &QPushButton::clicked, this, &frmCrawlerwatch::cmdRestart_Click);
    connect(cmdClearQueue, &QPushButton::clicked, this, &frmCrawlerwatch::cmdClearQueue_Click);
    connect(cmdHide, &QPushButton::clicked, this, &frmCrawlerwatch::cmdHide_Click);
    connect(cmdAbortReport, &QPushButton::clicked, this, &frmCrawlerwatch::cmdAbortReport_Click);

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
    // A range of 0..1 keeps the bar empty, not a busy indicator, until the first statistics set
    // the real range.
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
    connect(tgbAbort, &QWidget::customContextMenuRequested, this, &frmCrawlerwatch::onAbortContextMenu);

    mnuContextAbort = new QMenu(this);
    mnuContextAbort->setObjectName(QStringLiteral("mnuContextAbort"));
    // Actions 1 and 2 are stored at mnuCtxAbort[0] and [1]; the lambda passes the 1-based index,
    // and mnuCtxAbort_Click retries one entry for 1 and every aborted entry for 2.
    for (int index = 1; index <= 2; ++index) {
        QAction* action = mnuContextAbort->addAction(QString());
        action->setObjectName(QStringLiteral("mnuCtxAbort(%1)").arg(index));
        connect(action, &QAction::triggered, this, [this, index] { mnuCtxAbort_Click(index); });
        mnuCtxAbort[index - 1] = action;
    }
    // The default action is retrying the one entry.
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
    // Only the queue grid has a stretch factor, so it takes all the extra height; queueRowsThatFit
    // measures that height.
    window->addWidget(tgbQueue, 1);
    window->addLayout(abortedHead);
    window->addWidget(tgbAbort);
}

void frmCrawlerwatch::setButtonsEnabled(bool enabled)
{
    for (QPushButton* button : {cmdPause, cmdRestart, cmdClearQueue, cmdHide, cmdAbortReport})
        button->setEnabled(enabled);
    for (QAction* action : mnuCtxAbort)
        action->setEnabled(enabled);
}

void frmCrawlerwatch::showRestored()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- refresh ------------------------------------------------------------------------------------------

void frmCrawlerwatch::tiRefresh_Timer()
{
    // Example: 13:00:02.500 gives 46802.5 seconds.
    const double secondsSinceMidnight = Clock::now().time().msecsSinceStartOfDay() / 1000.0;
    if (!m_throttle.due(secondsSinceMidnight, refreshSeconds()))
        return;
    Watch_Refresh();
}

void frmCrawlerwatch::Watch_Refresh()
{
    // The pumps below can deliver events that lead back here; m_blnInRefresh turns such a nested
    // call away, and resizeEvent also checks it.
    if (m_blnInRefresh)
        return;
    m_blnInRefresh = true;
    // The timer is stopped for the whole refresh and started again only at the end, so the time
    // between refreshes counts from the end of the last one.
    tiRefresh->stop();
    // Each pump may destroy the window; after each one the refresh stops without touching a member
    // once self is null, and the timer then stays stopped.
    const QPointer<frmCrawlerwatch> self(this);

    Watch_RefreshLists();
    if (!self)
        return;
    Watch_FillWorkers();
    showCrawlState();
    // Workers and commands get their turn before the end of the crawl is judged.
    QCoreApplication::processEvents();
    if (!self)
        return;
    Watch_CheckIdle();
    if (!self)
        return;

    m_blnInRefresh = false;
    tiRefresh->start();
}

void frmCrawlerwatch::Watch_RefreshLists()
{
    Watch_FillQueueGrids();
    Watch_ShowStatistics();
    // Lets the filled lists paint, and lets other events run, before the worker scan.
    QCoreApplication::processEvents();
}

void frmCrawlerwatch::Watch_InitGrids()
{
    tdgCrawlers->setRowCount(Crawlers_Count());
    layoutWorkerGrid();
    tgbQueue->setRowCount(0);
    tgbAbort->setRowCount(0);
}

void frmCrawlerwatch::Watch_FillQueueGrids()
{
    fillQueueHead();
    fillAborted();
}

int frmCrawlerwatch::queueRowsThatFit() const
{
    // From the grid's own height, which the layout sets also while the window is hidden.
    const int rowHeight = tgbQueue->verticalHeader()->defaultSectionSize();
    // Example: a grid 300 pixels high with a 1-pixel frame, a 22-pixel header and 30-pixel rows
    // has 276 pixels left, which hold 9 whole rows.
    const int available =
        tgbQueue->height() - 2 * tgbQueue->frameWidth() - tgbQueue->horizontalHeader()->sizeHint().height();
    // A row height of 0 gives 0 rows instead of a division by zero.
    return rowHeight > 0 ? qMax(0, available / rowHeight) : 0;
}

void frmCrawlerwatch::fillQueueHead()
{
    // Activating the layout first brings tgbQueue's height up to date, so the row count fits even
    // before the window was shown.
    if (QLayout* windowLayout = layout())
        windowLayout->activate();
    const QList<WatchQueueRow> rows = Watch_ReadQueueHead(queueRowsThatFit());
    // Setting the row count drops the rows left over from a longer list.
    tgbQueue->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const WatchQueueRow& row = rows.at(i);
        setRow(
            tgbQueue, i, {row.url, dateText(row.dateAdded), QString::number(row.errorCount)}, row.priority);
    }
}

void frmCrawlerwatch::fillAborted()
{
    const QList<WatchAbortedRow> rows = Watch_ReadAborted();
    tgbAbort->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const WatchAbortedRow& row = rows.at(i);
        setRow(tgbAbort, i, {row.url, row.errorText, row.linkFrom}, row.crawlerQueueId);
    }
}

void frmCrawlerwatch::Watch_ShowStatistics()
{
    // Example: with a run start of 10:00:50 and 10:03:10 now, the window is the number of minute
    // changes, clamped to 1..5.
    const int minutes = WatchStatistics::rateWindowMinutes(m_idle.runStart(), Clock::now());
    const WatchRates rates{Watch_RatePerMinute(WatchRateField::DateAdded, minutes),
                           Watch_RatePerMinute(WatchRateField::DateCrawled, minutes),
                           Watch_RatePerMinute(WatchRateField::DateAborted, minutes)};
    const qint64 waiting = Watch_CountQueue(false);
    const qint64 total = Watch_CountQueue(true);
    // Kept for the caption that updateCaption shows while the window is minimized.
    m_waiting = waiting;

    // An empty range would turn the bar into a busy indicator.
    pbStatus->setRange(0, int(qBound(qint64(1), total, qint64(INT_MAX))));
    // The bar shows the entries no longer to do, e.g. a total of 200 with 50 waiting gives 150 of
    // 200.
    pbStatus->setValue(int(qBound(qint64(0), total - waiting, qint64(INT_MAX))));

    const QString line = WatchStatistics::line(WatchStatisticsTexts::translated(), waiting, rates, minutes);
    lblQueueInfo->setText(line);
    // Status panel 2 gets the statistics line and panel 1 gets the crawl-state text.
    emit statusPanelChanged(2, line);
    if (g_blnAutomated) {
        emit automationStatusChanged(line);
        emit automationProgressChanged(total, total - waiting);
    }

    // The busy flag of the previous refresh: the workers are scanned after the statistics.
    const bool running = Crawl_IsRunning();
    // Text 236 for busy and running, 237 for busy only, 238 for running only and 239 for neither.
    const int stateText = g_blnCrawlerBusy ? (running ? 236 : 237) : (running ? 238 : 239);
    emit statusPanelChanged(1, g_objTranslator.T(stateText));
    updateCaption();
}

void frmCrawlerwatch::Watch_FillWorkers()
{
    const int count = Crawlers_Count();
    if (tdgCrawlers->rowCount() != count)
        tdgCrawlers->setRowCount(count);
    // The grid's height is set again only when the worker count differs from the count it was last
    // sized for.
    if (count != m_intCrawlerRows)
        layoutWorkerGrid();

    // No pump in this scan: readers of the busy flag always see one whole scan.
    bool busy = false;
    for (int i = 0; i < count; ++i) {
        const QString status = Crawlers_Status(i);
        // Workers are numbered from 1 in the first column.
        setRow(tdgCrawlers, i, {Str_ReplaceParams(g_objTranslator.T(229), i + 1), status});
        // A worker counts as busy when its status text is not empty.
        if (!status.isEmpty())
            busy = true;
    }
    m_scanBusy = busy;
    // Both flags are written only after the full scan, so none of them holds a partial result.
    g_blnCrawlerBusy = busy;
}

void frmCrawlerwatch::layoutWorkerGrid()
{
    // At least one row's height is kept, so the grid does not collapse when there are no workers.
    const int rows = qMax(1, tdgCrawlers->rowCount());
    m_intCrawlerRows = rows;
    tdgCrawlers->setFixedHeight(tdgCrawlers->horizontalHeader()->sizeHint().height()
                                + rows * tdgCrawlers->verticalHeader()->defaultSectionSize()
                                + 2 * tdgCrawlers->frameWidth() + 5);
}

void frmCrawlerwatch::showCrawlState()
{
    const bool running = Crawl_IsRunning();
    cmdPause->setVisible(running);
    cmdRestart->setVisible(!running);
    // The toolbar mirrors the buttons: Start shows while the crawl is paused, Pause while it runs.
    emit toolbarItemVisibilityChanged(QStringLiteral("CRAWL_START"), running ? 0 : 1);
    emit toolbarItemVisibilityChanged(QStringLiteral("CRAWL_PAUSE"), running ? 1 : 0);
}

void frmCrawlerwatch::Watch_CheckIdle()
{
    CrawlActivity activity = Crawl_CurrentActivity(0);
    // The detector gets this refresh's worker scan, the same one that g_blnCrawlerBusy holds.
    activity.workerBusy = m_scanBusy;
    const WatchIdleDetector::Step step = m_idle.update(activity, Clock::now());
    // announce is set only when the run ends after more than kAnnounceAfterSeconds; the notice
    // shows for 10 seconds.
    if (step.announce) {
        const QString title = g_objTranslator.T(219);
        ShortMsg_Show(title,
                      title + QStringLiteral(" \n ") + WatchStatistics::clockText(double(step.runSeconds)),
                      kNoticeSeconds);
    }
    // update reports a finished crawl only on the step from busy to idle, so Queue_CrawlFinished
    // runs once per run.
    if (step.crawlFinished)
        Queue_CrawlFinished();
}

void frmCrawlerwatch::updateCaption()
{
    QString caption = g_objTranslator.T(202);
    // While minimized, text 240 with the waiting count is put before the title.
    if (isMinimized())
        caption = Str_ReplaceParams(g_objTranslator.T(240), m_waiting) + QStringLiteral(" - ") + caption;
    // The title is set only when it changed.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

// ---- window events ------------------------------------------------------------------------------------

void frmCrawlerwatch::closeEvent(QCloseEvent* event)
{
    if (m_unloadAllowed || QCoreApplication::closingDown()) {
        event->accept();
        return;
    }
    // Closing only hides: the refresh goes on.
    event->ignore();
    // The position is saved before hiding, so the window comes back where it was.
    Form_PositionSave(this, QString());
    hide();
}

void frmCrawlerwatch::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateCaption();
}

void frmCrawlerwatch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A grid that grew shows more of the queue at once, one that shrank no partial rows.
    if (isVisible() && !m_blnInRefresh)
        fillQueueHead();
}

// ---- commands -----------------------------------------------------------------------------------------

void frmCrawlerwatch::cmdPause_Click()
{
    Crawl_Pause();
    showCrawlState();
}

void frmCrawlerwatch::cmdRestart_Click()
{
    Crawl_Run();
    // Restarting the run also restarts the rate window and the run length used by the finish
    // notice.
    m_idle.restartRun(Clock::now());
    showCrawlState();
}

void frmCrawlerwatch::cmdHide_Click()
{
    hide();
}

void frmCrawlerwatch::CrawlerQueueClear()
{
    Watch_DeleteWholeQueue();
    Watch_FillQueueGrids();
}

void frmCrawlerwatch::cmdClearQueue_Click()
{
    // Nothing happens unless the user answers yes.
    if (!Prompt::yesNo(g_objTranslator.T(2), QString(), false, Prompt::Icon::Question))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<frmCrawlerwatch> self(this);
    // The pump lets the wait cursor show; the window may be destroyed meanwhile, and then the
    // queue is still cleared but no grid is refilled.
    QCoreApplication::processEvents();
    if (self)
        CrawlerQueueClear();
    else
        Watch_DeleteWholeQueue();
    // The cursor is restored on both paths.
    QApplication::restoreOverrideCursor();
}

void frmCrawlerwatch::cmdAbortReport_Click()
{
    // The report is written first and its returned path is then opened through the shell.
    Win_ShellExecute(Watch_WriteAbortReport());
}

void frmCrawlerwatch::onAbortContextMenu(const QPoint& position)
{
    const QModelIndex index = tgbAbort->indexAt(position);
    // A click outside any row beeps and shows no menu.
    if (!index.isValid()) {
        QApplication::beep();
        return;
    }
    tgbAbort->setCurrentCell(index.row(), 0);
    // The row's CrawlerQueueId is taken from the first cell's UserRole data, where fillAborted put
    // it; a missing value reads as 0.
    m_menuQueueId = tgbAbort->item(index.row(), 0)->data(Qt::UserRole).toInt();
    mnuContextAbort->popup(tgbAbort->viewport()->mapToGlobal(position));
}

void frmCrawlerwatch::mnuCtxAbort_Click(int index)
{
    if (index == 1) {
        // A queue id of 0 or less is never retried.
        if (m_menuQueueId > 0)
            Watch_RetryAborted(m_menuQueueId);
    } else if (index == 2) {
        Watch_RetryAllAborted();
    }
}
