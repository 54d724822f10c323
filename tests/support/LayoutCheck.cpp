/*
 * Checks a laid-out window as the user sees it, for text that does not fit and controls that
 * overlap or are cut off. problems() flushes pending layout requests and walks every shown child
 * widget, skipping the inner parts of composite controls. Each button, label, tab bar and group
 * box goes to a checker that compares the text's measured size with the room the style gives it; a
 * cut text is accepted when the tooltip carries it whole. The controls collected on the way are
 * then compared pairwise for overlap. expectFits saves a screenshot and reports each problem as a
 * test failure, and LayoutLanguage switches the Translator to English or to a generated numbers
 * language.
 */
#include "support/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/Translator.h"

namespace {

/// The text as drawn: mnemonic ampersands gone, "&&" one ampersand.
QString shownText(QString text)
{
    // '&&' is parked as \x01, so the single ampersands can be removed without touching it: '&Save
    // && Quit' becomes 'Save & Quit'.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int widestLine(const QFontMetrics& metrics, const QString& text)
{
    // A multi-line text needs the width of its longest line, not the width of the whole string.
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

QString describe(const QWidget* widget)
{
    // The class name and the object name, or '(unnamed)', say which widget a problem is about.
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                       widget->objectName().isEmpty() ? QStringLiteral("(unnamed)")
                                                                      : widget->objectName());
}

QString cut(const QWidget* widget, const QString& text, int needs, int has)
{
    return QStringLiteral("%1: '%2' needs %3 px, has %4").arg(describe(widget), text).arg(needs).arg(has);
}

/// Elided on purpose: the whole text is the tooltip.
bool carriesTooltip(const QWidget* widget, const QString& text)
{
    // The tooltip is compared with its mnemonics removed, and it must contain the whole shown
    // text.
    return !widget->toolTip().isEmpty() && shownText(widget->toolTip()).contains(text);
}

/// Under a panel laid over it: a later sibling of the widget or of one of its ancestors covers it whole.
bool coveredByPanel(const QWidget* widget, const QWidget& window)
{
    // Climbs from the widget up to the window. At each level, only siblings after it in the child
    // list are checked, because those are drawn over it. A visible sibling that is not a window
    // and whose geometry contains that level's geometry hides it completely.
    for (const QWidget* level = widget; level && level != &window; level = level->parentWidget()) {
        const QObjectList& siblings = level->parentWidget()->children();
        for (qsizetype at = siblings.indexOf(level) + 1; at < siblings.size(); ++at) {
            const auto* above = qobject_cast<const QWidget*>(siblings[at]);
            if (above && !above->isWindow() && above->isVisible()
                && above->geometry().contains(level->geometry()))
                return true;
        }
    }
    return false;
}

bool shownOnScreen(const QWidget* widget, const QWidget& window)
{
    // A widget with zero width or height shows nothing, so it is skipped like a hidden one.
    return widget->isVisible() && widget->isVisibleTo(&window) && widget->width() > 0 && widget->height() > 0
           && !coveredByPanel(widget, window);
}

void checkButton(const QAbstractButton* button, QStringList& problems)
{
    const QString text = shownText(button->text());
    if (text.isEmpty())
        return;
    // The room for the text is the style's content rectangle for this kind of button, computed
    // from an option filled like the button's own paint option.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRect contents;
    int reserved = 0;
    if (qobject_cast<const QCheckBox*>(button)) {
        contents = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        contents = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    } else if (qobject_cast<const QPushButton*>(button)) {
        contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // A push button's icon takes its width plus 4 px out of that room.
        if (!button->icon().isNull())
            reserved = button->iconSize().width() + 4;
    } else {
        const auto* tool = qobject_cast<const QToolButton*>(button);
        // Icon-only tool buttons, and buttons of any other kind, have no text to check.
        if (!tool || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        contents = button->contentsRect();
        // Only text beside the icon reserves the icon width plus 4 px; text under the icon
        // reserves nothing.
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            reserved = button->iconSize().width() + 4;
    }
    const QFontMetrics metrics(button->font());
    const int needs = widestLine(metrics, text) + reserved;
    if (needs > contents.width() && !carriesTooltip(button, text))
        problems << cut(button, text, needs, contents.width());
}

void checkLabel(const QLabel* label, QStringList& problems)
{
    QString text = label->text();
    // A label that shows an image, a pixmap of nonzero width, has no text to fit.
    if (text.isEmpty() || label->pixmap().toImage().width() > 0)
        return;
    // Rich text is measured as the plain text a QTextDocument makes of it, unless the label forces
    // plain format.
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    // Mnemonic ampersands are removed only for labels with a buddy; any other label's text is
    // measured as it stands.
    text = label->buddy() ? shownText(text) : text;
    // The margin is taken off each side of the contents rectangle.
    const QRect contents =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        // Word-wrapped labels are checked only for height: heightForWidth at the current width is
        // the height the wrapped text needs.
        const int needs = label->heightForWidth(label->width());
        if (needs > label->height() && !carriesTooltip(label, text))
            problems << QStringLiteral("%1: '%2' needs %3 px of height, has %4")
                            .arg(describe(label), text)
                            .arg(needs)
                            .arg(label->height());
        return;
    }
    const int needs = widestLine(metrics, text) + qMax(0, label->indent());
    if (needs > contents.width() && !carriesTooltip(label, text))
        problems << cut(label, text, needs, contents.width());
    // n lines need n-1 line spacings plus one font height. For example, two lines at spacing 17
    // and height 16 need 17 + 16 = 33 px.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    const int height = metrics.lineSpacing() * (lines - 1) + metrics.height();
    if (height > label->height())
        problems << QStringLiteral("%1: '%2' needs %3 px of height, has %4")
                        .arg(describe(label), text)
                        .arg(height)
                        .arg(label->height());
}

void checkTabBar(const QTabBar* tabs, QStringList& problems)
{
    const QFontMetrics metrics(tabs->font());
    for (int index = 0; index < tabs->count(); ++index) {
        if (!tabs->isTabVisible(index))
            continue;
        const QString text = shownText(tabs->tabText(index));
        const QRect rect = tabs->tabRect(index);
        const int needs = metrics.horizontalAdvance(text);
        // A tab lying partly outside the bar is reported for that alone. Only tabs inside the bar
        // get the width check, and a tab whose tooltip holds the text may be elided.
        if (rect.right() >= tabs->width() || rect.left() < 0)
            problems << QStringLiteral("%1: tab '%2' lies outside the tab bar").arg(describe(tabs), text);
        else if (needs > rect.width() && !tabs->tabToolTip(index).contains(text))
            problems << cut(tabs, text, needs, rect.width());
    }
}

void checkGroupBox(const QGroupBox* group, QStringList& problems)
{
    const QString text = shownText(group->title());
    if (text.isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    // Setting the frame subcontrol, and the check box one for checkable boxes, makes the style
    // place the label as it does when painting.
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (group->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    const int needs = QFontMetrics(group->font()).horizontalAdvance(text);
    // The label's room is clipped at the box's right edge. A label from 10 to 200 in a 150 px box
    // gives 149 - 10 + 1 = 140 px.
    const int has = qMin(label.right(), group->width() - 1) - label.left() + 1;
    if (needs > has)
        problems << cut(group, text, needs, has);
}

/// A control whose rectangle a person reads as one thing; its inner parts (a combo box's line edit, a
/// scroll area's bars) are not checked apart.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget)
           || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QGroupBox*>(widget)
           || qobject_cast<const QTabBar*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget)
           || qobject_cast<const QProgressBar*>(widget);
}

bool isInnerPart(const QWidget* widget, const QWidget& window)
{
    // Widgets whose object name starts with 'qt_' count as inner parts.
    if (widget->objectName().startsWith(QStringLiteral("qt_")))
        return true;
    // Anything below a combo box, spin box, tab bar or tool button belongs to that control.
    for (const QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up)
            || qobject_cast<const QTabBar*>(up) || qobject_cast<const QToolButton*>(up))
            return true;
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up)) {
            // A scroll area's own viewport can hold controls (a form in a scroll area); its bars cannot.
            if (widget->parentWidget() == area)
                return true;
        }
    }
    return false;
}

/// The part of the widget that its ancestors leave visible, in window coordinates.
QRect visibleRect(const QWidget* widget, const QWidget& window)
{
    // The widget's rectangle in window coordinates is intersected with every ancestor's rectangle,
    // then with the window's own.
    QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    for (const QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
        rect &= QRect(up->mapTo(&window, QPoint(0, 0)), up->size());
    return rect & window.rect();
}

/// Inside a scroll area's viewport, where the user scrolls to what lies beyond the edge.
bool insideScrolledArea(const QWidget* widget, const QWidget& window)
{
    for (const QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget()) {
        // True when some ancestor is the viewport of the scroll area directly above it.
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            area && area->viewport() == up)
            return true;
    }
    return false;
}

bool isAncestor(const QWidget* ancestor, const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

void checkOverlaps(const QList<const QWidget*>& controls, const QWidget& window, QStringList& problems)
{
    QList<QRect> rects;
    for (const QWidget* control : controls)
        rects << visibleRect(control, window);
    // Every pair is compared once. A control and its ancestor or descendant, such as a group box
    // and its buttons, always share pixels, so that pair is skipped.
    for (qsizetype a = 0; a < controls.size(); ++a) {
        for (qsizetype b = a + 1; b < controls.size(); ++b) {
            if (isAncestor(controls[a], controls[b]) || isAncestor(controls[b], controls[a]))
                continue;
            const QRect common = rects[a] & rects[b];
            // Both sides of the shared rectangle must exceed 1 px, so touching edges or a
            // one-pixel strip are not reported.
            if (common.width() > 1 && common.height() > 1)
                problems
                    << QStringLiteral("%1 and %2 overlap").arg(describe(controls[a]), describe(controls[b]));
        }
    }
}

} // namespace

namespace LayoutCheck {

QStringList problems(const QWidget& window, Scrolling scrolling)
{
    // A text set by a timer just before the check (the status bar's crawl state) is laid out one pass
    // later: look at the window as the user sees it, with its pending layouts done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList found;
    QList<const QWidget*> controls;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Hidden, zero-sized and covered widgets, and separate windows, are skipped.
        if (!shownOnScreen(widget, window) || widget->isWindow())
            continue;
        // A toolbar's or menu bar's extension button shows only when some items did not fit, so
        // its presence alone is reported.
        if (widget->objectName() == QStringLiteral("qt_toolbar_ext_button")
            || widget->objectName() == QStringLiteral("qt_menubar_ext_button"))
            found << QStringLiteral("%1: items hidden behind the extension button")
                         .arg(describe(widget->parentWidget()));
        // Inner parts are skipped only after the extension-button check, because that check looks
        // for such internal buttons by name.
        if (isInnerPart(widget, window))
            continue;
        // With Scrolling::Fault, a form that shows either scroll bar counts as too big for its
        // window.
        if (const auto* area = qobject_cast<const QScrollArea*>(widget);
            area && scrolling == Scrolling::Fault
            && (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible()))
            found << QStringLiteral("%1: its form needs scrolling").arg(describe(widget));
        // A control outside a scrolled viewport must show its whole rectangle. If visibleRect
        // differs from the full rectangle, an ancestor or the window clips it.
        if (isControl(widget) && !insideScrolledArea(widget, window)
            && visibleRect(widget, window) != QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()))
            found << QStringLiteral("%1: cut off by the edge of its container").arg(describe(widget));
        // None of these four classes derives from another, so at most one checker runs for each
        // widget.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            checkButton(button, found);
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(label, found);
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            checkTabBar(tabs, found);
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            checkGroupBox(group, found);
        if (isControl(widget))
            controls << widget;
    }
    checkOverlaps(controls, window, found);
    return found;
}

void expectFits(const QWidget& window, const QString& name)
{
    // Screenshots go to a fixed folder under the system temp folder, one PNG per name. '#' becomes
    // 'n', so the numbers language's name '#n' gives 'nn'.
    const QDir folder(QDir::temp().filePath(QStringLiteral("quarrimondel-shots")));
    folder.mkpath(QStringLiteral("."));
    QString fileName = name;
    fileName.replace(QLatin1Char('#'), QLatin1Char('n'));
    const QString path = folder.filePath(fileName + QStringLiteral(".png"));
    // Pending layouts are done before the grab, so the screenshot shows the state that problems()
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // grab is not const, hence the const_cast. A failed save fails the test and names the path.
    EXPECT_TRUE(const_cast<QWidget&>(window).grab().save(path)) << qPrintable(path);
    for (const QString& problem : problems(window))
        ADD_FAILURE() << qPrintable(name) << ": " << qPrintable(problem);
}

} // namespace LayoutCheck

LayoutLanguage::LayoutLanguage(Texts texts)
    : m_previousCode(Translator::current().languageCode())
{
    const QString english = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/lang");
    if (texts == Texts::English) {
        Translator::current().setFolder(english);
        Translator::current().setLanguageCode(QStringLiteral("EN"));
    } else {
        // Every number the English file has, reading "#n".
        QFile source(english + QStringLiteral("/StringsEN.INI"));
        const QString englishText =
            source.open(QIODevice::ReadOnly) ? QString::fromUtf8(source.readAll()) : QString();
        // Builds an INI text: each key of the English file, 'String' plus five digits, gets '#'
        // and its number without leading zeros, so String00042 reads '#42'.
        QString text = QStringLiteral("[General]\r\nLanguage=Numbers\r\n[Strings]\r\n");
        static const QRegularExpression key(QStringLiteral("^String(\\d{5})="),
                                            QRegularExpression::MultilineOption);
        for (auto match = key.globalMatch(englishText); match.hasNext();) {
            const QString digits = match.next().captured(1);
            text += QStringLiteral("String%1=#%2\r\n").arg(digits).arg(digits.toInt());
        }
        // The file is written into the object's m_dir, which then becomes the Translator's folder,
        // with 'ZZ' as the language code.
        QFile file(m_dir.filePath(QStringLiteral("StringsZZ.INI")));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        file.close();
        Translator::current().setFolder(m_dir.path());
        Translator::current().setLanguageCode(QStringLiteral("ZZ"));
    }
    // loadCache runs after both the folder and the code are set, so it reads the chosen language.
    Translator::current().loadCache();
}

LayoutLanguage::~LayoutLanguage()
{
    // The folder is set empty rather than restored; only the language code goes back to its
    // earlier value before the cache is reloaded.
    Translator::current().setFolder(QString());
    Translator::current().setLanguageCode(m_previousCode);
    Translator::current().loadCache();
}

QString LayoutLanguage::name(Texts texts)
{
    return texts == Texts::English ? QStringLiteral("EN") : QStringLiteral("#n");
}

QString LayoutLanguage::code(Texts texts)
{
    return texts == Texts::English ? QStringLiteral("EN") : QStringLiteral("ZZ");
}
