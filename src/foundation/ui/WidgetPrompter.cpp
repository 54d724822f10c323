#include "foundation/ui/WidgetPrompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include "foundation/AppPaths.h"
#include "foundation/ui/WindowOwner.h"

namespace Prompt {

namespace {

/// A question shows the normal pointer also while long work holds the busy one.
class NormalPointer
{
public:
    NormalPointer()
        : m_changed(QApplication::overrideCursor() != nullptr)
    {
        if (m_changed)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }

    ~NormalPointer()
    {
        if (m_changed)
            QApplication::restoreOverrideCursor();
    }

    NormalPointer(const NormalPointer&) = delete;
    NormalPointer& operator=(const NormalPointer&) = delete;

private:
    bool m_changed;
};

constexpr int kInputCharacters = 60;
constexpr int kInputPadding = 24;
constexpr int kWidestInput = 900;
/// Room that a title bar takes for its icon and buttons beside the title.
constexpr int kTitleBarButtons = 140;

QString titleOr(const QString& title)
{
    return title.isEmpty() ? AppPaths::programName() : title;
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QList<Answer> answersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {Answer::Ok};
    case Buttons::OkCancel:
        return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNo:
        return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel:
        return {Answer::Yes, Answer::No, Answer::Cancel};
    }
    return {Answer::Ok};
}

QMessageBox::StandardButton buttonOf(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

/// The answer that Esc and the close box give: Cancel where offered, else OK; a Yes/No question has none
/// and cannot be escaped, since its No may do something.
std::optional<Answer> escapeAnswer(const QList<Answer>& offered)
{
    for (Answer answer : {Answer::Cancel, Answer::Ok}) {
        if (offered.contains(answer))
            return answer;
    }
    return std::nullopt;
}

/// A message box that ignores Esc and its close box when it has no answer for them.
class PromptBox final : public QMessageBox
{
public:
    PromptBox(QWidget* owner, bool escapable)
        : QMessageBox(owner)
        , m_escapable(escapable)
    {
        if (!escapable)
            setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_escapable && event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (!m_escapable) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool m_escapable;
};

} // namespace

Answer WidgetPrompter::ask(const Request& request)
{
    const QList<Answer> offered = answersOf(request.buttons);
    const std::optional<Answer> escape = escapeAnswer(offered);
    // Made and deleted here; should its owner go all the same, the box goes with it and is not used again.
    const QPointer<QMessageBox> box = new PromptBox(WindowOwner::forBox(), escape.has_value());
    box->setObjectName(QStringLiteral("promptBox"));
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    box->setWindowTitle(titleOr(request.title));
    box->setIcon(boxIcon(request.icon));

    for (Answer answer : offered) {
        QPushButton* button = box->addButton(buttonOf(answer));
        if (answer == request.defaultAnswer)
            box->setDefaultButton(button);
    }
    if (escape)
        box->setEscapeButton(box->button(buttonOf(*escape)));
    const NormalPointer pointer;
    // A short message would leave the box too narrow for its own title on the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int titleWidth =
            QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) + kTitleBarButtons;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(),
                      0,
                      1,
                      grid->columnCount());
    }
    box->exec();
    if (!box)
        return escape.value_or(request.defaultAnswer);

    QAbstractButton* clicked = box->clickedButton();
    Answer result = escape.value_or(request.defaultAnswer);
    for (Answer answer : offered) {
        if (clicked && clicked == box->button(buttonOf(answer)))
            result = answer;
    }
    delete box.data();
    return result;
}

std::optional<QString> WidgetPrompter::input(const QString& text, const QString& title, const QString& value)
{
    const QPointer<QInputDialog> dialog = new QInputDialog(WindowOwner::forBox());
    dialog->setObjectName(QStringLiteral("inputBox"));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(titleOr(title));
    dialog->setLabelText(text);
    dialog->setTextValue(value);
    // The dialog's label would take text that looks like markup as rich text.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    const NormalPointer pointer;
    // Wide enough for a web address: the proposed value whole, and never fewer than 60 characters.
    if (auto* edit = dialog->findChild<QLineEdit*>()) {
        const QFontMetrics metrics(edit->font());
        edit->setMinimumWidth(qMin(kWidestInput,
                                   qMax(metrics.averageCharWidth() * kInputCharacters,
                                        metrics.horizontalAdvance(value) + kInputPadding)));
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return std::nullopt;
    const QString entered = dialog->textValue();
    delete dialog.data();
    if (!accepted)
        return std::nullopt;
    return entered;
}

} // namespace Prompt
