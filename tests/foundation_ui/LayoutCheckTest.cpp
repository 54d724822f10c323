/*
 * Tests LayoutCheck::problems, which inspects a shown window and returns one text for each layout
 * problem it finds. The problems checked are captions that do not fit, controls cut off by their
 * container, overlapping controls, toolbar actions pushed behind the extension button and forms
 * that need scrolling. Each test places controls by hand, shows the window and matches the
 * returned texts.
 */
#include "support/LayoutCheck.h"

#include <type_traits>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A caption that fits a 360-pixel control but not an 80-pixel one.
const QString kLong = QStringLiteral("Test FTP settings (without upload)");

/// A window with one control placed by hand at the given width.
template <typename Control> QStringList problemsOfOne(int width, const QString& toolTip = {})
{
    QWidget window;
    window.resize(400, 100);
    auto* control = new Control(&window);
    control->setObjectName(QStringLiteral("control"));
    // QGroupBox has no setText, so its caption goes in through setTitle.
    if constexpr (std::is_same_v<Control, QGroupBox>)
        control->setTitle(kLong);
    else
        control->setText(kLong);
    control->setToolTip(toolTip);
    control->setGeometry(10, 10, width, 40);
    // The window is shown so that the check sees real geometry and visibility.
    window.show();
    return LayoutCheck::problems(window);
}

} // namespace

TEST(LayoutCheck, FindsCaptionsThatDoNotFitUnlessTheWholeTextIsTheTooltip)
{
    EXPECT_TRUE(problemsOfOne<QPushButton>(360).isEmpty());
    EXPECT_TRUE(problemsOfOne<QCheckBox>(360).isEmpty());
    EXPECT_TRUE(problemsOfOne<QLabel>(360).isEmpty());
    EXPECT_TRUE(problemsOfOne<QGroupBox>(360).isEmpty());
    for (const QStringList& found : {problemsOfOne<QPushButton>(80),
                                     problemsOfOne<QCheckBox>(80),
                                     problemsOfOne<QLabel>(80),
                                     problemsOfOne<QGroupBox>(80)}) {
        // Exactly one problem each, naming the control by object name and quoting its caption.
        ASSERT_EQ(found.size(), 1) << qPrintable(found.join(u'|'));
        EXPECT_TRUE(found.first().contains(QStringLiteral("control: '") + kLong + QStringLiteral("' needs")))
            << qPrintable(found.first());
    }
    // A tooltip holding the whole caption excuses a caption that is cut short.
    EXPECT_TRUE(problemsOfOne<QPushButton>(80, kLong).isEmpty());
}

TEST(LayoutCheck, FindsOverlapsAndControlsCutByTheirContainer)
{
    QWidget window;
    window.resize(300, 200);
    auto* frame = new QWidget(&window);
    frame->setGeometry(0, 0, 150, 100);
    auto* cut = new QPushButton(QStringLiteral("OK"), frame);
    cut->setObjectName(QStringLiteral("cut"));
    // 120 + 60 = 180 reaches beyond the frame's width of 150, so the button is cut off.
    cut->setGeometry(120, 10, 60, 30);
    auto* first = new QLabel(QStringLiteral("A"), &window);
    first->setObjectName(QStringLiteral("first"));
    first->setGeometry(10, 150, 40, 20);
    auto* second = new QLabel(QStringLiteral("B"), &window);
    second->setObjectName(QStringLiteral("second"));
    // first spans x 10–50, y 150–170 and second spans x 30–70, y 155–175, so the two rectangles
    // intersect.
    second->setGeometry(30, 155, 40, 20);
    window.show();

    const QStringList found = LayoutCheck::problems(window);
    EXPECT_TRUE(found.contains(QStringLiteral("QPushButton cut: cut off by the edge of its container")))
        << qPrintable(found.join(u'|'));
    EXPECT_TRUE(found.contains(QStringLiteral("QLabel first and QLabel second overlap")))
        << qPrintable(found.join(u'|'));

    // A panel laid over the window hides what lies under it.
    auto* panel = new QWidget(&window);
    panel->setGeometry(window.rect());
    panel->show();
    // With everything covered by the panel, nothing beneath it is reported.
    EXPECT_TRUE(LayoutCheck::problems(window).isEmpty())
        << qPrintable(LayoutCheck::problems(window).join(u'|'));
}

TEST(LayoutCheck, FindsToolBarActionsBehindTheExtensionButtonAndFormsThatScroll)
{
    QMainWindow window;
    auto* bar = window.addToolBar(QStringLiteral("bar"));
    // Twelve long action captions are wider than the 400-pixel window, so some of them end up
    // behind the extension button.
    for (int i = 0; i < 12; ++i)
        bar->addAction(QStringLiteral("Action number %1").arg(i));
    auto* area = new QScrollArea;
    auto* form = new QWidget;
    // A 900-pixel-tall form inside a 300-pixel window needs scrolling.
    form->setMinimumSize(100, 900);
    area->setWidget(form);
    area->setWidgetResizable(true);
    window.setCentralWidget(area);
    window.resize(400, 300);
    window.show();
    // Lets the toolbar and the scroll area finish laying out before the check runs.
    QApplication::processEvents();

    const QString found = LayoutCheck::problems(window).join(u'|');
    EXPECT_TRUE(found.contains(QStringLiteral("hidden behind the extension button"))) << qPrintable(found);
    EXPECT_TRUE(found.contains(QStringLiteral("its form needs scrolling"))) << qPrintable(found);
    // Scrolling::Allowed drops the scrolling problem from the report.
    EXPECT_FALSE(LayoutCheck::problems(window, LayoutCheck::Scrolling::Allowed)
                     .join(u'|')
                     .contains(QStringLiteral("scrolling")));
}
