#pragma once
#include <QString>
#include <QStringList>

/// Process-wide values set once by the start-up sequence and read everywhere.

/// The version text, "v2.00 rev. 1"; empty until `Version_Init` has run.
extern QString g_strVersion;

/// True for the whole run when the program was started with "/AUTO".
extern bool g_blnAutomated;

/// The version text built from the compiled-in version ("v", major, ".", minor as two digits, " rev. ", revision).
QString Version_Text();

/// The version number stored in databases: major * 1,000,000 + minor * 1,000 + (revision mod 999).
long Version_Number();

/// Version text and number for an arbitrary version (also used by tests).
QString Version_TextFor(int major, int minor, int revision);
long Version_NumberFor(int major, int minor, int revision);

/// Sets `g_strVersion` from the compiled-in version.
void Version_Init();

/// Every "[VERSION]" (exact case) replaced by `g_strVersion`.
QString Main_ReplaceVersion(const QString& text);

/// True when the command line, after Qt has taken its own arguments, is "/AUTO" in any letter case.
/// `arguments` is QCoreApplication::arguments(): the program path first.
bool CommandLine_IsAutomated(const QStringList& arguments);
