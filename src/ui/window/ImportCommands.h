#pragma once
#include <QtGlobal>

class QWidget;

/// The imports of the main window's Import commands, with their open dialog, progress window and notice
/// over the main window.
namespace ImportCommands {

void folder(QWidget* window, qint32 projectId);
void serverLog(QWidget* window, qint32 projectId);
void siteSearch(qint32 projectId);
void sitemap(QWidget* window, qint32 projectId);
void robotsTxt(qint32 projectId);

} // namespace ImportCommands
