/*
 * Drives the URL index check one button step at a time: each step button calls its `UrlIndexCheck`
 * operation and reports "Done" in a message. `m_mode` decides which buttons are enabled and how a
 * `queryFinished` signal is handled. A "Query All" run loops: `nextOfRun` starts a query, its
 * `queryFinished` reaches `onQueryFinished`, which starts a single-shot pause of random length
 * whose timeout calls `nextOfRun` again, until no query is pending, the engine is missing or the
 * run is aborted. Closing or Escape goes through `stopForClosing`, which refuses while queries are
 * being made.
 */
#include "sources/ui/UrlCheckWindow.h"

#include <random>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "foundation/Prompter.h"
#include "foundation/Translator.h"

namespace {

/// Positions and sizes are kept in twips, 15 to a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int kNoSearchEngineText = 6105;

// Integer division truncates: 10935 twips give 729 pixels, 375 give 25.
int px(int twips)
{
    return twips / kTwipsPerPixel;
}

RandomSource defaultRandom()
{
    // The engine sits behind a shared pointer so that every copy of the returned function draws
    // from one sequence, seeded once.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

} // namespace

// `m_check` is declared before `m_random`, so it copies `random` before `m_random` moves it;
// without a caller's source each member gets its own engine.
UrlCheckWindow::UrlCheckWindow(qint32 projectId, RandomSource random, QWidget* parent)
    : QDialog(parent)
    , m_check(projectId, random ? random : defaultRandom())
    , m_random(random ? std::move(random) : defaultRandom())
    , m_pause(new QTimer(this))
    , m_info(new QLabel(QStringLiteral("lblQueryInfo"), this))
{
    setObjectName(QStringLiteral("frmGoogleURL"));
    setWindowTitle(QStringLiteral("URL index check"));
    resize(px(10935), px(7920));
    m_pause->setSingleShot(true);
    // Single shot, so each pause leads to exactly one `nextOfRun`.
    connect(m_pause, &QTimer::timeout, this, &UrlCheckWindow::nextOfRun);
    connect(&m_check, &UrlIndexCheck::queryFinished, this, &UrlCheckWindow::onQueryFinished);

    connect(addButton("cmdPrepare", QStringLiteral("Prepare temp DB"), 120, 120),
            &QPushButton::clicked,
            this,
            &UrlCheckWindow::prepare);
    connect(addButton("cmdMakeQueries", QStringLiteral("Make queries"), 120, 600),
            &QPushButton::clicked,
            this,
            &UrlCheckWindow::makeQueries);
    connect(addButton("cmdCheckType", QStringLiteral("Check query type"), 120, 1080),
            &QPushButton::clicked,
            this,
            &UrlCheckWindow::checkType);
    connect(addButton("Command1", QStringLiteral("Query Reset"), 120, 1680),
            &QPushButton::clicked,
            this,
            &UrlCheckWindow::resetQueries);
    connect(addButton("cmdQueryNext", QStringLiteral("Query Next"), 120, 2100),
            &QPushButton::clicked,
            this,
            &UrlCheckWindow::queryNext);
    connect(addButton("cmdQueryAll", QStringLiteral("Query All"), 600, 2580),
            &QPushButton::clicked,
            this,
            &UrlCheckWindow::queryAll);
    // The abort button is not in `m_commands`, so `setRunning` never disables it; it is only shown
    // during "Query All".
    m_abort = new QPushButton(QStringLiteral("ABORT"), this);
    m_abort->setObjectName(QStringLiteral("cmdQueryAbort"));
    m_abort->setGeometry(px(3540), px(2580), px(2655), px(375));
    m_abort->hide();
    connect(m_abort, &QPushButton::clicked, this, &UrlCheckWindow::abortRun);
    m_info->setObjectName(QStringLiteral("lblQueryInfo"));
    m_info->setGeometry(px(2940), px(1860), px(4695), px(555));

    // Without the scratch database there is nothing to do: the window says why and offers no command.
    if (!m_check.open()) {
        for (QPushButton* button : m_commands)
            button->setEnabled(false);
        m_info->setTextFormat(Qt::PlainText);
        m_info->setWordWrap(true);
        m_info->setText(m_check.openError());
        Prompt::message(m_check.openError(), {}, Prompt::Icon::Critical);
    }
}

UrlCheckWindow::~UrlCheckWindow()
{
    m_pause->stop();
    m_check.close();
}

void UrlCheckWindow::setPauseRange(int minimumMs, int maximumMs)
{
    m_pauseMinMs = minimumMs;
    // The maximum is raised to the minimum: (3000, 1000) gives a fixed 3000 ms pause.
    m_pauseMaxMs = qMax(minimumMs, maximumMs);
}

QPushButton* UrlCheckWindow::addButton(const char* name, const QString& caption, int left, int top)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(px(left), px(top), px(2655), px(375));
    m_commands.append(button);
    return button;
}

void UrlCheckWindow::done(const QString& text)
{
    Prompt::message(text, {}, Prompt::Icon::None);
}

bool UrlCheckWindow::engineMissing(QueryStart start)
{
    if (start != QueryStart::NoSearchEngine)
        return false;
    // Warns only for a missing search engine; true tells the caller to stop.
    Prompt::message(Translator::text(kNoSearchEngineText), {}, Prompt::Icon::Warning);
    return true;
}

void UrlCheckWindow::prepare()
{
    (void)m_check.prepare();
    done(QStringLiteral("Done"));
}

void UrlCheckWindow::makeQueries()
{
    m_abortRequested = false;
    setRunning(Mode::MakingQueries);
    // The callback runs event processing, and the `QPointer` reports whether the window still
    // exists when it returns.
    QPointer<UrlCheckWindow> self(this);
    // Between committed blocks the window stays responsive; its buttons are disabled meanwhile, and a
    // close asked for then stops the work there.
    (void)m_check.makeQueries([self] {
        QCoreApplication::processEvents();
        return self && !self->m_abortRequested;
    });
    if (!self)
        return;
    setRunning(Mode::Idle);
    // A close asked for during the work was refused by `stopForClosing`; now that the mode is Idle
    // it is repeated and goes through.
    if (m_abortRequested) {
        close();
        return;
    }
    done(QStringLiteral("Done"));
}

void UrlCheckWindow::checkType()
{
    (void)m_check.chooseQueryType();
    done(QStringLiteral("Done"));
}

void UrlCheckWindow::resetQueries()
{
    m_check.resetTakenQueries();
    done(QStringLiteral("Done"));
}

void UrlCheckWindow::queryNext()
{
    // A fresh fetcher before each single query, so it draws a new user agent.
    m_check.newParser();
    const QueryStart start = m_check.startNextQuery();
    if (engineMissing(start))
        return;
    // Nothing was pending: the step still ends with "Done." and `runEnded`.
    if (start == QueryStart::NonePending) {
        done(QStringLiteral("Done."));
        emit runEnded();
        return;
    }
    // `QueryNext` makes `onQueryFinished` end the step after this one query.
    setRunning(Mode::QueryNext);
}

void UrlCheckWindow::queryAll()
{
    m_abortRequested = false;
    m_queryCount = 0;
    // Queries left taken by an earlier run go back to pending before the run begins.
    m_check.resetTakenQueries();
    m_check.newParser();
    setRunning(Mode::QueryAll);
    nextOfRun();
}

void UrlCheckWindow::abortRun()
{
    if (m_mode != Mode::QueryAll)
        return;
    m_abortRequested = true;
    // During a pause the run ends now; during a query it ends when the query has been stored.
    if (m_pause->isActive()) {
        m_pause->stop();
        endRun(true);
    }
}

void UrlCheckWindow::nextOfRun()
{
    if (m_abortRequested) {
        endRun(true);
        return;
    }
    // The count includes the final attempt that finds nothing pending: after 3 queries the label
    // ends at "Query Nr. 4".
    ++m_queryCount;
    m_info->setText(QStringLiteral("Query Nr. ") + QString::number(m_queryCount));
    const QueryStart start = m_check.startNextQuery();
    if (start != QueryStart::Started) {
        // NonePending ends with "Done."; NoSearchEngine shows its warning and ends without
        // "Done.".
        endRun(!engineMissing(start));
        return;
    }
}

// The signal's `ok` is not looked at: a failed query is back to pending, and the run goes on
// either way.
void UrlCheckWindow::onQueryFinished()
{
    if (m_mode == Mode::QueryNext) {
        setRunning(Mode::Idle);
        emit runEnded();
        return;
    }
    // A signal arriving in any other mode, such as Idle after a close, is ignored.
    if (m_mode != Mode::QueryAll)
        return;
    if (m_abortRequested) {
        endRun(true);
        return;
    }
    m_info->setText(m_info->text() + QStringLiteral(" (pausing)"));
    const double r = m_random();
    // With the default range 1000 to 5000 and r = 0.25 the pause is 1000 + 1000 = 2000 ms; r stays
    // below 1, so the pause stays below the maximum unless both are equal.
    m_pause->start(m_pauseMinMs + static_cast<int>(r * (m_pauseMaxMs - m_pauseMinMs)));
}

void UrlCheckWindow::endRun(bool tellDone)
{
    setRunning(Mode::Idle);
    if (tellDone)
        done(QStringLiteral("Done."));
    emit runEnded();
}

void UrlCheckWindow::setRunning(Mode mode)
{
    m_mode = mode;
    for (QPushButton* button : m_commands)
        button->setEnabled(mode == Mode::Idle);
    m_abort->setVisible(mode == Mode::QueryAll);
}

bool UrlCheckWindow::stopForClosing()
{
    // Set even while queries are being made, so the `makeQueries` callback answers false at the
    // next block.
    m_abortRequested = true;
    if (m_mode == Mode::MakingQueries)
        return false;
    // A run in progress ends here: its request is dropped and its query goes back to pending before the
    // scratch database closes.
    m_pause->stop();
    // Closing the check drops a request in flight, which puts its query back to pending.
    m_check.close();
    // `runEnded` only when a step or run was actually in progress.
    if (m_mode != Mode::Idle) {
        setRunning(Mode::Idle);
        emit runEnded();
    }
    return true;
}

void UrlCheckWindow::closeEvent(QCloseEvent* event)
{
    if (!stopForClosing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and `reject()` take the same path as a window close, so a run cannot be left behind.
void UrlCheckWindow::reject()
{
    if (stopForClosing())
        QDialog::reject();
}
