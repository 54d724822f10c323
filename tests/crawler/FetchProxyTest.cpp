/*
 * Table tests for the proxy helpers and for the fetch options. They check how a bypass list is
 * matched against a host name and how proxy server text is turned into a QNetworkProxy for a given
 * scheme. They also check that `FetchOptions::fromSettings` copies the fetch and proxy settings
 * from `Settings::current()`, filling the version into the user agent.
 */
#include "crawler/FetchProxy.h"

#include <gtest/gtest.h>

#include "crawler/FetchOptions.h"
#include "foundation/AppInfo.h"
#include "foundation/Settings.h"
#include "support/ProcessStateReset.h"

TEST(FetchProxy, BypassList)
{
    struct Case
    {
        const char* list;
        const char* host;
        bool bypassed;
    };

    // Host names match without regard to letter case. A plain entry matches only that exact host.
    // A leading "*." matches subdomains but not the bare domain. Entries may be split by ';', ','
    // or spaces. A scheme and port on an entry are ignored, and brackets around an IPv6 address
    // are dropped. <local>, in any letter case, matches only host names without a dot.
    const Case kCases[] = {
        {"", "example.com", false},
        {"example.com", "EXAMPLE.com", true},
        {"example.com", "www.example.com", false},
        {"*.example.com", "www.example.com", true},
        {"*.example.com", "example.com", false},
        {"intra; 10.*  ,localhost", "10.1.2.3", true},
        {"intra; 10.*  ,localhost", "localhost", true},
        {"http://intra:8080", "intra", true},
        {"<local>", "intranet", true},
        {"<LOCAL>", "intranet.example", false},
        {"[::1]", "::1", true},
    };
    for (const auto& c : kCases) {
        // Tags each failure with its list and host, since the loop shares one line of checks.
        SCOPED_TRACE(std::string(c.list) + " / " + c.host);
        EXPECT_EQ(FetchProxy::isBypassed(QString::fromLatin1(c.list), QString::fromLatin1(c.host)),
                  c.bypassed);
    }
}

TEST(FetchProxy, ServerText)
{
    struct Case
    {
        const char* server;
        const char* scheme;
        const char* host;
        int port;
    };

    // A missing port becomes 80, and a scheme or path around the server is dropped. Named
    // "scheme=" entries are chosen by the scheme asked for. A bare entry is the fallback for a
    // scheme that has no named entry, and empty text gives no proxy at all.
    const Case kCases[] = {
        {"proxy.lan:3128", "http", "proxy.lan", 3128},
        {"proxy.lan", "http", "proxy.lan", 80},
        {"http://proxy.lan:8080/", "https", "proxy.lan", 8080},
        {"http=web:80;https=secure:443", "https", "secure", 443},
        {"http=web:80;https=secure:443", "http", "web", 80},
        {"https=secure:443 fallback:81", "http", "fallback", 81},
        {"", "http", "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.server) + " / " + c.scheme);
        const QNetworkProxy proxy =
            FetchProxy::parse(QString::fromLatin1(c.server), QString::fromLatin1(c.scheme));
        // An empty expected host marks the no-proxy case; its host and port are not checked.
        if (*c.host == '\0') {
            EXPECT_EQ(proxy.type(), QNetworkProxy::NoProxy);
            continue;
        }
        EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
        EXPECT_EQ(proxy.hostName(), QString::fromLatin1(c.host));
        EXPECT_EQ(proxy.port(), c.port);
    }
}

TEST(FetchOptions, FromSettings)
{
    // Kept in scope so that the process state changed below is reset for the following tests.
    ProcessStateReset state;
    AppInfo::setVersion(QStringLiteral("v2.00 rev. 1"));
    Settings::current().UserAgent = QStringLiteral("Quarrimondel [VERSION]");
    Settings::current().TimeoutSec = 25;
    Settings::current().MaxPageSizeKB = 500;
    Settings::current().ProxyOn = true;
    Settings::current().ProxyServer = QStringLiteral("proxy:3128");
    Settings::current().ProxyUsername = QStringLiteral("me");
    Settings::current().ProxyPassword = QStringLiteral("pw");
    Settings::current().ProxyBypass = QStringLiteral("<local>");

    const FetchOptions options = FetchOptions::fromSettings();
    // The [VERSION] placeholder in the user agent is replaced by the version set above.
    EXPECT_EQ(options.UserAgent, QStringLiteral("Quarrimondel v2.00 rev. 1"));
    EXPECT_EQ(options.TimeoutSec, 25);
    EXPECT_EQ(options.MaxPageSizeKB, 500);
    EXPECT_TRUE(options.ProxyOn);
    EXPECT_EQ(options.ProxyServer, QStringLiteral("proxy:3128"));
    EXPECT_EQ(options.ProxyUsername, QStringLiteral("me"));
    EXPECT_EQ(options.ProxyPassword, QStringLiteral("pw"));
    EXPECT_EQ(options.ProxyBypass, QStringLiteral("<local>"));
}
