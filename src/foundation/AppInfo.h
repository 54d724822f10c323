#pragma once
#include <QString>
#include <QStringList>

/// Process-wide values set once by the start-up sequence and read everywhere.

namespace AppInfo {

/// The version text, "v2.00 rev. 1", once `initVersion` ran; empty before.
QString version();
void setVersion(const QString& version);

/// True in an unattended run ("/AUTO"): no question is shown, no timed message waits.
bool isAutomated();
void setAutomated(bool automated);

/// The version text built from the compiled-in version ("v", major, ".", minor as two digits, " rev. ",
/// revision).
QString versionText();

/// The version number stored in databases: major * 1,000,000 + minor * 1,000 + (revision mod 999).
long versionNumber();

/// Version text and number for an arbitrary version (also used by tests).
QString versionTextFor(int major, int minor, int revision);
long versionNumberFor(int major, int minor, int revision);

/// Sets `AppInfo::version()` from the compiled-in version.
void initVersion();

/// Every "[VERSION]" (exact case) replaced by `AppInfo::version()`.
QString replaceVersion(const QString& text);

/// True when the command line, after Qt has taken its own arguments, is "/AUTO" in any letter case.
/// `arguments` is QCoreApplication::arguments(): the program path first.
bool commandLineIsAutomated(const QStringList& arguments);

} // namespace AppInfo
