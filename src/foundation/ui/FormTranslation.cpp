#include "foundation/ui/FormTranslation.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QWidget>
#include <QWizard>

#include "foundation/Translator.h"

namespace FormTranslation {

namespace {

constexpr int kMaxLanguages = 100;
constexpr qsizetype kMaxMisses = 1000;

struct Registry
{
    QHash<QString, Procedure> procedures;
    QStringList misses;
    QSet<int> tableNumbers;
};

Registry& registry()
{
    static Registry state;
    return state;
}

/// Qt shows a tooltip that looks like markup as markup; such a text is escaped so that it reads as written.
QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool setControlText(QObject* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
        return true;
    }
    return false;
}

/// The toolbar or menu named `containerName`, then the item named `key` inside it: an action added to it
/// (a toolbar's or menu's actions need not be its children), else one among its descendants.
QAction* findAction(QWidget& window, const QString& containerName, const QString& key)
{
    QObject* container =
        window.objectName() == containerName ? &window : window.findChild<QObject*>(containerName);
    if (!container)
        return nullptr;
    // The container's own items first: a sub-menu inside it may hold an item of the same key.
    if (auto* widget = qobject_cast<QWidget*>(container)) {
        for (QAction* candidate : widget->actions()) {
            if (candidate->objectName() == key)
                return candidate;
        }
    }
    return container->findChild<QAction*>(key);
}

/// An item of a toolbar or menu that is a widget rather than an action: a sub-menu (its title) or a label
/// on a toolbar.
bool setItemWidgetText(QWidget& window, const QString& containerName, const QString& key, const QString& text)
{
    QObject* container =
        window.objectName() == containerName ? &window : window.findChild<QObject*>(containerName);
    if (!container)
        return false;
    if (auto* menu = container->findChild<QMenu*>(key)) {
        menu->setTitle(text);
        return true;
    }
    if (auto* label = container->findChild<QLabel*>(key)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return true;
    }
    return false;
}

bool assign(QWidget& window, const Assignment& entry, const QString& text)
{
    const QString name = QLatin1String(entry.object);
    switch (entry.target) {
    case Target::WindowTitle:
        window.setWindowTitle(text);
        return true;
    case Target::Text:
        return setControlText(window.findChild<QObject*>(name), text);
    case Target::ToolTip:
        if (auto* control = window.findChild<QWidget*>(name)) {
            control->setToolTip(plainToolTip(text));
            return true;
        }
        return false;
    case Target::TabTitle: {
        auto* tabs = window.findChild<QTabWidget*>(name);
        if (!tabs || entry.index < 0 || entry.index >= tabs->count())
            return false;
        tabs->setTabText(entry.index, text);
        return true;
    }
    case Target::HeaderColumn: {
        auto* view = window.findChild<QAbstractItemView*>(name);
        // A table widget's model changes only header items that exist.
        if (auto* table = qobject_cast<QTableWidget*>(view)) {
            if (entry.index < 0 || entry.index >= table->columnCount())
                return false;
            if (!table->horizontalHeaderItem(entry.index))
                table->setHorizontalHeaderItem(entry.index, new QTableWidgetItem);
        }
        QAbstractItemModel* model = view ? view->model() : nullptr;
        return model && model->setHeaderData(entry.index, Qt::Horizontal, text);
    }
    case Target::Action:
        if (QAction* item = findAction(window, QLatin1String(entry.container), name)) {
            item->setText(text);
            return true;
        }
        return setItemWidgetText(window, QLatin1String(entry.container), name, text);
    case Target::WizardButton: {
        auto* wizard = name.isEmpty() ? qobject_cast<QWizard*>(&window) : window.findChild<QWizard*>(name);
        if (!wizard || entry.index < 0)
            return false;
        wizard->setButtonText(static_cast<QWizard::WizardButton>(entry.index), text);
        return true;
    }
    }
    return false;
}

QString missName(const QWidget& window, const Assignment& entry)
{
    QString place = QLatin1String(entry.object);
    if (entry.container)
        place = QLatin1String(entry.container) + QLatin1Char('.') + place;
    if (entry.index >= 0)
        place += QLatin1Char('[') + QString::number(entry.index) + QLatin1Char(']');
    return window.objectName() + QLatin1Char('/') + place;
}

} // namespace

void apply(QWidget& window, std::span<const Assignment> table)
{
    for (const Assignment& entry : table) {
        // The list is for tests; a window opened again and again does not grow it without end.
        if (!assign(window, entry, Translator::text(entry.textNr)) && registry().misses.size() < kMaxMisses)
            registry().misses.append(missName(window, entry));
    }
}

Procedure fromTable(std::span<const Assignment> table)
{
    noteTable(table);
    return [table](QWidget& window) { apply(window, table); };
}

void noteTable(std::span<const Assignment> table)
{
    for (const Assignment& entry : table)
        registry().tableNumbers.insert(entry.textNr);
}

QList<int> tableTextNumbers()
{
    QList<int> numbers(registry().tableNumbers.begin(), registry().tableNumbers.end());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void addProcedures(const QList<WindowProcedure>& procedures)
{
    for (const WindowProcedure& entry : procedures)
        registry().procedures.insert(entry.windowName, entry.procedure);
}

void clearProcedures()
{
    registry().procedures.clear();
}

void translate(QWidget& window)
{
    // Copied: a procedure may register others while it runs.
    const Procedure procedure = registry().procedures.value(window.objectName());
    if (procedure)
        procedure(window);
}

QStringList misses()
{
    return registry().misses;
}

void clearMisses()
{
    registry().misses.clear();
}

QStringList languageList(const QString& folder)
{
    QStringList entries;
    for (const TranslatorLanguage& language : Translator::languages(folder)) {
        if (entries.size() == kMaxLanguages)
            break;
        entries.append(language.code + QLatin1Char(' ') + language.name);
    }
    return entries;
}

} // namespace FormTranslation
