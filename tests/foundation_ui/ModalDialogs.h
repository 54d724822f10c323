#pragma once
#include <deque>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

/// Answers the modal dialogs that the code under test opens (and blocks on), one action per dialog, in
/// order. Lives on the test's stack: a dialog that never opens leaves its action unused.
class ModalAnswers
{
public:
    using Action = std::function<void(QWidget*)>;

    /// What becomes of a dialog that opens when no action is left for it.
    enum class Unexpected
    {
        /// Left open, for whatever else the test has to answer it.
        Wait,
        /// Closed at once and reported as a test failure, so that the test does not hang on it; so is a
        /// dialog that its action leaves open.
        Fail,
    };

    explicit ModalAnswers(std::initializer_list<Action> actions, Unexpected unexpected = Unexpected::Wait)
        : ModalAnswers(std::deque<Action>(actions), unexpected)
    {
    }

    explicit ModalAnswers(std::deque<Action> actions, Unexpected unexpected = Unexpected::Wait)
        : m_actions(std::move(actions))
        , m_unexpected(unexpected)
    {
        // A timer does not fire again while its own call runs: the second one looks while an action runs,
        // for a dialog that the action opens (a file dialog's accept() warns of a missing file).
        for (QTimer* timer : {&m_poll, &m_pollDuringAction}) {
            timer->setInterval(5);
            QObject::connect(timer, &QTimer::timeout, timer, [this] { answerOpenDialog(); });
        }
        m_poll.start();
    }

    /// Dialogs that are still to come.
    size_t pending() const { return m_actions.size(); }

private:
    void answerOpenDialog()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || dialog->property(kAnswered).toBool())
            return;
        // A dialog that an action opens is none of the listed ones.
        if (m_actions.empty() || m_pollDuringAction.isActive()) {
            if (m_unexpected == Unexpected::Fail)
                refuse(dialog);
            return;
        }
        dialog->setProperty(kAnswered, true);
        const Action action = m_actions.front();
        m_actions.pop_front();
        const QPointer<QWidget> answered(dialog);
        m_pollDuringAction.start();
        action(dialog);
        m_pollDuringAction.stop();
        // Where every dialog must be answered, one that its action left open is one more to answer.
        if (m_unexpected == Unexpected::Fail && answered)
            answered->setProperty(kAnswered, false);
    }

    static void refuse(QWidget* dialog)
    {
        ADD_FAILURE() << "a dialog is open that the test does not answer: "
                      << dialog->metaObject()->className() << " '" << dialog->windowTitle().toStdString()
                      << "'";
        dialog->setProperty(kAnswered, true);
        if (auto* box = qobject_cast<QDialog*>(dialog))
            box->reject();
        else
            dialog->close();
    }

    static constexpr const char* kAnswered = "answeredByTest";
    std::deque<Action> m_actions;
    Unexpected m_unexpected;
    QTimer m_poll;
    QTimer m_pollDuringAction;
};

/// Runs `then` on the dialog's own loop once `done` holds, or after five seconds when it never does; for
/// an action that starts something and answers the dialog only when it has happened.
inline void answerWhen(QWidget* dialog, std::function<bool()> done, std::function<void()> then)
{
    auto* poll = new QTimer(dialog);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, dialog, [poll, tries, done, then] {
        if (!done() && ++*tries < 500)
            return;
        poll->stop();
        then();
    });
    poll->start(10);
}
