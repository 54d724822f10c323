#pragma once

class QWidget;

/// Sets the interface texts of the crawler watch window (`CrawlWatchWindow`) in the chosen language: its
/// caption, labels, buttons, grid columns and context menu. A control the window lacks is skipped.
void retranslateCrawlWatchWindow(QWidget& window);
