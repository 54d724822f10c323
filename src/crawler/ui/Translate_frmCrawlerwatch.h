#pragma once

class QWidget;

/// Sets the interface texts of the crawler watch window (`frmCrawlerwatch`) in the chosen language: its
/// caption, labels, buttons, grid columns and context menu. A control the window lacks is skipped.
void Translate_frmCrawlerwatch(QWidget& window);
