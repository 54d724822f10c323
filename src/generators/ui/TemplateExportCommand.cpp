/*
 * Runs the template export for one project: it loads the project, lets the user pick a template
 * and then a target file, reads the template's options, and passes a filled job to
 * TemplateExport::write along with a progress object that drives a progress window. A missing
 * project or a cancelled choice ends the command silently. An unreadable template and a failed
 * write are reported as warnings or errors, and a successful write lists the files it wrote.
 */
#include "generators/ui/TemplateExportCommand.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "foundation/Prompter.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/ProgressWindow.h"
#include "foundation/ui/WindowTexts.h"
#include "generators/TemplateExport.h"
#include "generators/ui/TemplateChooserDialog.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"

namespace {

/// The shared progress window driven by a writer.
class ProgressWindowProgress final : public WriteProgress
{
public:
    // The window is a child of the owner, so it can be deleted with it; the QPointer then turns
    // null and each method below does nothing.
    explicit ProgressWindowProgress(QWidget* owner)
        : m_window(new ProgressWindow(owner))
    {
    }

    // The window goes away when the progress object leaves scope, whether or not the writer called
    // finish; deleting a null QPointer does nothing, so repeated calls are harmless.
    ~ProgressWindowProgress() override { finish(); }

    void start(int captionText, int labelText, qint64 maximum) override
    {
        if (!m_window)
            return;
        m_window->setWindowTitle(Translator::text(captionText));
        m_window->lblInfo()->setText(Translator::text(labelText));
        // The bar counts in thousands when the rows would overflow its int range.
        m_scale = maximum > 1'000'000'000 ? 1000 : 1;
        // Example: a maximum of 3'000'000'000 gives scale 1000 and a range of 0..3'000'000, and
        // value(1'500'000'000) sets the bar to 1'500'000.
        m_window->pbStatus()->setRange(0, int(maximum / m_scale));
        m_window->show();
        // Lets the window paint, since the write runs synchronously on this thread between
        // updates.
        QApplication::processEvents();
    }

    void label(int labelText) override
    {
        if (m_window)
            m_window->lblInfo()->setText(Translator::text(labelText));
    }

    void value(qint64 count) override
    {
        if (!m_window)
            return;
        m_window->pbStatus()->setValue(int(count / m_scale));
        QApplication::processEvents();
    }

    void finish() override { delete m_window.data(); }

private:
    QPointer<ProgressWindow> m_window;
    qint64 m_scale = 1;
};

QString readTemplate(const QString& path, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = ok ? file.readAll() : QByteArray();
    // ok is false if opening failed or if reading left an error, so a partly read template is
    // refused instead of exported.
    ok = ok && file.error() == QFileDevice::NoError;
    return QString::fromUtf8(bytes);
}

} // namespace

void TemplateExportCommand::run(QWidget* window, qint32 projectId)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return;
    const QString templatePath = TemplateChooserDialog::chooseTemplate(window);
    // Empty when the chooser was cancelled or OK was pressed with no row current.
    if (templatePath.isEmpty())
        return;

    bool readOk = false;
    const QString templateText = readTemplate(templatePath, readOk);
    if (!readOk) {
        Prompt::message(Strings::replaceParams(
                            WindowTexts::text(280, QStringLiteral("The template %1% could not be read.")),
                            QDir::toNativeSeparators(templatePath)),
                        {},
                        Prompt::Icon::Warning);
        return;
    }
    TemplateExportJob job;
    job.templateText = templateText;
    job.options = TemplateExport::readOptions(templateText, Translator::current().languageCode());
    // The proposed file name comes from the template's options and is placed in the project's
    // folder, where the save dialog starts.
    const QString proposed =
        QDir(project.projectPath()).filePath(TemplateExport::proposedFileName(job.options, templatePath));
    job.targetPath =
        StoreHost::current().pickSaveFile(proposed, Translator::text(134) + QStringLiteral(" (*.*)|*.*"));
    if (job.targetPath.isEmpty())
        return;
    job.projectId = project.projectId();
    job.projectName = project.projectName();
    job.mainUrl = project.mainUrl();
    job.urlCount = project.urlCount();

    WriteResult result;
    {
        ProgressWindowProgress progress(window);
        result = TemplateExport::write(job, progress);
    }
    // The paths are joined first and converted in one call; the newlines are not affected by
    // toNativeSeparators.
    if (result.ok())
        Prompt::message(WindowTexts::text(279, QStringLiteral("Done!")) + QLatin1Char('\n')
                        + WindowTexts::text(161, QStringLiteral("These files were written:"))
                        + QLatin1Char('\n') + QDir::toNativeSeparators(result.files.join(QLatin1Char('\n'))));
    else
        Prompt::message(
            Strings::replaceParams(WindowTexts::text(198,
                                                     QStringLiteral("The files could not be written; "
                                                                    "the earlier files are unchanged. "
                                                                    "(%1%)")),
                                   result.detail),
            {},
            Prompt::Icon::Critical);
}
