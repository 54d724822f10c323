#pragma once

/// The translation procedures of every window library, gathered for `main()`.
namespace WindowTranslations {

/// Registers with `FormTranslation` the procedures of the foundation, crawler, generator, FTP and shell
/// windows. The main window and the wizard register theirs beside it (ui/ProgramTranslations).
void install();

} // namespace WindowTranslations
