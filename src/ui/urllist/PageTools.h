#pragma once
#include <QString>

class QToolButton;

/// The page-tools menu of the URL list: sends the current URL to outside services for analysis and
/// validation, in the desktop's browser. The services' hosts are settings; a tool whose host is empty is
/// hidden. Only http and https addresses are opened.
namespace PageTools {

/// The address a tool opens for a URL: the tool's template (its service's host, then its path and query)
/// followed by the URL encoded as one query value; empty for a key that is no tool (exact letter case),
/// for a tool without a host and for an address that is not http or https.
QString address(const QString& key, const QString& url);

/// Builds the menu of the button (the `MAIN` item): what it held before goes first, then the four
/// sub-menus with their tools. Items carry their key as object name.
void buildMenu(QToolButton& button);

/// Opens the tool of the key for the URL; false when nothing was opened (no tool, no URL, no host).
[[nodiscard]] bool open(const QString& key, const QString& url);

} // namespace PageTools
