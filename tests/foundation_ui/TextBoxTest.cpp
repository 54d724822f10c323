#include "foundation/ui/TextBox.h"

#include <functional>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

/// A window with the search box and another box that holds the focus first.
struct SearchWindow
{
    SearchWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        other = new QLineEdit(QStringLiteral("other"), &window);
        search = new QLineEdit(QStringLiteral("Search URLs"), &window);
        layout->addWidget(other);
        layout->addWidget(search);
        TextBox::selectAllOnFocus(*search);
        window.show();
        window.activateWindow();
        other->setFocus();
    }

    QWidget window;
    QLineEdit* other = nullptr;
    QLineEdit* search = nullptr;
};

} // namespace

TEST(TextBox, SelectsTheWholeTextWhenTheBoxGetsTheFocus)
{
    SearchWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.search->setCursorPosition(3);

    struct Case
    {
        const char* how;
        std::function<void(SearchWindow&)> focus;
    };

    const Case kCases[] = {
        {"tab key", [](SearchWindow& s) { QTest::keyClick(s.other, Qt::Key_Tab); }},
        // The click places the cursor after the focus event: the selection must still stand.
        {"click", [](SearchWindow& s) { QTest::mouseClick(s.search, Qt::LeftButton, {}, QPoint(4, 4)); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.how);
        w.other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.other->hasFocus(); }));
        w.search->deselect();
        c.focus(w);
        ASSERT_TRUE(w.search->hasFocus());
        // The selection is made from the event queue: wait for it with a deadline.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return w.search->selectedText() == QStringLiteral("Search URLs");
        })) << qPrintable(w.search->selectedText());
        // Typing replaces the text.
        QTest::keyClicks(w.search, QStringLiteral("shop"));
        EXPECT_EQ(w.search->text(), QStringLiteral("shop"));
        w.search->setText(QStringLiteral("Search URLs"));
    }
}
