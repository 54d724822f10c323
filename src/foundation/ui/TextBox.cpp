#include "foundation/ui/TextBox.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

/// Selects the box's text on focus-in. The selection is made once the event queue has run: a click
/// that gives the focus places the cursor after the focus event and would undo an earlier selection.
class SelectAllOnFocus final : public QObject
{
public:
    explicit SelectAllOnFocus(QLineEdit& box)
        : QObject(&box)
        , m_box(&box)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && event->type() == QEvent::FocusIn) {
            QTimer::singleShot(0, this, [box = m_box] {
                if (box && box->hasFocus())
                    box->selectAll();
            });
        }
        return false;
    }

private:
    QPointer<QLineEdit> m_box;
};

} // namespace

void TextBox::selectAllOnFocus(QLineEdit& box)
{
    box.installEventFilter(new SelectAllOnFocus(box));
}
