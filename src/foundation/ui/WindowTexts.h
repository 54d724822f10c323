#pragma once
#include <QString>

/// Interface texts of the foundation windows.
namespace WindowTexts {

/// The numbered text in the chosen language; the designed English wording when no language file holds it.
QString text(int textNr, const QString& designed);

} // namespace WindowTexts
