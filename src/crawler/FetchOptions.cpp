/*
 * Builds fetch options from the program's current settings: the full set of agent, deadline, size
 * limit and proxy, or the proxy fields alone.
 */
#include "crawler/FetchOptions.h"

#include "foundation/AppInfo.h"
#include "foundation/Settings.h"

FetchOptions FetchOptions::fromSettings()
{
    FetchOptions options;
    // Only the user agent is transformed: "[VERSION]" in it becomes the version text, and every
    // other field is copied as stored.
    options.UserAgent = AppInfo::replaceVersion(Settings::current().UserAgent);
    options.TimeoutSec = Settings::current().TimeoutSec;
    options.MaxPageSizeKB = Settings::current().MaxPageSizeKB;
    options.ProxyOn = Settings::current().ProxyOn;
    options.ProxyServer = Settings::current().ProxyServer;
    options.ProxyUsername = Settings::current().ProxyUsername;
    options.ProxyPassword = Settings::current().ProxyPassword;
    options.ProxyBypass = Settings::current().ProxyBypass;
    return options;
}

// Unset fields keep the struct's defaults: an empty agent, a 10-second deadline and a 1000 KB
// limit.
FetchOptions FetchOptions::proxyFromSettings()
{
    const Settings& settings = Settings::current();
    FetchOptions options;
    options.ProxyOn = settings.ProxyOn;
    options.ProxyServer = settings.ProxyServer;
    options.ProxyUsername = settings.ProxyUsername;
    options.ProxyPassword = settings.ProxyPassword;
    options.ProxyBypass = settings.ProxyBypass;
    return options;
}
