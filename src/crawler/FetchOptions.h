#pragma once
#include <QString>

/// How `PageFetcher` talks to the network: agent, limits and proxy.
struct FetchOptions
{
    /// The program's settings as fetch options; "[VERSION]" in the user agent becomes the version text.
    static FetchOptions fromSettings();

    /// Only the proxy of the settings; agent, deadline and size limit keep their defaults.
    static FetchOptions proxyFromSettings();

    /// Sent as the User-Agent header; an empty agent is replaced by the built-in one at the first fetch.
    QString UserAgent;
    /// Whole-request deadline in seconds; 0 or less gives up at once unless the answer is complete.
    int TimeoutSec = 10;
    /// Largest body accepted, in units of 1,024 bytes.
    long MaxPageSizeKB = 1000;
    bool ProxyOn = false;
    /// "host:port" ("http://" in front and "http=host:port;https=host:port" lists are understood too).
    QString ProxyServer;
    /// Credentials are offered to the proxy when the user name is not empty.
    QString ProxyUsername;
    QString ProxyPassword;
    /// Hosts reached without the proxy: separated by ";", "," or blanks; "*" wildcards; "<local>" = no dot.
    QString ProxyBypass;
};
