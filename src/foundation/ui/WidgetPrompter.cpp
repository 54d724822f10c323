#include "foundation/ui/WidgetPrompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "foundation/AppPaths.h"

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

/// The answer a closed box gives: Cancel where offered, else No, else OK.
Answer escapeAnswer(const QList<Answer>& offered)
{
    for (Answer answer : {Answer::Cancel, Answer::No, Answer::Ok}) {
        if (offered.contains(answer))
            return answer;
    }
    return offered.first();
}

} // namespace

Answer WidgetPrompter::ask(const Request& request)
{
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("promptBox"));
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setWindowTitle(titleOr(request.title));
    box.setIcon(boxIcon(request.icon));

    const QList<Answer> offered = answersOf(request.buttons);
    for (Answer answer : offered) {
        QPushButton* button = box.addButton(buttonOf(answer));
        if (answer == request.defaultAnswer)
            box.setDefaultButton(button);
    }
    box.setEscapeButton(box.button(buttonOf(escapeAnswer(offered))));
    const NormalPointer pointer;
    // A short message would leave the box too narrow for its own title on the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth =
            QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(),
                      0,
                      1,
                      grid->columnCount());
    }
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (Answer answer : offered) {
        if (clicked && clicked == box.button(buttonOf(answer)))
            return answer;
    }
    return escapeAnswer(offered);
}

std::optional<QString> WidgetPrompter::input(const QString& text, const QString& title, const QString& value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("inputBox"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(titleOr(title));
    dialog.setLabelText(text);
    dialog.setTextValue(value);
    // The dialog's label would take text that looks like markup as rich text.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    const NormalPointer pointer;
    // Wide enough for a web address: the proposed value whole, and never fewer than 60 characters.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        const QFontMetrics metrics(edit->font());
        edit->setMinimumWidth(qMin(kWidestInput,
                                   qMax(metrics.averageCharWidth() * kInputCharacters,
                                        metrics.horizontalAdvance(value) + kInputPadding)));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace Prompt
