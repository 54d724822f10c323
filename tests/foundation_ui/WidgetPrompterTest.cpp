/*
 * Tests the widget prompter's message and input boxes. It checks that outside text shows as plain
 * text, that the clicked button comes back as a Prompt::Answer, and that the default button
 * follows the default answer. It also checks that boxes show the arrow pointer over a busy
 * override and that Esc and the close box answer only where an answer fits. Each action given to
 * ModalAnswers receives an opened box and answers it, and ask or input returns that answer.
 */
#include "foundation/ui/WidgetPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ModalDialogs.h"
#include "support/LayoutCheck.h"

TEST(WidgetPrompter, ShowsOutsideTextAsPlainTextAndReturnsTheButtonClicked)
{
    // A link, an ampersand and bold tags: any rich-text reading would change the text or format
    // the box reports.
    const QString outside = QStringLiteral("<a href=\"http://x.test/\">Page</a> & <b>title</b>");
    Prompt::WidgetPrompter prompter;
    QString shownText;
    Qt::TextFormat shownFormat = Qt::AutoText;
    bool yesIsDefault = false;
    int titleRoom = -1;
    ModalAnswers answers{[&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        // Room for the title is the box width less the title's text width. This first reading is
        // overwritten by the second box.
        titleRoom = box->width() - box->fontMetrics().horizontalAdvance(box->windowTitle());
        shownText = box->text();
        shownFormat = box->textFormat();
        yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
        box->button(QMessageBox::No)->click();
    }};
    // Fields in order: text, title, icon, button set, default answer.
    const Prompt::Answer answer = prompter.ask({outside,
                                                QStringLiteral("Crawl"),
                                                Prompt::Icon::Question,
                                                Prompt::Buttons::YesNo,
                                                Prompt::Answer::Yes});
    EXPECT_EQ(answer, Prompt::Answer::No);
    EXPECT_EQ(shownText, outside);
    EXPECT_EQ(shownFormat, Qt::PlainText);
    // The default answer Yes makes the Yes button the default.
    EXPECT_TRUE(yesIsDefault);

    // A short message in a box with a longer title: the title has room beside the title bar's buttons.
    ModalAnswers done{[&](QWidget* dialog) {
        titleRoom = dialog->width() - dialog->fontMetrics().horizontalAdvance(dialog->windowTitle());
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
    }};
    // Only text and title are given, and the other fields' defaults yield an Ok button.
    EXPECT_EQ(prompter.ask({QStringLiteral("Done!"), QStringLiteral("Quarrimondel - Template export")}),
              Prompt::Answer::Ok);
    // At least 100 pixels beyond the title text, enough to keep the title clear of the title bar's
    // buttons.
    EXPECT_GE(titleRoom, 100);
}

TEST(WidgetPrompter, BoxesShowTheNormalPointerWhileLongWorkHoldsTheBusyOne)
{
    Prompt::WidgetPrompter prompter;
    // With no override in place the pointer counts as the arrow.
    const auto pointerShape = [] {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<Qt::CursorShape> shown;
    // One action for each box, in the order the boxes open: first the message box, then the input
    // box.
    ModalAnswers answers{[&](QWidget* dialog) {
                             shown << pointerShape();
                             dialog->close();
                         },
                         [&](QWidget* dialog) {
                             shown << pointerShape();
                             static_cast<QDialog*>(dialog)->reject();
                         }};
    prompter.ask(
        {QStringLiteral("Done"), {}, Prompt::Icon::Information, Prompt::Buttons::Ok, Prompt::Answer::Ok});
    // A rejected input box yields no value.
    EXPECT_FALSE(prompter.input(QStringLiteral("Address?"), {}, {}).has_value());
    EXPECT_EQ(shown, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
    // After both boxes the busy pointer is back, so the prompter undoes any override it set.
    EXPECT_EQ(pointerShape(), Qt::WaitCursor);
    // Popping the test's own override leaves none, so the prompter left no extra one on the stack.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WidgetPrompter, EscAndTheCloseBoxGiveCancelOrOkButNeverAnswerAYesNoQuestion)
{
    struct Case
    {
        Prompt::Buttons buttons;
        /// What Esc and the close box answer; nothing: the box stays open.
        std::optional<Prompt::Answer> escaped;
    };

    // A yes/no question has no escape answer: the box must stay open.
    const Case kCases[] = {{Prompt::Buttons::YesNoCancel, Prompt::Answer::Cancel},
                           {Prompt::Buttons::OkCancel, Prompt::Answer::Cancel},
                           {Prompt::Buttons::Ok, Prompt::Answer::Ok},
                           {Prompt::Buttons::YesNo, std::nullopt}};
    // Each way of escaping is tried for every button set.
    const std::pair<const char*, ModalAnswers::Action> kWays[] = {
        {"Esc", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"close box", [](QWidget* box) { box->close(); }}};
    Prompt::WidgetPrompter prompter;
    for (const auto& c : kCases) {
        for (const auto& [way, escape] : kWays) {
            SCOPED_TRACE(testing::Message() << int(c.buttons) << " " << way);
            bool closeBoxShown = false;
            bool stillOpen = false;
            // The structured binding is copied into an init-capture because a lambda cannot
            // capture a structured binding directly in C++17.
            ModalAnswers answers{[&, escape = escape](QWidget* dialog) {
                // The close box is offered only where escaping has an answer, as the expectation
                // below requires.
                closeBoxShown = dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                escape(dialog);
                stillOpen = dialog->isVisible();
                if (stillOpen)
                    qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
            }};
            // No is the default, as on the questions whose No does something.
            const Prompt::Answer answer = prompter.ask(
                {QStringLiteral("Question"), {}, Prompt::Icon::Question, c.buttons, Prompt::Answer::No});
            // Where the box stayed open, the Yes click made by the action is the answer.
            EXPECT_EQ(answer, c.escaped.value_or(Prompt::Answer::Yes));
            EXPECT_EQ(stillOpen, !c.escaped.has_value());
            EXPECT_EQ(closeBoxShown, c.escaped.has_value());
        }
    }
}

TEST(WidgetPrompter, InputBoxShowsItsTextPlainAndReturnsTheEntryOrNothing)
{
    Prompt::WidgetPrompter prompter;
    // Markup and an ampersand in a query string must reach the label literally.
    const QString outside = QStringLiteral("<i>Name</i> of http://x.test/?a=1&b=2");
    QString shownText;
    Qt::TextFormat shownFormat = Qt::AutoText;
    QString proposed;
    ModalAnswers answers{[&](QWidget* dialog) {
        const auto* label = dialog->findChild<QLabel*>();
        shownText = label->text();
        shownFormat = label->textFormat();
        auto* edit = dialog->findChild<QLineEdit*>();
        // The proposed text fills the edit before the user changes it.
        proposed = edit->text();
        edit->setText(QStringLiteral("changed"));
        qobject_cast<QInputDialog*>(dialog)->accept();
    }};
    EXPECT_EQ(prompter.input(outside, QStringLiteral("Title"), QStringLiteral("proposed")),
              QStringLiteral("changed"));
    EXPECT_EQ(shownText, outside);
    EXPECT_EQ(shownFormat, Qt::PlainText);
    EXPECT_EQ(proposed, QStringLiteral("proposed"));

    // A web address shows whole.
    const QString address = QStringLiteral("https://www.example-with-a-long-name.com/shop/en/robots.txt");
    int fits = -1;
    ModalAnswers wide{[&](QWidget* dialog) {
        const auto* edit = dialog->findChild<QLineEdit*>();
        // Positive only if the address fits inside the edit without scrolling.
        fits = edit->contentsRect().width() - edit->fontMetrics().horizontalAdvance(address);
        LayoutCheck::expectFits(*dialog, QStringLiteral("input-box"));
        qobject_cast<QInputDialog*>(dialog)->accept();
    }};
    EXPECT_EQ(prompter.input(QStringLiteral("Address of the robots.txt file:"), {}, address), address);
    EXPECT_GT(fits, 0);

    // Rejecting gives nothing, even though a proposed text was filled in.
    ModalAnswers cancel{[](QWidget* dialog) { qobject_cast<QInputDialog*>(dialog)->reject(); }};
    EXPECT_EQ(prompter.input(QStringLiteral("Name"), {}, QStringLiteral("x")), std::nullopt);
}
