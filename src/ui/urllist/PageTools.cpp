/*
 * Builds the page-tools menu and the addresses its items open. Each row of `kTools` ties a key to
 * a sub-menu, a service and a path-and-query; `serviceBase` turns the service's host setting into
 * a base address. `address` joins the base, the path and the encoded URL, and keeps the result
 * only when it is an http or https address. `buildMenu` hides every tool whose service has no
 * host, and each sub-menu whose tools are all hidden, using the settings as they are when it runs.
 */
#include "ui/urllist/PageTools.h"

#include <QMenu>
#include <QToolButton>
#include <QUrl>

#include "foundation/Settings.h"
#include "foundation/WebEscape.h"
#include "foundation/ui/DesktopOpen.h"

namespace {

// One value for each host setting read in `serviceBase`; several tools can share a service.
enum class Service
{
    Analysis,
    Google,
    HtmlValidator,
    CssValidator,
    Accessibility,
    Grayscale,
    SpellCheck,
    Speed,
};

struct Tool
{
    // The `key` of the `kSubMenus` entry the tool is listed under, compared exactly.
    const char* menu;
    // The lookup key for `address` and the object name of the tool's menu item.
    const char* key;
    const char* caption; ///< empty: made from the service's domain name
    Service service;
    // Begins with "/" and ends with the name of the parameter, so the encoded URL becomes that
    // parameter's value.
    const char* pathAndQuery;
};

// Within each sub-menu, the tools appear in this order. `address` uses the first row whose key
// matches.
const Tool kTools[] = {
    {"GOOGLE", "GOOGLE_PR", "PageRank", Service::Analysis, "/google/singlepr/?url="},
    {"GOOGLE", "GOOGLE_PRDC", "PageRank on Datacenters", Service::Analysis, "/google/pr/?url="},
    {"GOOGLE", "GOOGLE_CACHE", "Open cache", Service::Google, "/search?q=cache:"},
    {"GOOGLE", "GOOGLE_CACHEDC", "Cache date on Datacenters", Service::Analysis, "/google/cache/?url="},
    {"TUVAK", "TUVAK_LINKS", "Link-Analyzer", Service::Analysis, "/page/links/?url="},
    {"TUVAK", "TUVAK_KEYWORD", "Keyword density", Service::Analysis, "/page/keywords/?url="},
    {"TUVAK", "TUVAK_SPIDER", "Spider simulator", Service::Analysis, "/page/spider/?url="},
    {"TUVAK", "TUVAK_TITLES", "Titles and Headings", Service::Analysis, "/page/titles/?url="},
    {"TUVAK", "TUVAK_HEADER", "Server headers", Service::Analysis, "/page/headers/?full=1&url="},
    {"VALID", "VALID_HTML", "Validate HTML", Service::HtmlValidator, "/check?verbose=1&uri="},
    {"VALID",
     "VALID_CSS",
     "Validate CSS",
     Service::CssValidator,
     "/css-validator/validator?profile=css2&warning=2&uri="},
    {"VALID",
     "VALID_S508",
     "Section 508 accessability",
     Service::Accessibility,
     "/mynewtester/cynthia.exe?rptmode=-1&url1="},
    {"VALID",
     "VALID_WCAG",
     "WAI/WCAG accessability",
     Service::Accessibility,
     "/mynewtester/cynthia.exe?rptmode=2&url1="},
    {"VALID", "VALID_GREY", "", Service::Grayscale, "/files/graybit.php?url="},
    {"OTHER",
     "OTHER_SPELL",
     "Spell-check (English)",
     Service::SpellCheck,
     "/spell-checker/?Language=en-US&submit=Spell+Check&URL="},
    {"OTHER", "OTHER_SPEED", "Webpage speed analysis", Service::Speed, "/services/analyze/wso.php?url="},
};

struct SubMenu
{
    const char* key;
    const char* caption; ///< empty: made from the page-analysis site's domain name
};

// The sub-menus appear in this order; an entry with an empty caption takes the analysis service's
// domain name followed by " Tools".
const SubMenu kSubMenus[] = {
    {"GOOGLE", "Google Tools"}, {"TUVAK", ""}, {"VALID", "Validation"}, {"OTHER", "Other Tools"}};

/// The service's base address from the settings: "https://" in front when no scheme is given, no final "/".
QString serviceBase(Service service)
{
    const Settings& settings = Settings::current();
    QString base;
    switch (service) {
    case Service::Analysis:
        base = settings.PageToolsAnalysisHost;
        break;
    case Service::Google:
        base = settings.PageToolsGoogleHost;
        break;
    case Service::HtmlValidator:
        base = settings.PageToolsHtmlValidatorHost;
        break;
    case Service::CssValidator:
        base = settings.PageToolsCssValidatorHost;
        break;
    case Service::Accessibility:
        base = settings.PageToolsAccessibilityHost;
        break;
    case Service::Grayscale:
        base = settings.PageToolsGrayscaleHost;
        break;
    case Service::SpellCheck:
        base = settings.PageToolsSpellCheckHost;
        break;
    case Service::Speed:
        base = settings.PageToolsSpeedHost;
        break;
    }
    base = base.trimmed();
    if (base.isEmpty())
        return {};
    if (!base.contains(QStringLiteral("://")))
        base.prepend(QStringLiteral("https://"));
    // Every path in `kTools` starts with "/", so removing all final slashes keeps the joined
    // address from holding "//".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

/// The domain name of a service as the captions show it ("www." left out).
QString domainName(Service service)
{
    QString host = QUrl(serviceBase(service)).host();
    if (host.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        host = host.mid(4);
    return host;
}

QString toolCaption(const Tool& tool)
{
    if (tool.caption[0] != '\0')
        return QString::fromUtf8(tool.caption);
    return domainName(tool.service) + QStringLiteral(" gray-scale accessability preview");
}

bool isWebAddress(const QString& address)
{
    // Strict parsing rejects an address with characters not allowed in a URL, rather than
    // correcting them.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QString PageTools::address(const QString& key, const QString& url)
{
    for (const Tool& tool : kTools) {
        if (key != QLatin1String(tool.key))
            continue;
        const QString base = serviceBase(tool.service);
        // The first matching key decides, so a tool without a host returns empty at once.
        if (base.isEmpty())
            return {};
        const QString result = base + QLatin1String(tool.pathAndQuery) + WebEscape::urlEncode(url);
        return isWebAddress(result) ? result : QString();
    }
    return {};
}

void PageTools::buildMenu(QToolButton& button)
{
    // Whatever the button held goes first, so that building again leaves one menu.
    delete button.menu();
    button.setText(QStringLiteral("Page Tools   "));
    button.setPopupMode(QToolButton::InstantPopup);
    auto* main = new QMenu(&button);
    main->setObjectName(QStringLiteral("MAIN"));
    // The menu and its action carry the same object name, so a search by name finds either.
    main->menuAction()->setObjectName(QStringLiteral("MAIN"));
    for (const SubMenu& sub : kSubMenus) {
        const QString caption = sub.caption[0] != '\0'
                                    ? QString::fromUtf8(sub.caption)
                                    : domainName(Service::Analysis) + QStringLiteral(" Tools");
        QMenu* menu = main->addMenu(caption);
        menu->setObjectName(QLatin1String(sub.key));
        menu->menuAction()->setObjectName(QLatin1String(sub.key));
        bool anyShown = false;
        for (const Tool& tool : kTools) {
            if (qstrcmp(tool.menu, sub.key) != 0)
                continue;
            QAction* action = menu->addAction(toolCaption(tool));
            action->setObjectName(QLatin1String(tool.key));
            // The host is read on each build, so a changed setting shows or hides tools only after
            // the menu is built again.
            const bool shown = !serviceBase(tool.service).isEmpty();
            action->setVisible(shown);
            anyShown = anyShown || shown;
        }
        menu->menuAction()->setVisible(anyShown);
    }
    button.setMenu(main);
}

bool PageTools::open(const QString& key, const QString& url)
{
    // An empty URL opens nothing, whatever the key is.
    if (url.isEmpty())
        return false;
    const QString target = address(key, url);
    if (target.isEmpty())
        return false;
    // The result is what the desktop opener returns for the address.
    return DesktopOpen::openOrTell(target);
}
