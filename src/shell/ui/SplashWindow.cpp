/*
 * Shows the start-up splash: a picture painted in code, with a version line, a status line, a
 * bouncing progress bar and a warning text laid over it. attachTo hands a start-up step table
 * three callbacks that create, update and delete one window through a shared holder. A timer first
 * fires after five seconds, which reveals the bar, and from then on every half second moves it
 * with nextBar. The static helpers for bar steps, centring and the version text work on plain
 * values and touch no window state.
 */
#include "shell/ui/SplashWindow.h"

#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTimer>

#include "foundation/AppInfo.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/WindowOwner.h"
#include "shell/StartupSequence.h"

namespace {

// The first tick comes after kFirstTickMs, so a short start never shows the bar; onStatusTimer
// then switches to kTickMs.
constexpr int kFirstTickMs = 5000;
constexpr int kTickMs = 500;
// The size of the painted picture; the window takes exactly this size.
constexpr QSize kPictureSize(500, 320);

/// Our splash picture: a night-blue field with a small site tree and the program's name.
QPixmap splashPicture()
{
    // The gradient covers the whole rectangle, so the pixmap's undefined initial content never
    // shows.
    QPixmap picture(kPictureSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kPictureSize.height());
    sky.setColorAt(0.0, QColor(18, 42, 74));
    sky.setColorAt(1.0, QColor(30, 86, 120));
    painter.fillRect(picture.rect(), sky);

    // The tree: one page at the top, three below it, two under the middle one.
    const QColor line(150, 200, 230);
    const QColor node(240, 190, 80);
    const QPointF root(60, 38);
    const QPointF children[] = {{30, 78}, {60, 78}, {90, 78}};
    const QPointF grandChildren[] = {{48, 112}, {72, 112}};
    painter.setPen(QPen(line, 2));
    for (const QPointF& child : children)
        painter.drawLine(root, child);
    for (const QPointF& grandChild : grandChildren)
        painter.drawLine(children[1], grandChild);
    painter.setPen(Qt::NoPen);
    painter.setBrush(node);
    // Draws a square of side 2 * half centred on the point, with corners of radius 3: the root is
    // 20 pixels wide, its children 14 and the grandchildren 10.
    const auto page = [&painter](const QPointF& centre, double half) {
        painter.drawRoundedRect(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), 3, 3);
    };
    page(root, 10);
    for (const QPointF& child : children)
        page(child, 7);
    for (const QPointF& grandChild : grandChildren)
        page(grandChild, 5);

    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(
        QRect(125, 28, 360, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarrimondel"));
    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(15);
    painter.setFont(subtitle);
    painter.setPen(line);
    painter.drawText(QRect(127, 78, 360, 24),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Sitemaps for your web sites"));

    // A thin rule between the name and the texts that the window lays over the picture.
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
    painter.drawLine(QPointF(20, 132), QPointF(kPictureSize.width() - 20, 132));
    // The painter is ended before the pixmap is returned, which releases the pixmap.
    painter.end();
    return picture;
}

// Plain text format, so a status string is never read as rich text.
QLabel* overlayLabel(const char* name, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Over the picture: light text, no background of its own.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    return label;
}

QFont arial(double pointSize, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

/// The program file's last change; day zero of the old date type when it cannot be read.
QDate programFileDate()
{
    const QDateTime modified = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    return modified.isValid() ? modified.date() : QDate(1899, 12, 30);
}

} // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_imSplash(new QLabel(this))
    , m_lblVersion(overlayLabel("lblVersion", arial(12, true), this))
    , m_lblNotice(overlayLabel("lblNotice", arial(8.25), this))
    , m_lblInfo(overlayLabel("lblInfo", arial(8.25), this))
    , m_pbStatus(new QProgressBar(this))
    , m_lblWarning(overlayLabel("lblWarning", arial(8.25), this))
    , m_tiStatus(new QTimer(this))
{
    setObjectName(QLatin1String(kObjectName));
    // With WA_QuitOnClose off, closing the splash never ends the application, even when it is the
    // only window.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The start-up sequence deletes it when its steps are done.
    WindowOwner::markSelfClosing(this);
    m_imSplash->setObjectName(QStringLiteral("imSplash"));
    m_pbStatus->setObjectName(QStringLiteral("pbStatus"));
    m_tiStatus->setObjectName(QStringLiteral("tiStatus"));
    // The labels lie over the picture: the picture goes to the bottom.
    m_imSplash->lower();

    // Its table sets nothing; the window fills its labels below.
    FormTranslation::translate(*this);

    const QPixmap picture = splashPicture();
    m_imSplash->setPixmap(picture);
    m_imSplash->setGeometry(QRect(QPoint(0, 0), picture.size()));
    setFixedSize(picture.size());
    // Centred on the primary screen; with no screen, the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(centredPosition(screen->geometry(), size()));

    // With the 500-pixel picture, left is 20 and wide is 460, so every overlay row leaves 20
    // pixels on each side.
    const int left = static_cast<int>(std::lround(0.04 * width()));
    const int wide = static_cast<int>(std::lround(0.92 * width()));
    const auto place = [left, wide](QWidget* control, int top, int height) {
        control->setGeometry(left, top, wide, height);
    };
    place(m_lblVersion, 140, 26);
    place(m_lblNotice, 170, 18);
    place(m_lblInfo, 190, 18);
    place(m_pbStatus, 214, 14);
    place(m_lblWarning, 240, 66);

    m_lblVersion->setText(versionLine(AppInfo::version(), programFileDate(), QLocale()));
    // The version label takes the width of its text and keeps its left edge.
    m_lblVersion->adjustSize();
    m_lblVersion->move(left, 140);

    // Three texts are joined by single blanks into one wrapped paragraph, and the 7-point font
    // replaces the 8.25 points given at construction.
    m_lblWarning->setText(Translator::text(101) + QLatin1Char(' ') + Translator::text(102) + QLatin1Char(' ')
                          + Translator::text(103));
    m_lblWarning->setFont(arial(7));
    m_lblWarning->setWordWrap(true);
    m_lblWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The bar starts from SplashBar's default values and is advanced only by onStatusTimer.
    m_bar = SplashBar{};
    m_tiStatus->setInterval(kFirstTickMs);
    connect(m_tiStatus, &QTimer::timeout, this, &SplashWindow::onStatusTimer);
    m_tiStatus->start();
    // The range 1 to 100 holds every value that nextBar can return.
    m_pbStatus->setRange(1, 100);
    m_pbStatus->setValue(1);
    m_pbStatus->setTextVisible(false);
    m_pbStatus->hide();

    m_lblNotice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblNotice->setText(QStringLiteral("Starting, please wait ..."));
    m_lblInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblInfo->clear();
}

// Static, so a callback can pass a pointer that may be null; a null window is ignored.
void SplashWindow::setStatus(SplashWindow* window, const QString& text)
{
    if (window)
        window->m_lblInfo->setText(text);
}

void SplashWindow::attachTo(StartupSteps& steps)
{
    /// The one splash window of a start; it goes with the steps that show it.
    struct Holder
    {
        QPointer<SplashWindow> window;

        Holder() = default;
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

        ~Holder() { delete window.data(); }
    };

    // One holder is shared by the three callbacks. The window is deleted by closeSplash or,
    // failing that, when the last callback copy is destroyed and the holder with it. The QPointer
    // turns null on deletion, so the later delete acts on a null pointer, which does nothing.
    auto holder = std::make_shared<Holder>();
    steps.showSplash = [holder] {
        // After closeSplash has run, showSplash makes a fresh window.
        if (!holder->window)
            holder->window = new SplashWindow;
        holder->window->show();
    };
    steps.splashStatus = [holder](const QString& text) { setStatus(holder->window.data(), text); };
    steps.closeSplash = [holder] { delete holder->window.data(); };
}

// Moves the bar by its step and bounces it between 2 and 99. Value 98 with step 2 reaches 100, so
// it becomes 99 with step -2. Value 3 with step -2 reaches 1, so it becomes 2 with step 2. The
// upper check runs first, and its result of 99 never trips the lower one.
SplashBar SplashWindow::nextBar(SplashBar bar)
{
    int value = bar.value + bar.step;
    int step = bar.step;
    if (value >= 100) {
        value = 99;
        step = -2;
    }
    if (value <= 1) {
        value = 2;
        step = 2;
    }
    return {value, step};
}

// Example: a 1920 by 1080 screen at the origin and a 500 by 320 window give (710, 380); a screen
// 400 pixels wide gives x = -50.
QPoint SplashWindow::centredPosition(const QRect& screen, const QSize& size)
{
    // Integer halves: odd differences round toward zero, negative ones stay negative.
    return screen.topLeft()
           + QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
}

// The date is formatted day, month, year, and each slash is replaced by the locale's separator:
// with '.' the result reads version / dd.MM.yyyy. Only the separator follows the locale, not the
// order of the fields.
QString SplashWindow::versionLine(const QString& version, const QDate& fileDate, const QLocale& locale)
{
    QString date = fileDate.toString(QStringLiteral("dd/MM/yyyy"));
    date.replace(QLatin1Char('/'), dateSeparator(locale));
    return version + QStringLiteral(" / ") + date;
}

// Scans the locale's short date format for the first character that is not a letter, blank or
// quote: "dd.MM.yy" gives '.' and "M/d/yy" gives '/'. A format without such a character falls back
// to '/'.
QChar SplashWindow::dateSeparator(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    for (const QChar c : format) {
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    }
    return QLatin1Char('/');
}

// Each tick shows the bar, which changes nothing after the first tick, sets the interval to
// kTickMs so only the first wait is long, and advances the bar by one step.
void SplashWindow::onStatusTimer()
{
    m_pbStatus->show();
    m_tiStatus->setInterval(kTickMs);
    m_bar = nextBar(m_bar);
    m_pbStatus->setValue(m_bar.value);
    // Painted at once, without turning the event loop from inside a tick.
    m_pbStatus->repaint();
}
