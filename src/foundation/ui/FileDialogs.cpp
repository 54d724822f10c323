#include "foundation/ui/FileDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/AppInfo.h"
#include "foundation/Prompter.h"
#include "foundation/ui/NameOnlyIconProvider.h"
#include "foundation/ui/WindowTexts.h"

namespace {

QString dialogPatterns(const QString& patterns)
{
    QStringList result;
    for (QString pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        if (!pattern.isEmpty() && !result.contains(pattern))
            result.append(pattern);
    }
    return result.isEmpty() ? QStringLiteral("*") : result.join(QLatin1Char(' '));
}

/// Sets up a dialog that starts at `path`: in the folder itself when it is one, else in the folder of the
/// file with its name filled in.
void startAt(QFileDialog& dialog, const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir())
        dialog.setDirectory(info.absoluteFilePath());
    else
        dialog.selectFile(path);
}

QString runDialog(QWidget* owner,
                  QFileDialog::AcceptMode mode,
                  const QString& path,
                  const QString& filter,
                  const QString& title = {})
{
    // The folder listing reads no file: Qt's own dialog, with types and icons by name. A platform's native
    // dialog reads the files it lists itself, and it would be made, and pointed at a folder, while the
    // dialog is built, before any option of ours is set. Qt's own dialog starts listing a folder then too,
    // but asks for the entries' types on the event loop, after the provider is set.
    NameOnlyIconProvider icons; // outlives the dialog, which keeps a pointer to it
    const bool nativeAllowed = !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QFileDialog dialog(owner);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !nativeAllowed);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setObjectName(QStringLiteral("cmDialog"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The replace question is ours, so that it reads the same everywhere and goes through the prompter.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = FileDialogs::nameFilters(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    startAt(dialog, path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

QString FileDialogs::saveFile(QWidget* owner,
                              const QString& proposedPath,
                              const QString& filter,
                              const std::function<bool(const QString& path)>& refused)
{
    if (AppInfo::isAutomated())
        return {};
    for (;;) {
        const QString chosen = runDialog(owner, QFileDialog::AcceptSave, proposedPath, filter);
        if (chosen.isEmpty() || !QFileInfo::exists(chosen) || (refused && refused(chosen)))
            return chosen;
        const QString question = WindowTexts::text(144, QStringLiteral("This file exists already."))
                                 + QStringLiteral("\n\n")
                                 + WindowTexts::text(145, QStringLiteral("Do you want to replace it?"));
        if (Prompt::yesNo(question, {}, false, Prompt::Icon::Question))
            return chosen;
    }
}

QString
FileDialogs::openFile(QWidget* owner, const QString& startPath, const QString& filter, const QString& title)
{
    if (AppInfo::isAutomated())
        return {};
    return runDialog(owner, QFileDialog::AcceptOpen, startPath, filter, title);
}

namespace FileDialogs {

QStringList nameFilters(const QString& filter)
{
    // The dialog reads the patterns from the last parentheses of an entry: a description that lists its
    // own patterns there ("Sitemap (*.xml)") gives them up for the converted list.
    static const QRegularExpression ownPatterns(QStringLiteral("\\s*\\([^()]*[*?][^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString rawPatterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (description.isEmpty() && rawPatterns.isEmpty())
            continue;
        const QString patterns = dialogPatterns(rawPatterns);
        description.remove(ownPatterns);
        if (description.isEmpty())
            description = patterns;
        result.append(description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return result;
}

} // namespace FileDialogs
