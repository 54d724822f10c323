#pragma once
#include <functional>

#include <QString>
#include <QStringList>

class QWidget;

/// The save and open file dialogs. Filters come in the form "description|pattern|description|pattern",
/// patterns separated by ";" (for example "Sitemap (*.xml)|*.xml|All files (*.*)|*.*"); the first entry is
/// selected. In an unattended run no dialog is shown and the result is the empty text.

namespace FileDialogs {

/// The chosen path, or the empty text when the user cancels. Choosing an existing file asks whether to
/// replace it; No shows the dialog again. A path that `refused` names comes back unasked: its caller
/// refuses it, and no question about replacing a file that will not be written comes first.
QString saveFile(QWidget* owner,
                 const QString& proposedPath,
                 const QString& filter,
                 const std::function<bool(const QString& path)>& refused = {});

/// The chosen existing file, or the empty text when the user cancels. An empty title keeps the dialog's own.
QString openFile(QWidget* owner, const QString& startPath, const QString& filter, const QString& title = {});

} // namespace FileDialogs

namespace FileDialogs {

/// The filter entries as the file dialog takes them: "description (pattern pattern)" each, "*.*"
/// written "*" (every file, with or without a point).
QStringList nameFilters(const QString& filter);

} // namespace FileDialogs
