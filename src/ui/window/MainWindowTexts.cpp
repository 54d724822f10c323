/*
 * Maps the main window's widgets, tab titles, grid columns and menu and toolbar items to numbered
 * texts of the translation table, and hands that work to the translation code as one procedure
 * keyed by the window's object name. The three container names below say where an action key is
 * looked up, so one key can carry different texts in different places. `procedures()` notes both
 * tables and returns the pairing; when a text table is loaded, `translateMainWindow` applies the
 * big table first and then the show-all tooltip, whose text also needs a count from the settings.
 */
#include "ui/window/MainWindowTexts.h"

#include <QWidget>

#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "ui/window/MainWindow.h"

namespace MainWindowTexts {

namespace {

using namespace FormTranslation;

/// The menu bar holds the File and Help menus; the toolbar the crawler and project items.
constexpr const char* kMenus = "suiToolbar";
// Name under which the toolbar's keyed items (`CRAWL`, `PROJECT_ADD`, `IMPORT_*`, `GEN_*`,
// `STAT_*` and so on) are looked up by `action()`.
constexpr const char* kToolbar = "suiToolbarItems";
// The URL action menu is its own lookup scope, so its `CRAWL_MAIN` takes text 802 while the
// toolbar's `CRAWL_MAIN` takes 586. The shared select, unselect and swap texts (805 to 807) are
// likewise reused under four different parent keys.
constexpr const char* kUrlMenu = "suiURLs";

/// The tooltip of chkShowAll: text 508 with the number of rows shown.
constexpr int kShowAllToolTip = 508;

// Items without a number keep their English caption in every language: PROJ_EXPORT_FIL,
// PROJ_IMPORT_ALL, PROJ_IMPORT_EDIT, GEN_YAHOO, GEN_ROBOTS, GEN_COOP1, the priority values, and DB_01
// to DB_09, which show the recent database files.
constexpr Assignment kMainWindow[] = {
    // Outside the tabs.
    text("Label1(1)", 510),
    text("cmdProjectDb(0)", 248),
    text("cmdProjectDb(1)", 249),
    text("Label8(0)", 644),
    tabTitle("SSTab1", 0, 511),
    tabTitle("SSTab1", 1, 512),
    tabTitle("SSTab1", 2, 513),
    tabTitle("SSTab1", 3, 514),
    tabTitle("SSTab1", 4, 515),
    // Project.
    text("Label1(2)", 516),
    text("Label1(3)", 517),
    text("cmdMainAddUrl", 518),
    text("cmdProjUpdate", 519),
    // Settings.
    tabTitle("SSTab3", 0, 520),
    tabTitle("SSTab3", 1, 521),
    tabTitle("SSTab3", 2, 522),
    text("chkUrlCase", 524),
    text("chkRemoveSlash", 523),
    text("chkRHC", 525),
    text("Label1(0)", 526),
    text("Label1(9)", 595),
    text("cmdExtentionDefault", 527),
    text("cmdExtentionCheckDefault", 527),
    text("Label1(7)", 528),
    text("Label1(10)", 596),
    text("Label1(8)", 529),
    text("chkSiteDate", 530),
    text("chkSitePrio", 531),
    text("chkSiteFreq", 532),
    text("Label1(12)", 607),
    text("cmdCrawlPrioritySet", 608),
    text("Label1(13)", 653),
    text("Label1(14)", 654),
    text("Label1(15)", 668),
    // FTP; the wizard's FTP page shares these numbers.
    text("chkFtpOn", 401),
    text("fraFTP", 402),
    text("chkFtpXml", 403),
    text("chkFtpGz", 404),
    text("Label1(4)", 405),
    text("Label2(4)", 815),
    text("Label2(5)", 816),
    text("Label2(3)", 406),
    text("Label3(7)", 407),
    text("Label1(5)", 408),
    text("cmdTestFTP", 409),
    text("Frame1", 410),
    text("optFtpNoProxy", 411),
    text("optFtpUserProxy", 412),
    text("optFtpLoginProxy", 413),
    text("optFtpOpenProxy", 414),
    text("optFtpSiteProxy", 415),
    text("Label4", 416),
    text("Label5", 417),
    text("Label6", 418),
    text("Label7", 419),
    text("cmdFtpValid", 659),
    text("cmdFtpValidY", 664),
    // Automation.
    text("chkAutomate", 600),
    text("Label1(11)", 605),
    text("chkAutoYahoo", 667),
    // Filters.
    text("cmdRefilter", 731),
    tabTitle("SSTab2", 0, 533),
    tabTitle("SSTab2", 1, 534),
    tabTitle("SSTab2", 2, 535),
    text("Label2(0)", 536),
    text("cmdBanUrls(0)", 44),
    text("cmdBanUrls(1)", 45),
    text("cmdBanImport", 539),
    text("Label2(2)", 537),
    text("cmdParamDrop(0)", 44),
    text("cmdParamDrop(1)", 45),
    text("Label2(1)", 538),
    text("cmdParamRemove(0)", 44),
    text("cmdParamRemove(1)", 45),
    // URL list.
    headerColumn("tdgUrls", 0, 540),
    headerColumn("tdgUrls", 1, 541),
    headerColumn("tdgUrls", 2, 542),
    headerColumn("tdgUrls", 3, 543),
    headerColumn("tdgUrls", 4, 544),
    headerColumn("tdgUrls", 5, 545),
    text("Label3(4)", 546),
    text("Label3(5)", 547),
    text("Label3(0)", 548),
    text("Label3(1)", 549),
    text("Label3(2)", 550),
    text("Label3(6)", 551),
    text("Label3(3)", 552),
    text("Label3(8)", 553),
    text("cmdSearchUrl(0)", 556),
    text("cmdSearchUrl(1)", 557),
    text("cmdSearchUrl(2)", 558),
    text("cmdSearchUrl(3)", 559),
    text("cmdUrlsRefresh", 555),
    text("cmdUrlQuery", 560),
    text("cmdUrlRecrawl", 561),
    text("cmdUrlConfirm", 662),
    text("Label3(9)", 554),
    text("cmdUrl(0)", 44),
    text("cmdUrl(1)", 45),
    text("cmdUrl(2)", 562),
    text("chkShowAll", 509),
    // Statistics.
    text("Label1(6)", 636),
    text("cmdStatMake", 637),
    text("cmdStatView", 638),
    // Menus.
    action(kMenus, "FILE", 563),
    action(kMenus, "FILE_OPTIONS", 564),
    action(kMenus, "PROJ_EXPORT_ALL", 669),
    action(kMenus, "PROJ_EXPORT_SET", 670),
    action(kMenus, "OPEN_PFOLD", 672),
    action(kMenus, "OPEN_SFOLD", 671),
    action(kMenus, "OPEN_SMWEB", 673),
    action(kMenus, "PROJ_COPY", 567),
    action(kMenus, "DB_SUBMENU", 655),
    action(kMenus, "DB_NEW", 656),
    action(kMenus, "DB_PICK", 657),
    action(kMenus, "FILE_COMPRESS", 568),
    action(kMenus, "FILE_EXIT", 569),
    action(kMenus, "HELP", 570),
    action(kMenus, "HELP_WEB", 571),
    action(kMenus, "HELP_UPDATES", 572),
    action(kMenus, "HELP_ABOUT", 573),
    // Toolbar.
    action(kToolbar, "CRAWL", 574),
    action(kToolbar, "CRAWL_START", 575),
    action(kToolbar, "CRAWL_PAUSE", 576),
    action(kToolbar, "CRAWL_SHOW", 577),
    action(kToolbar, "PROJECT_C", 578),
    action(kToolbar, "PROJECT_ADD", 579),
    action(kToolbar, "IMPORT_MAIN", 580),
    action(kToolbar, "IMPORT_LOG", 581),
    action(kToolbar, "IMPORT_GOOGLE", 582),
    action(kToolbar, "IMPORT_SITEMAP", 583),
    action(kToolbar, "IMPORT_ROBOTS", 584),
    action(kToolbar, "IMPORT_DIR", 585),
    action(kToolbar, "CRAWL_MAIN", 586),
    action(kToolbar, "CRAWL_PROJECT", 587),
    action(kToolbar, "GENERATE_MAIN", 588),
    action(kToolbar, "GEN_SITEMAP", 589),
    action(kToolbar, "GEN_EXPORT", 590),
    action(kToolbar, "STAT_MAIN", 591),
    action(kToolbar, "STAT_GEN", 592),
    action(kToolbar, "STAT_ABORTED", 593),
    action(kToolbar, "STAT_ROBOTS", 594),
    action(kToolbar, "STAT_SPEED", 650),
    action(kToolbar, "STAT_DUP", 651),
    // URL action menu; its CRAWL_MAIN is another item than the toolbar's.
    action(kUrlMenu, "MANUAL_MAIN", 800),
    action(kUrlMenu, "MANUAL_SELE", 805),
    action(kUrlMenu, "MANUAL_UNSE", 806),
    action(kUrlMenu, "MANUAL_SWAP", 807),
    action(kUrlMenu, "INCLUDE_MAIN", 801),
    action(kUrlMenu, "INCLUDE_SELE", 805),
    action(kUrlMenu, "INCLUDE_UNSE", 806),
    action(kUrlMenu, "INCLUDE_SWAP", 807),
    action(kUrlMenu, "CRAWL_MAIN", 802),
    action(kUrlMenu, "CRAWL_SELE", 805),
    action(kUrlMenu, "CRAWL_UNSE", 806),
    action(kUrlMenu, "CRAWL_SWAP", 807),
    action(kUrlMenu, "PRIORITY_MAIN", 803),
    action(kUrlMenu, "PRIORITY_SET", 808),
    action(kUrlMenu, "FREQUENCY_MAIN", 804),
    action(kUrlMenu, "FREQUENCY_V0", 809),
    action(kUrlMenu, "FREQUENCY_V1", 810),
    action(kUrlMenu, "FREQUENCY_V7", 811),
    action(kUrlMenu, "FREQUENCY_V30", 812),
    action(kUrlMenu, "FREQUENCY_V365", 813),
    action(kUrlMenu, "FREQUENCY_V999", 814),
    action(kUrlMenu, "FREQUENCY_SET", 808),
};

// Kept out of `kMainWindow` so the tooltip is applied only after the main table. The line right
// after `apply` then replaces it with the parameterised form of the same text 508.
constexpr Assignment kShowAllTip[] = {toolTip("chkShowAll", kShowAllToolTip)};

// The window is found by its object name and passed in by the translation code; every assignment
// resolves its target by child object names inside it.
void translateMainWindow(QWidget& window)
{
    // Sets every caption, tab title, column header and menu or toolbar text listed above. Items
    // missing from the table, such as `DB_01` to `DB_09`, keep the text they already have.
    apply(window, kMainWindow);
    // The count of the moment of loading; the tooltip keeps it for the whole run.
    apply(window, kShowAllTip);
    // `findChild` searches all descendants by default, so the checkbox is found even deep inside
    // the URL list tab. If no child has that name, the plain tooltip from `kShowAllTip` stays.
    if (auto* showAll = window.findChild<QWidget*>(QStringLiteral("chkShowAll"))) {
        // Text 508 is fetched again and its parameter is filled with the settings' `UrlShowCount`.
        // For example, a count of 500 ends up inside the tooltip text. The value is read at this
        // moment; a later change of the setting appears only when this procedure runs again.
        showAll->setToolTip(
            Strings::replaceParams(Translator::text(kShowAllToolTip), Settings::current().UrlShowCount));
    }
}

} // namespace

// Returns exactly one procedure, for the main window; other windows register their own procedures
// elsewhere.
QList<WindowProcedure> procedures()
{
    // Both tables are noted before the pairing is returned, including the one-entry tooltip table.
    noteTable(kMainWindow);
    noteTable(kShowAllTip);
    // The key is `MainWindow::kObjectName`, the same name the window's header says its text table
    // is found by. Renaming that constant changes which window receives these texts.
    return {{QLatin1String(MainWindow::kObjectName), translateMainWindow}};
}

} // namespace MainWindowTexts
