/*
 * Tests NoticeWindow::showNotice, which opens a notice window named "frmShortMsg" with a countdown
 * bar, and shows nothing in an automated run. SteppedClock takes over Clock's time source for as
 * long as it lives, so the countdown follows seconds that the test moves itself. openNotices
 * counts the visible notices among the top-level widgets. The tests cover the countdown and the
 * closing at zero, several notices standing one below another, fit in each layout language, and
 * unattended runs.
 */
#include "foundation/ui/NoticeWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/FoundationWindowTexts.h"
#include "support/LayoutCheck.h"

namespace {

/// A clock that stands still until the test moves it.
class SteppedClock
{
public:
    SteppedClock()
    {
        // The lambda captures this, so the clock must outlive every tick that reads it; the
        // destructor hands Clock an empty function again.
        Clock::set([this] { return m_now; });
    }

    ~SteppedClock() { Clock::set({}); }

    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    // A fixed starting moment, so that each run counts from the same time.
    QDateTime m_now = QDateTime(QDate(2024, 3, 9), QTime(23, 59, 58, 500));
};

int openNotices()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("frmShortMsg") && widget->isVisible())
            ++count;
    }
    return count;
}

} // namespace

TEST(NoticeWindow, CountsDownApartFromItsCaptionAndClosesItself)
{
    SteppedClock clock;
    QPointer<NoticeWindow> window =
        NoticeWindow::showNotice(QStringLiteral("Crawl finished"), QStringLiteral("<b>3 pages</b>"), 3);
    ASSERT_TRUE(window);
    const auto* info = window->findChild<QLabel*>(QStringLiteral("lblInfo"));
    EXPECT_EQ(info->text(), QStringLiteral("<b>3 pages</b>"));
    // The info text is plain, so its markup shows literally.
    EXPECT_EQ(info->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("&OK"));
    const auto* countdown = window->findChild<QProgressBar*>(QStringLiteral("pbWait"));
    ASSERT_TRUE(countdown);

    // Ticks come quickly here; the count follows the clock, not the number of ticks.
    window->findChild<QTimer*>(QStringLiteral("tiWait"))->setInterval(1);
    QSignalSpy destroyed(window.data(), &QObject::destroyed);
    QList<int> shown{countdown->value()};
    for (int step = 0; step < 3; ++step) {
        QSignalSpy values(countdown, &QProgressBar::valueChanged);
        clock.advance(1);
        ASSERT_TRUE(values.wait(5000));
        shown.append(countdown->value());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Crawl finished"));
    }
    // One second per step takes the count from 3 to 0, and the title never shows the countdown.
    EXPECT_EQ(shown, (QList<int>{3, 2, 1, 0}));
    // One more second past zero makes the window close and delete itself.
    clock.advance(1);
    EXPECT_TRUE(destroyed.wait(5000));
    EXPECT_TRUE(window.isNull());
}

TEST(NoticeWindow, EachCallOpensItsOwnWindowBelowTheOthersAndOkClosesIt)
{
    SteppedClock clock;
    QPointer<NoticeWindow> first =
        NoticeWindow::showNotice(QStringLiteral("One"), QStringLiteral("first"), 10);
    QPointer<NoticeWindow> second =
        NoticeWindow::showNotice(QStringLiteral("Two"), QStringLiteral("second"), 10);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(openNotices(), 2);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Two"));
    // The second stands below the first instead of over it.
    EXPECT_FALSE(second->frameGeometry().intersects(first->frameGeometry()));
    EXPECT_GT(second->y(), first->y());

    first->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    // The window deletes itself once control is back in an event loop; the test has no outer one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(openNotices(), 1);
    // The test deletes the remaining notice itself, so nothing is left open for the tests that
    // follow.
    delete second;
}

TEST(NoticeWindow, FitsItsTextsInEnglishAndNumberedTexts)
{
    SteppedClock clock;
    FormTranslation::addProcedures(FoundationWindowTexts::procedures());
    for (const LayoutLanguage::Texts texts : LayoutLanguage::kAll) {
        // Each language stays in effect while its notice is built and checked.
        const LayoutLanguage language(texts);
        QPointer<NoticeWindow> window =
            NoticeWindow::showNotice(QStringLiteral("Crawl finished. Time taken:"),
                                     QStringLiteral("Crawl finished. Time taken: \n 00:01:02"),
                                     10);
        ASSERT_TRUE(window);
        LayoutCheck::expectFits(*window, QStringLiteral("notice-") + LayoutLanguage::name(texts));
        delete window;
    }
    // Registered procedures are shared, so they are removed again before other tests run.
    FormTranslation::clearProcedures();
}

TEST(NoticeWindow, ShowsNothingInAnUnattendedRun)
{
    AppInfo::setAutomated(true);
    NoticeWindow* window = NoticeWindow::showNotice(QStringLiteral("Note"), QStringLiteral("text"), 10);
    AppInfo::setAutomated(false);
    // In an automated run showNotice returns null and no notice window is open.
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(openNotices(), 0);
}
