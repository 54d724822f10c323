#pragma once
#include <deque>
#include <functional>
#include <memory>

#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>

/// Answers the modal dialogs that the code under test opens (and blocks on), one action per dialog, in
/// order. Lives on the test's stack: a dialog that never opens leaves its action unused.
class ModalAnswers
{
public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalAnswers(std::initializer_list<Action> actions)
        : ModalAnswers(std::deque<Action>(actions))
    {
    }

    explicit ModalAnswers(std::deque<Action> actions)
        : m_actions(std::move(actions))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { answerOpenDialog(); });
        m_poll.start();
    }

    /// Dialogs that are still to come.
    size_t pending() const { return m_actions.size(); }

private:
    void answerOpenDialog()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (m_actions.empty() || !dialog || !dialog->isVisible() || dialog->property(kAnswered).toBool())
            return;
        dialog->setProperty(kAnswered, true);
        const Action action = m_actions.front();
        m_actions.pop_front();
        action(dialog);
    }

    static constexpr const char* kAnswered = "answeredByTest";
    std::deque<Action> m_actions;
    QTimer m_poll;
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
