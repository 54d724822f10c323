#pragma once
#include <QDateTime>
#include <QString>
#include <QWidget>

#include "crawler/ui/WatchRefreshThrottle.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

/// The crawler watch window: the workers and their pages, the head of the queue, the aborted entries, the
/// statistics line and the queue's progress. Its refresh tells the main window the crawl state, whether
/// the window is shown or not; it shows the duration of a long run when the pool's end detector reports
/// the end of a crawl. Loaded once; closing it only hides it.
class CrawlWatchWindow final : public QWidget
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmCrawlerwatch";

    explicit CrawlWatchWindow(QWidget* parent = nullptr);

    /// Shows the window (not modal), restored when it was minimised.
    void showRestored();

    /// Deletes every queue entry of every project and refills the queue and aborted lists.
    void clearQueue();

    /// The refresh timer's tick: refreshes when `CrawlerWatchRefresh` seconds have passed.
    void onRefreshTimer();

    /// One whole refresh, at once: lists, statistics, workers, buttons.
    void refresh();

    /// Shows whether the crawler is on and busy, as the worker rows show it: the Pause or Resume button,
    /// the toolbar's Start and Pause, the status bar's crawl state.
    void showCrawlState();

    /// Lets the window close for good (program end) instead of hiding.
    void allowUnload() { m_unloadAllowed = true; }

    // The commands of the window's buttons and context menu.
    void onPauseClicked();
    void onRestartClicked();
    void onHideClicked();
    void onClearQueueClicked();
    void onAbortReportClicked();
    /// 1: retry the entry of the row last right-clicked; 2: retry every aborted entry.
    void onRetryMenu(int index);

signals:
    /// A panel of the main window's status bar: 1 the crawl state (texts 236 to 239), 2 the statistics.
    void statusPanelChanged(int panel, const QString& text);
    /// Unattended run: the statistics line and the queue's progress for the automation panel.
    void automationStatusChanged(const QString& line);
    void automationProgressChanged(qint64 maximum, qint64 value);
    /// A toolbar item of the main window ("CRAWL_START", "CRAWL_PAUSE"): 1 shown, 0 hidden.
    void toolbarItemVisibilityChanged(const QString& key, int visibility);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void initGrids();
    void refreshLists();
    void fillQueueGrids();
    void fillQueueHead();
    void fillAborted();
    void showStatistics();
    void fillWorkers();
    void onCrawlEnded(qint64 runSeconds, bool announce);
    void setButtonsEnabled(bool enabled);
    void layoutWorkerGrid();
    bool workersShownBusy() const;
    void updateCaption();
    void onAbortContextMenu(const QPoint& position);
    int queueRowsThatFit() const;

    QLabel* m_label1[4] = {};
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdRestart = nullptr;
    QPushButton* cmdClearQueue = nullptr;
    QPushButton* cmdHide = nullptr;
    QPushButton* cmdAbortReport = nullptr;
    QTableWidget* tdgCrawlers = nullptr;
    QLabel* lblQueueInfo = nullptr;
    QProgressBar* pbStatus = nullptr;
    QTableWidget* tgbQueue = nullptr;
    QTableWidget* tgbAbort = nullptr;
    QTimer* tiRefresh = nullptr;
    QMenu* mnuContextAbort = nullptr;
    QAction* mnuCtxAbort[2] = {};

    WatchRefreshThrottle m_throttle;
    int m_crawlerRows = -1;
    bool m_inRefresh = false;
    bool m_unloadAllowed = false;
    qint64 m_waiting = 0;
    /// The entry of the aborted row last right-clicked (0: none), kept because refreshes may refill the grid
    /// while its menu is open.
    qint32 m_menuQueueId = 0;
};
