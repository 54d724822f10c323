#pragma once
#include <functional>
#include <span>

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

/// Gives a window its interface texts in the chosen language. Every window that has a text table calls
/// `translate` with itself while it is built; the window's name (its objectName, exact letter case)
/// chooses the procedure, which `main()` registers for each window library at start.
namespace FormTranslation {

/// What one assignment sets.
enum class Target
{
    WindowTitle,  ///< the window's own caption
    Text,         ///< the text of a label, button, check box or the title of a group box
    ToolTip,      ///< the tooltip of a control
    TabTitle,     ///< a tab title of a tab widget; index: the tab, counted from 0
    HeaderColumn, ///< a horizontal header section of an item view's model; index: the column
    Action,       ///< a toolbar or menu item named by its key inside its container: an action's text, a
                  ///< sub-menu's title or a toolbar label's text
    WizardButton, ///< a button of a wizard (QWizard::WizardButton in index); object empty: the window
};

/// One place and the number of its text.
struct Assignment
{
    Target target;
    const char* object;    ///< objectName of the control, view, tab widget, action or wizard
    int textNr;            ///< number of the text in the language files
    int index;             ///< tab, column or wizard button; -1 where none applies
    const char* container; ///< objectName of the toolbar or menu that holds an action; else nullptr
};

constexpr Assignment windowTitle(int textNr)
{
    return {Target::WindowTitle, "", textNr, -1, nullptr};
}

constexpr Assignment text(const char* object, int textNr)
{
    return {Target::Text, object, textNr, -1, nullptr};
}

constexpr Assignment toolTip(const char* object, int textNr)
{
    return {Target::ToolTip, object, textNr, -1, nullptr};
}

constexpr Assignment tabTitle(const char* tabWidget, int tab, int textNr)
{
    return {Target::TabTitle, tabWidget, textNr, tab, nullptr};
}

constexpr Assignment headerColumn(const char* view, int column, int textNr)
{
    return {Target::HeaderColumn, view, textNr, column, nullptr};
}

constexpr Assignment action(const char* container, const char* key, int textNr)
{
    return {Target::Action, key, textNr, -1, container};
}

constexpr Assignment wizardButton(const char* wizard, int button, int textNr)
{
    return {Target::WizardButton, wizard, textNr, button, nullptr};
}

using Procedure = std::function<void(QWidget& window)>;

/// A window name and the procedure that translates windows of that name.
struct WindowProcedure
{
    QString windowName;
    Procedure procedure;
};

/// Sets every place of the table, in order, to its text (as plain text; a text that no language file
/// holds is set empty). A place the window lacks is skipped and noted in `misses()`.
void apply(QWidget& window, std::span<const Assignment> table);

/// A procedure that applies a table of static storage; the table's text numbers are noted.
Procedure fromTable(std::span<const Assignment> table);

/// Notes the text numbers of a table that a procedure of its own applies.
void noteTable(std::span<const Assignment> table);

/// Every text number of the tables noted so far (registering a window library's procedures notes its
/// tables), sorted, each once; the language file must hold them all.
QList<int> tableTextNumbers();

/// Registers the procedures; a window name registered again gets the new procedure.
void addProcedures(const QList<WindowProcedure>& procedures);

/// Forgets every registered procedure.
void clearProcedures();

/// Runs the procedure registered for the window's objectName (letter case significant); a window of
/// another name is left unchanged.
void translate(QWidget& window);

/// The places that `apply` could not reach since the last `clearMisses`, as "window/object".
QStringList misses();
void clearMisses();

/// The installed interface languages, each "code name" (code in the letter case of the file name), in
/// the translator's order by code, at most 100. folder: empty means the program's resource folder.
QStringList languageList(const QString& folder = QString());

} // namespace FormTranslation
