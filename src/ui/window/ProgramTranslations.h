#pragma once

/// Every window's translation procedure, registered once when the program starts.
namespace ProgramTranslations {

/// Registers the procedures of the window libraries and those of the main window and the wizard.
void install();

} // namespace ProgramTranslations
