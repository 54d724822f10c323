#pragma once
#include <QString>

#include "foundation/PasswordEntry.h"

/// The proxy kind of the FTP settings (key `ProxyType`), one option button each.
enum class FtpProxyKind
{
    None = 0,  ///< optFtpNoProxy
    User = 1,  ///< optFtpUserProxy: USER user@host
    Login = 2, ///< optFtpLoginProxy: log in at the proxy, then USER user@host
    Open = 3,  ///< optFtpOpenProxy: OPEN host
    Site = 4,  ///< optFtpSiteProxy: SITE host
};

/// What the FTP controls of a window show; each field names its control.
struct FtpFormValues
{
    bool ftpOn = false;          ///< chkFtpOn
    bool ftpXml = false;         ///< chkFtpXml
    bool ftpGz = false;          ///< chkFtpGz
    bool ftpActive = false;      ///< chkFtpActive
    QString host;                ///< txtFtpHost
    QString port;                ///< txtFtpPort
    int serverType = 0;          ///< qxcFtpAuth: 0 plain, 1 explicit TLS, 2 implicit TLS
    QString username;            ///< txtFtpUsername
    PasswordEntry password;      ///< txtFtpPassword: kept, replaced by a typed text, or cleared
    QString directory;           ///< txtFtpDirectory
    QString proxyHost;           ///< txtFtpProxyHost
    QString proxyPort;           ///< txtFtpProxyPort
    QString proxyUsername;       ///< txtFtpProxyUsername
    PasswordEntry proxyPassword; ///< txtFtpProxyPassword: as txtFtpPassword
    FtpProxyKind proxyKind = FtpProxyKind::None;
};

/// A window with FTP controls (the main window's FTP tab, the wizard's FTP page).
class FtpForm
{
public:
    virtual ~FtpForm() = default;

    virtual FtpFormValues values() const = 0;

    /// Shows all values at once; the window does not repack the settings for each control it changes.
    virtual void show(const FtpFormValues& values) = 0;

    /// The settings text the window holds now (the main window's `lblFtp`, or the wizard's own).
    virtual QString settingsText() const = 0;
    virtual void setSettingsText(const QString& text) = 0;
};
