#include "crawler/FetchOptions.h"

#include "foundation/AppGlobals.h"
#include "foundation/mod_Settings.h"

FetchOptions FetchOptions_FromSettings()
{
    FetchOptions options;
    options.UserAgent = Main_ReplaceVersion(g_udtSettings.UserAgent);
    options.TimeoutSec = g_udtSettings.TimeoutSec;
    options.MaxPageSizeKB = g_udtSettings.MaxPageSizeKB;
    options.ProxyOn = g_udtSettings.ProxyOn;
    options.ProxyServer = g_udtSettings.ProxyServer;
    options.ProxyUsername = g_udtSettings.ProxyUsername;
    options.ProxyPassword = g_udtSettings.ProxyPassword;
    options.ProxyBypass = g_udtSettings.ProxyBypass;
    return options;
}
