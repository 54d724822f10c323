#pragma once
#include <QString>
#include <QUrl>

/// Whether the update check keeps to its once-a-day rule.
enum class UpdateCheckMode
{
    /// At start-up: at most one successful check a day; only a newer version is mentioned.
    Daily,
    /// From the Help menu: checks in any case and also reports failures and "no newer version".
    Forced,
};

/// Asks the product's web site (`Settings::current().ProductAddress`, https only) whether a newer version of
/// the program exists, and opens the product's home page. Questions go through the prompter, pages open
/// through `StoreHost::current().openWebPage`; log lines go under "UpdateCheck".
namespace UpdateCheck {

/// The version as the web site knows it: major * 100 + minor in four digits, "R", the revision in four
/// digits ("0123R0286" for "v1.23 rev. 286"); empty when the text is no version text.
QString versionCode(const QString& versionText);

/// The page that accepting a newer version opens: the download address when it is https on the root's host
/// and port, under the root's path (host and path in any letter case); else the root address itself.
QString pageToOpen(const QString& download, const QUrl& root);

/// Runs the check. False only when a newer version was found and the user chose to get it: the download
/// page has been opened and the program should end. True in every other case.
[[nodiscard]] bool check(UpdateCheckMode mode);

/// The Help menu's "check for updates": a forced check whose result is ignored, so the program keeps running.
void checkNow();

/// Opens the product's home page (the https root address).
void openWebsite();

} // namespace UpdateCheck
