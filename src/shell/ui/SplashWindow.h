#pragma once
#include <QChar>
#include <QDate>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QLocale;
class QProgressBar;
class QRect;
class QSize;
class QTimer;
struct StartupSteps;

/// The moving bar of the splash window: the next position and the change per tick.
struct SplashBar
{
    int value = 10;
    int step = 5;
};

/// The splash window, shown while the program starts: our picture with the version line, a notice, the
/// status line, a warning and, when the start takes longer than five seconds, a bar moving back and forth.
class SplashWindow final : public QWidget
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmSplash";

    explicit SplashWindow(QWidget* parent = nullptr);

    /// Sets the status line of `window`; with no splash window (nullptr) the text is shown nowhere.
    static void setStatus(SplashWindow* window, const QString& text);

    /// Lets the start-up sequence show the splash window, write its status line and close it. A window
    /// still open when `steps` goes (the start-up failed) closes then.
    static void attachTo(StartupSteps& steps);

    /// The bar after one tick: up by 5 from 15 to 95, then 99, down by 2 to 3, then 2, up by 2 to 98, ...
    static SplashBar nextBar(SplashBar bar);

    /// The top left corner that centres a window of `size` on `screen`; a window larger than the screen
    /// gets negative values, which stay.
    static QPoint centredPosition(const QRect& screen, const QSize& size);

    /// The version, " / " and the date as day, month and year ("dd/MM/yyyy"), written with the date
    /// separator of the locale's short date format.
    static QString versionLine(const QString& version, const QDate& fileDate, const QLocale& locale);

    /// The separator of the locale's short date format; "/" when the format shows none.
    static QChar dateSeparator(const QLocale& locale);

private:
    void onStatusTimer();

    QLabel* m_imSplash;
    QLabel* m_lblVersion;
    QLabel* m_lblNotice;
    QLabel* m_lblInfo;
    QProgressBar* m_pbStatus;
    QLabel* m_lblWarning;
    QTimer* m_tiStatus;
    SplashBar m_bar;
};
