#pragma once
#include <array>

#include <QString>
#include <QStringList>

class QRandomGenerator;

/// The new-site wizard's decisions that need no window: the address it normalises, the project name it
/// derives, the check-only list of the ticked groups, the server's letter-case rule, the not-found probe
/// and the selection it copies.
namespace NewSiteWizardRules {

/// The crawl extensions a new site starts with.
inline constexpr const char* kDefaultExtensions =
    "asp,aspx,cfm,cgi,do,htm,html,jsp,mv,mvc,php,php5,phtml,pl,py,shtml";

/// The four check-only groups (images, videos, office files, others) in their order.
inline constexpr int kCheckGroups = 4;

/// The extension list of a check-only group.
QString checkGroupExtensions(int group);

/// The lists of the ticked groups in group order, joined by ","; empty when none is ticked.
QString checkOnlyList(const std::array<bool, kCheckGroups>& ticked);

/// The address as the box shows it after losing the focus: trimmed, "http://" in front unless it begins
/// with "http" (any case), a folder address ending in "/" (a last segment with a "." is a file and goes
/// with the query). An empty box becomes "http://".
QString normalizeAddress(const QString& text);

/// True for the address that names no site: "http://" in any letter case.
bool isMissingAddress(const QString& address);

/// The project name derived from the address: the lower-case scheme and one final "/" dropped; a leading
/// "www." dropped; otherwise a host with two or more dots is written "rest [first label]".
QString projectName(const QString& address);

/// The clipboard text to take as the address: trimmed, beginning with "http" in any case; else empty.
QString clipboardAddress(const QString& clipboard);

/// True when the server's response headers name IIS or Microsoft (any case): its URLs ignore case.
bool serverIgnoresCase(const QString& headers);

/// A page name that cannot exist: 20 characters of "A"-"Z", "0"-"9" and "-".
QString probeName(QRandomGenerator& random);

/// True when a selection in the not-found page is copied: it starts after the first character and is
/// at least two characters long.
bool selectionIsCopied(int start, int length);

/// The session-id parameter names removed from the URLs of a new site, in their order.
const QStringList& sessionIdNames();

} // namespace NewSiteWizardRules
