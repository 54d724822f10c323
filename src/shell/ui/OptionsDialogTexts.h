#pragma once

class QWidget;

/// Sets the interface texts of the options dialog (`OptionsDialog`) in the chosen language: its caption,
/// tab titles, labels, check boxes, proxy frame and buttons. A control the window lacks is skipped.
void retranslateOptionsDialog(QWidget& window);
