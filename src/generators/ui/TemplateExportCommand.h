#pragma once
#include <QtGlobal>

class QWidget;

/// The template export command: the user picks a template and the output file, the export is written
/// with a progress window, and the outcome is shown.
namespace TemplateExportCommand {

void run(QWidget* window, qint32 projectId);

} // namespace TemplateExportCommand
