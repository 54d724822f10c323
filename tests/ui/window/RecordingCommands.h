/*
 * Records each MainCommands call as one line of text in a list the caller owns, so a test can
 * compare that list with the calls it expects. Ids and enum values are written as numbers, and
 * sitemap flags as a row of digits. copyProject and importProject return fixed ids that a test can
 * check. importServerLog also runs duringWork, when it is set, after its line is recorded.
 */
#pragma once
#include <functional>

#include <QStringList>

#include "ui/window/MainCommands.h"

/// Records the work of every command, as one text per call, into a list it shares.
class RecordingCommands final : public MainCommands
{
public:
    // Holds the list by reference, so the list must outlive this object.
    explicit RecordingCommands(QStringList& log)
        : calls(log)
    {
    }

    void crawlRun() override { calls << QStringLiteral("crawl run"); }

    void crawlPause() override { calls << QStringLiteral("crawl pause"); }

    void showCrawlWatch() override { calls << QStringLiteral("watch"); }

    void crawlProject(qint32 id) override { calls << QStringLiteral("crawl project %1").arg(id); }

    void addProjectViaWizard() override { calls << QStringLiteral("wizard"); }

    void importFolder(qint32 id) override { calls << QStringLiteral("import folder %1").arg(id); }

    void importServerLog(qint32 id) override
    {
        calls << QStringLiteral("import log %1").arg(id);
        // duringWork runs after the "import log" line has been added, so anything it records
        // appears after that line.
        if (duringWork)
            duringWork();
    }

    void importSiteSearch(qint32 id) override { calls << QStringLiteral("import search %1").arg(id); }

    void importSitemap(qint32 id) override { calls << QStringLiteral("import sitemap %1").arg(id); }

    void importRobotsTxt(qint32 id) override { calls << QStringLiteral("import robots %1").arg(id); }

    void reloadBanList() override { calls << QStringLiteral("ban list"); }

    void showGenerateDialog() override { calls << QStringLiteral("generate dialog"); }

    void generateSitemap(qint32 id, const SitemapGenerateFlags& f) override
    {
        // The id, a blank and the flag digits; for example id 3 with only silent and upload set
        // gives "sitemap 3 100010".
        calls << QStringLiteral("sitemap %1 ").arg(id) + flags(f);
    }

    void generateUrlList(qint32 id, const SitemapGenerateFlags& f) override
    {
        calls << QStringLiteral("url list %1 ").arg(id) + flags(f);
    }

    void exportTemplate(qint32 id) override { calls << QStringLiteral("template %1").arg(id); }

    void exportRobotsTxt(qint32 id) override { calls << QStringLiteral("robots %1").arg(id); }

    void exportCoop(qint32 id) override { calls << QStringLiteral("coop %1").arg(id); }

    void showStatistics(StatisticsTab::StatType type, bool make) override
    {
        // The first arg fills %1 with the type number and the second fills %2; type 2 with make
        // set gives "statistics 2 make", and without make it gives "statistics 2".
        calls << QStringLiteral("statistics %1%2")
                     .arg(int(type))
                     .arg(make ? QStringLiteral(" make") : QString());
    }

    void showOptions() override { calls << QStringLiteral("options"); }

    void openWebsite() override { calls << QStringLiteral("website"); }

    void checkForUpdates() override { calls << QStringLiteral("updates"); }

    void showAbout() override { calls << QStringLiteral("about"); }

    void exitProgram() override { calls << QStringLiteral("exit"); }

    void exportProject(qint32 id, ExportScope scope) override
    {
        calls << QStringLiteral("export %1 scope %2").arg(id).arg(int(scope));
    }

    qint32 copyProject(qint32 id) override
    {
        calls << QStringLiteral("copy %1").arg(id);
        // A fixed id that a test can expect for the copied project.
        return 12;
    }

    qint32 importProject(qint32 id, ExchangeImportMode mode) override
    {
        calls << QStringLiteral("import project %1 mode %2").arg(id).arg(int(mode));
        // A new project gets the fixed id 13, and every other mode returns the id it was given.
        return mode == ImportNew ? 13 : id;
    }

    void openProjectPlace(qint32 id, ProjectPlace place) override
    {
        calls << QStringLiteral("open %1 %2").arg(id).arg(int(place));
    }

    void newDatabase() override { calls << QStringLiteral("new database"); }

    void openDatabase(int index) override { calls << QStringLiteral("open database %1").arg(index); }

    void compactDatabase() override { calls << QStringLiteral("compact"); }

    void setBusyPointer(bool busy) override
    {
        calls << (busy ? QStringLiteral("busy") : QStringLiteral("normal"));
    }

    static QString flags(const SitemapGenerateFlags& f)
    {
        QString text;
        // One digit per flag, always in this order: silent, log, useOptions, openFolder, upload,
        // ping.
        for (bool flag : {f.silent, f.log, f.useOptions, f.openFolder, f.upload, f.ping})
            text += flag ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    }

    QStringList& calls;
    // Left empty unless a test sets it; importServerLog only calls it when it is set.
    std::function<void()> duringWork;
};
