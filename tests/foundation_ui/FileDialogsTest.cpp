/*
 * Tests FileDialogs: the conversion of pipe-separated filters, and its open and save dialogs. Each
 * real QFileDialog that a call opens is answered in order by a ModalAnswers action made with
 * choose(), which can copy what the dialog showed into a Shown record. RecordingPrompter is
 * scripted with the answers to the replace question and keeps each request for checking. pending()
 * reaching 0 proves that every scripted dialog actually opened.
 */
#include "foundation/ui/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ModalDialogs.h"
#include "foundation/AppInfo.h"
#include "support/RecordingPrompter.h"

namespace {

/// What a file dialog showed when it opened.
struct Shown
{
    QString folder;
    QString fileName;
    QStringList filters;
    QString title;
};

/// Notes what the dialog shows, then chooses `path` in it, or cancels it when `path` is empty.
ModalAnswers::Action choose(const QString& path, Shown* shown = nullptr)
{
    // path is captured by value and shown by pointer, so a Shown record must outlive the dialog it
    // is filled from.
    return [path, shown](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        // An ASSERT inside this void lambda only returns from the lambda, which leaves the dialog
        // unanswered.
        ASSERT_NE(dialog, nullptr);
        if (shown) {
            shown->folder = dialog->directory().absolutePath();
            // value(0) yields the empty text when nothing is selected.
            shown->fileName = dialog->selectedFiles().value(0);
            shown->filters = dialog->nameFilters();
            shown->title = dialog->windowTitle();
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // QFileDialog's accept override is reached through QDialog's public virtual accept().
        static_cast<QDialog*>(dialog)->accept();
    };
}

// Opening for writing creates the file empty, or truncates an existing one.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(FileDialogs, ConvertsPipeSeparatedFiltersToDialogFilters)
{
    struct Case
    {
        const char* filter;
        QStringList expected;
    };

    // Traces: "*.*" becomes "*"; "*.log;*.txt" splits at ";" into space-separated patterns; a
    // trailing empty piece after "|" adds nothing; a description with no patterns gets "(*)";
    // parentheses inside a description stay as they are; an empty filter gives no filters.
    const Case kCases[] = {
        {"Sitemap (*.xml)|*.xml|All files (*.*)|*.*",
         {QStringLiteral("Sitemap (*.xml)"), QStringLiteral("All files (*)")}},
        {"Logs|*.log;*.txt", {QStringLiteral("Logs (*.log *.txt)")}},
        {"Text (UTF-8)|*.txt|", {QStringLiteral("Text (UTF-8) (*.txt)")}},
        {"Everything", {QStringLiteral("Everything (*)")}},
        {"", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FileDialogs::nameFilters(QString::fromUtf8(c.filter)), c.expected);
    }
}

TEST(FileDialogs, SaveAsksBeforeReplacingAndShowsTheDialogAgainOnNo)
{
    QTemporaryDir folder;
    const QString existing = QDir(folder.path()).absoluteFilePath(QStringLiteral("sitemap.xml"));
    const QString fresh = QDir(folder.path()).absoluteFilePath(QStringLiteral("new.xml"));
    touch(existing);
    RecordingPrompter prompter;
    // The single scripted No refuses the replacement, so saveFile has to show the dialog a second
    // time.
    prompter.script({Prompt::Answer::No});
    Shown first;
    Shown second;
    // The first answer picks the existing file and the second a new name; the test expects only
    // one question, so none is asked for new.xml, which does not exist.
    ModalAnswers answers{choose(existing, &first), choose(fresh, &second)};

    // The call returns the second choice, the path that needs no replacing.
    EXPECT_EQ(FileDialogs::saveFile(nullptr, existing, QStringLiteral("Sitemap (*.xml)|*.xml")), fresh);

    EXPECT_EQ(answers.pending(), 0u);
    ASSERT_EQ(prompter.requests.size(), 1);
    EXPECT_EQ(prompter.requests[0].buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(prompter.requests[0].icon, Prompt::Icon::Question);
    EXPECT_EQ(prompter.requests[0].defaultAnswer, Prompt::Answer::No);
    // Both times the dialog proposes the same path.
    EXPECT_EQ(first.fileName, existing);
    EXPECT_EQ(second.fileName, existing);
    EXPECT_EQ(first.filters, QStringList{QStringLiteral("Sitemap (*.xml)")});
}

TEST(FileDialogs, ReplacingOnYesCancellingAndUnattendedRunsGiveTheExpectedPath)
{
    QTemporaryDir folder;
    const QString existing = QDir(folder.path()).absoluteFilePath(QStringLiteral("urllist.txt"));
    touch(existing);
    RecordingPrompter prompter;
    // Yes allows the existing file to be replaced, so the first call returns it.
    prompter.script({Prompt::Answer::Yes});
    const QString cwd = QDir::currentPath();
    Shown startedIn;
    {
        // Three dialogs in order: a save on the existing file, answered Yes; a save proposing the
        // folder, cancelled after noting where it opened; and an open, cancelled.
        ModalAnswers answers{choose(existing), choose({}, &startedIn), choose({})};
        EXPECT_EQ(FileDialogs::saveFile(nullptr, existing, {}), existing);
        // A proposed folder opens the dialog in it; cancelling gives the empty text.
        EXPECT_EQ(FileDialogs::saveFile(nullptr, folder.path(), {}), QString());
        EXPECT_EQ(FileDialogs::openFile(nullptr, {}, QStringLiteral("Text|*.txt")), QString());
        EXPECT_EQ(answers.pending(), 0u);
    }
    EXPECT_EQ(startedIn.folder, QDir(folder.path()).absolutePath());
    // Neither dialog changes the process's working directory.
    EXPECT_EQ(QDir::currentPath(), cwd);

    // No ModalAnswers is alive here, so a dialog that opened would go unanswered; in an automated
    // run openFile must return empty without showing one.
    AppInfo::setAutomated(true);
    const QString unattended = FileDialogs::openFile(nullptr, existing, {});
    AppInfo::setAutomated(false);
    EXPECT_EQ(unattended, QString());
}

// A file its caller will refuse comes back unasked; one it will write is asked about as always.
TEST(FileDialogs, AFileTheCallerRefusesIsNotAskedAbout)
{
    QTemporaryDir folder;
    const QString existing = QDir(folder.path()).absoluteFilePath(QStringLiteral("sitemap.xml"));
    touch(existing);
    // The same dialog answer is run twice, once with a predicate that refuses the path and once
    // with one that accepts it.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        RecordingPrompter prompter;
        prompter.script({Prompt::Answer::Yes});
        QStringList checked;
        ModalAnswers answers{choose(existing)};

        EXPECT_EQ(FileDialogs::saveFile(nullptr,
                                        existing,
                                        {},
                                        [&](const QString& path) {
                                            checked << path;
                                            return refused;
                                        }),
                  existing);

        EXPECT_EQ(answers.pending(), 0u);
        EXPECT_EQ(checked, QStringList{existing});
        EXPECT_EQ(prompter.requests.size(), refused ? 0 : 1);
    }
}

TEST(FileDialogs, OpenReturnsTheChosenExistingFile)
{
    QTemporaryDir folder;
    const QString existing = QDir(folder.path()).absoluteFilePath(QStringLiteral("import.log"));
    touch(existing);
    Shown shown;
    ModalAnswers answers{choose(existing, &shown)};
    // The fourth argument becomes the dialog's window title.
    EXPECT_EQ(FileDialogs::openFile(nullptr,
                                    folder.path(),
                                    QStringLiteral("Log files|*.log"),
                                    QStringLiteral("Choose the server log")),
              existing);
    EXPECT_EQ(shown.folder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(shown.filters, QStringList{QStringLiteral("Log files (*.log)")});
    EXPECT_EQ(shown.title, QStringLiteral("Choose the server log"));
}

TEST(FileDialogs, TheListingTellsEachFilesTypeByItsNameAlone)
{
    // Files whose names tell nothing, holding what a look inside would take for an SQLite database and a
    // PNG picture; and a name that tells its type.
    QTemporaryDir folder;
    const QDir dir(folder.path());

    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* typeByName;
    } kFiles[] = {
        {"Data.db3", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'), "application/octet-stream"},
        {"Data.db3-wal", QByteArray::fromHex("89504e470d0a1a0a"), "application/octet-stream"},
        {"notes.txt", "plain", "text/plain"},
    };

    for (const auto& file : kFiles) {
        QFile out(dir.filePath(QLatin1String(file.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(file.bytes), file.bytes.size());
    }
    QStringList types;
    bool nativeRefused = false;
    // This action looks inside the dialog itself: the dialog must be Qt's own
    // (DontUseNativeDialog) for its QFileSystemModel child to exist.
    ModalAnswers answers{[&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        nativeRefused = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // Gives the type text the model lists for a file in the folder, or the empty text while
        // that file is not yet in the model.
        const auto typeOf = [model, dir](const char* name) {
            const QModelIndex index = model->index(dir.filePath(QLatin1String(name)));
            return index.isValid() ? model->type(index) : QString();
        };
        // QFileSystemModel fills in its listing in the background, so the dialog is answered only
        // once the first and third files have types, or after the timeout; then all three types
        // are recorded and the dialog is cancelled.
        answerWhen(
            dialog,
            [&kFiles, typeOf] {
                return !typeOf(kFiles[0].name).isEmpty() && !typeOf(kFiles[2].name).isEmpty();
            },
            [&kFiles, &types, typeOf, dialog] {
                for (const auto& file : kFiles)
                    types << typeOf(file.name);
                dialog->reject();
            });
    }};
    // Cancelling the open dialog gives the empty text.
    EXPECT_EQ(FileDialogs::openFile(nullptr, folder.path(), QStringLiteral("All files|*.*")), QString());

    EXPECT_TRUE(nativeRefused);
    QStringList expected;
    const QMimeDatabase mimes;
    // The expected texts come from the MIME database looked up by type name alone, so a type taken
    // from a file's contents would show up as a mismatch for the first two files.
    for (const auto& file : kFiles)
        expected << mimes.mimeTypeForName(QLatin1String(file.typeByName)).comment();
    EXPECT_EQ(types, expected);
}
