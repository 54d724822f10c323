// A box or an input box opened over a window that closes, hides or deletes itself while the box is open:
// the box belongs to the main window, still answers, and the window goes as it would.

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "crawler/CrawlTestWorld.h"
#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/ProgressWindow.h"
#include "foundation/ui/WidgetPrompter.h"
#include "foundation/ui/WindowOwner.h"
#include "foundation_ui/ModalDialogs.h"
#include "shell/StartupSequence.h"
#include "shell/ui/SplashWindow.h"

namespace {

/// A self-closing window as the program opens it, and the way it goes on its own.
struct SelfClosing
{
    // Used as the scoped trace label for every run of this kind.
    const char* name;
    // Returns the opened top-level window; the splash kind gives nullptr when no SplashWindow is
    // found, which the ASSERT_TRUE after opening catches.
    std::function<QWidget*()> open;
    // Ends the window while the box is open, in the same way the program ends it.
    std::function<void(QWidget*)> close;
    /// Whether the window is deleted by its close (else it is only hidden).
    bool deleted;
};

/// Answers the prompt's box or input box: OK, or the text "entered".
void answer(QWidget* dialog)
{
    // A message box is answered through its Ok button; QMessageBox::button returns nullptr when
    // the box has no such button.
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        box->button(QMessageBox::Ok)->click();
        return;
    }
    // Anything that is not a message box must be an input box; ASSERT_NE returns from this void
    // function when it is not.
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    // The first QLineEdit inside the input box takes the answer, so that input() returns
    // "entered".
    input->findChild<QLineEdit*>()->setText(QStringLiteral("entered"));
    input->accept();
}

} // namespace

TEST(PromptOwner, ABoxOutlivesTheSelfClosingWindowItOpenedOver)
{
    CrawlTestWorld world;
    QWidget main;
    main.show();
    // Both registrations are undone at the end of the test, in reverse order, so that no other
    // test sees this main window or prompter.
    WindowOwner::setMainWindow(&main);
    Prompt::WidgetPrompter prompter;
    Prompt::install(&prompter);
    StartupSteps steps;
    // Attaching the splash to steps lets steps.showSplash() and steps.closeSplash() open and close
    // it in the table below.
    SplashWindow::attachTo(steps);
    // The splash is found among the top-level widgets because showSplash() does not return it.
    const auto splash = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<SplashWindow*>(widget))
                return static_cast<QWidget*>(window);
        }
        return static_cast<QWidget*>(nullptr);
    };

    const SelfClosing kWindows[] = {
        {"notice",
         [] {
             return NoticeWindow::showNotice(QStringLiteral("Crawl finished"), QStringLiteral("Done"), 10);
         },
         [](QWidget* window) { window->close(); },
         true},
        {"progress window",
         [] {
             // The progress window is parented to the main window, so it would also go with that
             // window.
             auto* window = new ProgressWindow(WindowOwner::mainWindow());
             window->show();
             return window;
         },
         // As its operation ends it.
         [](QWidget* window) {
             // deleteLater only takes effect when deferred deletes are processed, as they are just
             // after the prompt has been answered.
             window->hide();
             window->deleteLater();
         },
         true},
        {"splash window",
         [&] {
             steps.showSplash();
             return splash();
         },
         [&](QWidget*) { steps.closeSplash(); },
         true},
        {"watch window",
         [] {
             // The watch window has no parent and is only hidden by its close, so the delete at
             // the end of each run removes it.
             auto* window = new CrawlWatchWindow;
             window->show();
             return window;
         },
         // As the end of a crawl hides it.
         [](QWidget* window) { window->hide(); },
         false},
    };
    // Every window kind is tried with both a box and an input box, which makes eight runs.
    for (const auto& kind : kWindows) {
        for (const bool input : {false, true}) {
            SCOPED_TRACE(testing::Message() << kind.name << (input ? " input box" : " box"));
            // The QPointer becomes null when the window is deleted, so the checks below can still
            // tell whether it is gone.
            const QPointer<QWidget> window = kind.open();
            ASSERT_TRUE(window);
            // Activating the window and processing events makes the self-closing window the active
            // one before the prompt opens.
            window->activateWindow();
            QCoreApplication::processEvents();
            QPointer<QWidget> owner;
            bool windowGone = false;
            // Runs while the box is open: it records the box's parent, ends the window, and
            // answers only once the window is gone.
            ModalAnswers answers{[&](QWidget* dialog) {
                owner = dialog->parentWidget();
                kind.close(window);
                // A kind that deletes its window counts as gone when the pointer is null; the
                // watch window counts as gone as soon as it is hidden.
                const auto gone = [&] { return window.isNull() || (!kind.deleted && !window->isVisible()); };
                // gone and dialog are copied into the answer callback so that it does not depend
                // on this callback's locals; windowGone records whether the window really was gone
                // at the moment of answering.
                answerWhen(dialog, gone, [&windowGone, gone, dialog] {
                    windowGone = gone();
                    answer(dialog);
                });
            }};
            if (input) {
                EXPECT_EQ(prompter.input(QStringLiteral("Name?"), {}, {}), QStringLiteral("entered"));
            } else {
                EXPECT_EQ(prompter.ask({QStringLiteral("The folder cannot be opened."), {}}),
                          Prompt::Answer::Ok);
            }
            // The box must belong to the main window, not to the window that closed under it.
            EXPECT_EQ(owner, &main);
            EXPECT_TRUE(windowGone);
            // Flushing deferred deletes carries out the progress window's deleteLater now, so the
            // next check can compare the result with kind.deleted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(window.isNull(), kind.deleted);
            // Deleting the null data of a QPointer does nothing; this removes only windows that
            // are still alive, such as the watch window.
            delete window.data();
        }
    }
    Prompt::install(nullptr);
    WindowOwner::setMainWindow(nullptr);
}

TEST(PromptOwner, AModalWindowThatOutlivesTheBoxOwnsIt)
{
    QWidget main;
    main.show();
    WindowOwner::setMainWindow(&main);
    Prompt::WidgetPrompter prompter;
    Prompt::install(&prompter);

    struct Case
    {
        const char* name;
        bool deletedOnClose;
    };

    // The same modal dialog is tried twice: kept when it closes, and deleted when it closes.
    const Case kCases[] = {{"dialog", false}, {"dialog deleted on close", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // asker is a child of main; with WA_DeleteOnClose set, closing it also deletes it.
        auto* asker = new QDialog(&main);
        asker->setAttribute(Qt::WA_DeleteOnClose, c.deletedOnClose);
        const QPointer<QDialog> alive(asker);
        QWidget* owner = nullptr;
        // Handed the asker dialog: a nested handler answers the box and records its owner, then
        // the asker is accepted once the box has returned.
        ModalAnswers answers{[&](QWidget* dialog) {
            ModalAnswers box{[&](QWidget* shown) {
                owner = shown->parentWidget();
                answer(shown);
            }};
            EXPECT_EQ(prompter.ask({QStringLiteral("Saved."), {}}), Prompt::Answer::Ok);
            // accept() closes the asker, which deletes it in the deleted-on-close case.
            static_cast<QDialog*>(dialog)->accept();
        }};
        // Opened as the program opens its modal windows that go when they close.
        asker->open();
        // Waits at most 10000 ms until the asker is deleted or hidden; the test fails if it stays
        // open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 10000));
        // A dialog that is deleted when it closes is treated like a self-closing window, so the
        // box goes to main; a kept dialog owns the box itself.
        EXPECT_EQ(owner, c.deletedOnClose ? &main : static_cast<QWidget*>(asker));
        // Flushes pending deletes, then deletes the kept dialog; the delete does nothing when the
        // dialog is already gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete alive.data();
    }
    Prompt::install(nullptr);
    WindowOwner::setMainWindow(nullptr);
}
