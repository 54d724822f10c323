#pragma once
#include <QDialog>

#include "sources/UrlIndexCheck.h"

class QLabel;
class QPushButton;
class QTimer;

/// The URL index check window: one button per step (prepare the scratch database, make the queries,
/// choose the kind of query, reset taken queries, run one query or all of them with pauses of 1 to 5
/// seconds). A "Query All" run can be aborted; the other buttons wait meanwhile. Results stay in the
/// scratch database.
class UrlCheckWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit UrlCheckWindow(qint32 projectId, RandomSource random = {}, QWidget* parent = nullptr);
    ~UrlCheckWindow() override;

    /// The pause after each query of a run is `minimum` + r x (`maximum` - `minimum`).
    void setPauseRange(int minimumMs, int maximumMs);

    bool isRunning() const { return m_mode != Mode::Idle; }

signals:
    /// A "Query All" run or a "Query Next" query has ended.
    void runEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class Mode
    {
        Idle,
        QueryNext,
        QueryAll,
        MakingQueries,
    };

    QPushButton* addButton(const char* name, const QString& caption, int left, int top);
    void prepare();
    void makeQueries();
    void checkType();
    void resetQueries();
    void queryNext();
    void queryAll();
    void abortRun();
    void nextOfRun();
    void onQueryFinished();
    void endRun(bool tellDone);
    void setRunning(Mode mode);
    void done(const QString& text);
    bool engineMissing(QueryStart start);
    /// Ends a run before the window goes; false while queries are being made (they stop at the next block).
    bool stopForClosing();

    UrlIndexCheck m_check;
    RandomSource m_random;
    QTimer* m_pause;
    QLabel* m_info;
    QList<QPushButton*> m_commands;
    QPushButton* m_abort;
    Mode m_mode = Mode::Idle;
    bool m_abortRequested = false;
    int m_queryCount = 0;
    int m_pauseMinMs = 1000;
    int m_pauseMaxMs = 5000;
};
