#pragma once

class MainWindow;
class ProgramAutoRun;
class ProgramPublishing;

/// Connects the parts that the main window reaches through its seams, as the program runs them: the owner
/// of boxes and notices, the publishing's view of the window, the FTP tab and the project list, the
/// unattended run, the last project's sort mark, the page tools and the URL list's refresh.
namespace ProgramWiring {

void wire(MainWindow& window, ProgramPublishing& publishing, ProgramAutoRun& autoRun);

} // namespace ProgramWiring
