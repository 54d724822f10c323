// The unattended run of the real program against real local servers: a web site served by Python's
// http.server, the FTP server that puts files into the site's folder, and the program started with
// "/AUTO" in a program folder of its own.
#include <optional>

#include <zlib.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/KeyedList.h"
#include "foundation/Log.h"
#include "foundation/SecretBox.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/StoreTestDb.h"
#include "support/DbPeer.h"
#include "support/FtpTestServer.h"
#include "support/ProcessStateReset.h"
#include "support/ReadOnlyMount.h"
#include "support/StaticSiteServer.h"
#include "support/TestHome.h"

namespace {

// Given to the FTP server and, protected by SecretBox, to Beta's FTP settings; the first test
// checks that no log holds it in plain text.
const QString kPassword = QStringLiteral("e2e-Pa55word!");
// How long runUnattended waits for the program to end before killing it.
constexpr int kRunDeadlineMs = 150000;

// A file that cannot be opened reads as empty, so a missing file compares equal to an empty one.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first. ASSERT inside this void helper only returns from the helper; the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

/// The bytes a gzip file holds; empty when it is no whole gzip stream.
QByteArray gunzip(const QByteArray& packed)
{
    // A window of 16 + MAX_WBITS tells zlib to expect a gzip header and trailer instead of a raw
    // zlib stream.
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    QByteArray out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    int status = Z_OK;
    // Each pass inflates into the buffer and appends what it produced. Truncated input ends the
    // loop with Z_BUF_ERROR instead of Z_STREAM_END, and the function then returns empty.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof(buffer) - stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

/// A port on 127.0.0.1 on which nothing listens.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port; once closed, nothing is listening on
    // it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

/// A file as it stands: its bytes and the time it was last written.
struct FileState
{
    QByteArray bytes;
    QDateTime written;

    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path)
{
    return {readBytes(path), QFileInfo(path).lastModified()};
}

/// The first log line's text of each line, without its time stamp.
QStringList logTexts(const QString& path)
{
    // Splits on CRLF and drops the first 20 characters of each line, the time stamp in front of
    // each logged text.
    QStringList lines = QString::fromUtf8(readBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line.remove(0, 20);
    return lines;
}

class AutoRunEndToEndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The start page links two real pages, a missing page that answers 404, and a page on
        // another host.
        writeFile(m_web.filePath(QStringLiteral("index.html")),
                  "<html><head><title>Home</title></head><body>"
                  "<a href=\"a.html\">A</a> <a href=\"b/c.html\">C</a> <a href=\"missing.html\">gone</a> "
                  "<a href=\"http://outside.example/x.html\">outside</a></body></html>");
        writeFile(m_web.filePath(QStringLiteral("a.html")),
                  "<html><head><title>A</title></head><body>a</body></html>");
        writeFile(m_web.filePath(QStringLiteral("b/c.html")),
                  "<html><head><title>C</title></head><body>c</body></html>");
        // The ping endpoint answers 200: http.server ignores the query.
        writeFile(m_web.filePath(QStringLiteral("ping")), "ok");
        // Every request the site answers is logged here; the first test reads it to see the upload
        // checks and the ping.
        m_site.setRequestLog(m_home.file(QStringLiteral("requests.log")));
        ASSERT_TRUE(m_site.start(m_web.path())) << qPrintable(m_site.error());
        FtpTestServer::Options options;
        // The FTP server's home is the site's folder, so uploaded files can also be fetched from
        // the web server.
        options.home = m_web.path();
        options.password = kPassword;
        options.lifetimeSeconds = 240;
        ASSERT_TRUE(m_ftp.start(options)) << qPrintable(m_ftp.error());
    }

    // The connections a test opened to check the run close with their cached statements.
    void TearDown() override
    {
        // Resets process state before closing the connections, so the checks' cached statements
        // close with them.
        ProcessStateReset::resetAll();
        Connections::close();
    }

    void writeSettings()
    {
        Settings::read();
        Settings& s = Settings::current();
        // Two crawlers and a short wait keep the crawl quick. CrawlerOnStart is off, and pings go
        // to the site's "ping" file.
        s.NumberCrawlers = 2;
        s.AverageWait = 0.2;
        s.CrawlerWatchRefresh = 2;
        s.CrawlerOnStart = false;
        s.SitemapPingUrl = m_site.url(QStringLiteral("/ping?sitemap="));
        // The update check asks a closed port and finds nothing.
        s.ProductAddress = QStringLiteral("https://127.0.0.1:%1/").arg(closedPort());
        // The settings must be saved, because the program reads them from its own folder at start.
        ASSERT_TRUE(Settings::save());
    }

    void makeDatabase()
    {
        // The main database and its queue database beside it, made fresh before the test opens
        // them.
        StoreTestDb::make(Connections::dbFile(true));
        StoreTestDb::make(Connections::queueFileFor(Connections::dbFile(true)));
        Connections::open();
        ASSERT_TRUE(Connections::main().isOpen());
    }

    qint32 addProject(const QString& name, const QVariantList& values, const QString& assignments)
    {
        const qint32 id = ProjectRows::newProject();
        EXPECT_GT(id, 0);
        // Bound in the order of the placeholders: name, main URL, the caller's values for its
        // assignments, then the id for WHERE. Exactly one row must change.
        QVariantList bound = {name, m_site.url(QStringLiteral("/"))};
        bound << values << id;
        EXPECT_EQ(Connections::execute(QStringLiteral("UPDATE Projects SET ProjectName = ?, MainUrl = ?, ")
                                           + assignments + QStringLiteral(" WHERE ProjectId = ?"),
                                       bound),
                  1);
        return id;
    }

    QString ftpSettings() const
    {
        // The FTP settings as one KeyedList text for the FtpSettings column; the password goes in
        // protected by SecretBox.
        KeyedList list;
        list.add(QStringLiteral("FtpOn"), QStringLiteral("1"));
        list.add(QStringLiteral("FtpXML"), QStringLiteral("1"));
        list.add(QStringLiteral("FtpGZ"), QStringLiteral("1"));
        list.add(QStringLiteral("FtpActive"), QStringLiteral("0"));
        list.add(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
        list.add(QStringLiteral("Port"), QString::number(m_ftp.port()));
        list.add(QStringLiteral("Type"), QStringLiteral("0"));
        list.add(QStringLiteral("Username"), QStringLiteral("user"));
        list.add(QStringLiteral("Password"), SecretBox::protect(kPassword));
        list.add(QStringLiteral("Directory"), QString());
        return list.serialText();
    }

    /// Runs the program with "/AUTO" in its program folder (the test's own when none is given); its exit
    /// status, or -1 when it had to be killed.
    int runUnattended(const QString& home = {})
    {
        // The test's own connections are closed while the program runs. Checks afterwards reopen
        // them with Connections::open().
        Connections::close();
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QUARRIMONDEL_HOME selects the program folder for the child process. The offscreen
        // platform lets it run without a display.
        environment.insert(QStringLiteral("QUARRIMONDEL_HOME"), home.isEmpty() ? m_home.path() : home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quarrimondel"),
                      {QStringLiteral("/AUTO")});
        // -2 when the program could not be started at all.
        if (!program.waitForStarted(10000))
            return -2;
        if (!program.waitForFinished(kRunDeadlineMs)) {
            // A box waiting for an answer shows up here.
            program.kill();
            program.waitForFinished(5000);
            return -1;
        }
        // A crash counts as -1, like a run that had to be killed.
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    /// The first run log in the program folder (the test's own when none is given); empty when none.
    QString runLog(const QString& home = {}) const
    {
        const QDir folder(home.isEmpty() ? m_home.path() : home);
        // Only the first name matching Automate_*.LOG is used, so a test that runs twice in one
        // folder must remove the earlier log first.
        const QStringList logs = folder.entryList({QStringLiteral("Automate_*.LOG")}, QDir::Files);
        return logs.isEmpty() ? QString() : folder.filePath(logs.first());
    }

    ProcessStateReset m_state;
    TestHome m_home;
    QTemporaryDir m_web;
    StaticSiteServer m_site;
    FtpTestServer m_ftp;
};

TEST_F(AutoRunEndToEndTest, MarkedProjectsAreCrawledPublishedAndLoggedThenTheProgramEnds)
{
    writeSettings();
    makeDatabase();
    // Alpha's command: quotes group words, "&" is a plain character; Beta's program does not exist.
    const QString done = m_home.file(QStringLiteral("alpha done"));
    const QString ampersand = m_home.file(QStringLiteral("a&b"));
    const QString alphaCommand = QStringLiteral("/usr/bin/touch \"%1\" %2").arg(done, ampersand);
    // Alpha and Beta are marked with SimpleAutomation -1; Alpha also has SimpleAutomationY 1.
    // Gamma has 0, so the run must skip it.
    const qint32 alpha =
        addProject(QStringLiteral("Alpha"),
                   {-1, 1, alphaCommand},
                   QStringLiteral("SimpleAutomation = ?, SimpleAutomationY = ?, AutoEndCommand = ?"));
    const qint32 beta =
        addProject(QStringLiteral("Beta"),
                   {-1, ftpSettings(), QStringLiteral("/no/such/program --now")},
                   QStringLiteral("SimpleAutomation = ?, FtpSettings = ?, AutoEndCommand = ?"));
    const qint32 gamma = addProject(QStringLiteral("Gamma"), {0}, QStringLiteral("SimpleAutomation = ?"));
    // A row typed in by hand for Gamma; its URL columns are compared after the run.
    ASSERT_EQ(Connections::execute(
                  QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, Include, Crawl) "
                                 "VALUES (?, ?, ?, -1, -1)"),
                  {gamma, QStringLiteral("gamma.html"), m_site.url(QStringLiteral("/gamma.html"))}),
              1);
    // Gamma's URL rows before the run, read straight from the file, to compare afterwards.
    const QString gammaUrls = StoreTestDb::rows(
        Connections::dbFile(true),
        QStringLiteral("SELECT UrlId, URL, FullURL, Include, Crawl, Title, DateLastChange FROM URLs "
                       "WHERE ProjectId = %1")
            .arg(gamma));
    ProjectRecord gammaProject;
    ASSERT_TRUE(gammaProject.load(gamma));
    const QString gammaFolder = gammaProject.projectPath(true);

    // Exit code 0 even though Beta's end command cannot start: that failure only shows in the
    // logs.
    ASSERT_EQ(runUnattended(), 0);

    // The run log: Alpha's block, then Beta's; each project log holds its own project only.
    const QStringList run = logTexts(runLog());
    // Each project's block in the run log starts with the project's name on a line of its own.
    const qsizetype alphaAt = run.indexOf(QStringLiteral("Alpha"));
    const qsizetype betaAt = run.indexOf(QStringLiteral("Beta"));
    ASSERT_GE(alphaAt, 0);
    EXPECT_GT(betaAt, alphaAt);
    EXPECT_FALSE(run.contains(QStringLiteral("Gamma")));
    EXPECT_TRUE(run.contains(QStringLiteral("Executing: ") + alphaCommand));
    ProjectRecord alphaProject;
    ProjectRecord betaProject;
    Connections::open();
    ASSERT_TRUE(alphaProject.load(alpha));
    ASSERT_TRUE(betaProject.load(beta));
    const QStringList alphaLog = logTexts(alphaProject.generalFileName(QStringLiteral("autolog.txt"), true));
    const QStringList betaLog = logTexts(betaProject.generalFileName(QStringLiteral("autolog.txt"), true));
    ASSERT_FALSE(alphaLog.isEmpty());
    ASSERT_FALSE(betaLog.isEmpty());
    EXPECT_EQ(alphaLog.first(), QStringLiteral("Alpha"));
    EXPECT_FALSE(alphaLog.contains(QStringLiteral("Beta")));
    EXPECT_EQ(betaLog.first(), QStringLiteral("Beta"));
    EXPECT_FALSE(betaLog.contains(QStringLiteral("Alpha")));
    EXPECT_TRUE(alphaLog.contains(QStringLiteral("Result: OK")));
    EXPECT_TRUE(betaLog.contains(QStringLiteral("Executing: /no/such/program --now")));
    // The error number and message of the failed start of /no/such/program are logged with the
    // result.
    EXPECT_TRUE(betaLog.contains(QStringLiteral("Result: Error 2 - No such file or directory")));
    // The end command may finish after the program exits, so the test waits up to 10 s for both
    // files.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(done) && QFileInfo::exists(ampersand); }, 10000));

    // Beta's sitemap went up whole, and lists the site's pages, not the broken or outside link.
    const QString sitemap = betaProject.sitemapFile();
    const QByteArray local = readBytes(sitemap);
    ASSERT_FALSE(local.isEmpty());
    // The FTP directory is empty, so the sitemap lands in the FTP home, which is the site's
    // folder, under its own file name.
    const QString uploaded = m_web.filePath(QFileInfo(sitemap).fileName());
    EXPECT_EQ(readBytes(uploaded), local);
    EXPECT_EQ(readBytes(uploaded + QStringLiteral(".gz")), readBytes(sitemap + QStringLiteral(".gz")));
    // The uploaded .gz is a whole gzip stream that holds exactly the local sitemap.
    EXPECT_EQ(gunzip(readBytes(uploaded + QStringLiteral(".gz"))), local);
    for (const char* page : {"/a.html", "/b/c.html"})
        EXPECT_TRUE(local.contains(m_site.url(QLatin1String(page)).toUtf8())) << page;
    EXPECT_FALSE(local.contains("missing.html"));
    EXPECT_FALSE(local.contains("outside.example"));

    // The site saw the checks of the uploaded files and the ping.
    const QString requests = QString::fromUtf8(readBytes(m_home.file(QStringLiteral("requests.log"))));
    // The program fetched the uploaded .gz back over HTTP and called the ping URL.
    EXPECT_TRUE(
        requests.contains(QStringLiteral("/") + QFileInfo(sitemap).fileName() + QStringLiteral(".gz HTTP")));
    EXPECT_TRUE(requests.contains(QStringLiteral("/ping?sitemap=")));

    // No log holds the password, and nothing was asked and answered by default.
    QDirIterator files(m_home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral(".LOG"), Qt::CaseInsensitive)
            || path.endsWith(QStringLiteral(".txt"))) {
            EXPECT_FALSE(readBytes(path).contains(kPassword.toUtf8())) << qPrintable(path);
        }
    }
    EXPECT_FALSE(readBytes(Log::filePath()).contains(": Prompt"));

    // Gamma is untouched (the start-up only gives its typed row the hash of its key).
    EXPECT_EQ(
        StoreTestDb::rows(
            Connections::dbFile(true),
            QStringLiteral("SELECT UrlId, URL, FullURL, Include, Crawl, Title, DateLastChange FROM URLs "
                           "WHERE ProjectId = %1")
                .arg(gamma)),
        gammaUrls);
    // Gamma's project folder was never made.
    EXPECT_FALSE(QFileInfo::exists(gammaFolder));
}

TEST_F(AutoRunEndToEndTest, PathsThroughALinkMadeLaterOrIntoAnotherProjectsFolderWriteNothingThere)
{
    writeSettings();
    makeDatabase();
    // The database and the settings file lie in the data folder, the parent of the projects folder.
    const QString database = Connections::dbFile(true);
    // The database and settings file share the folder above the projects folder. That is why
    // "lnk/.." can reach them once lnk links to the projects folder.
    ASSERT_EQ(QFileInfo(database).absolutePath(), QFileInfo(AppPaths::projectsDir()).absolutePath());
    ASSERT_EQ(QFileInfo(Settings::filePath()).absolutePath(), QFileInfo(database).absolutePath());
    // Linked's sitemap and URL list paths point through lnk at the database and the settings file;
    // Intruder's paths point into Other's folder.
    const QString through = QStringLiteral("lnk/../");
    const qint32 linked =
        addProject(QStringLiteral("Linked"),
                   {-1,
                    1,
                    through + QFileInfo(database).fileName(),
                    through + QFileInfo(Settings::filePath()).fileName()},
                   QStringLiteral("SimpleAutomation = ?, SimpleAutomationY = ?, SitemapFile = ?, "
                                  "UrllistFile = ?"));
    const qint32 other = addProject(QStringLiteral("Other"), {0}, QStringLiteral("SimpleAutomation = ?"));
    const qint32 intruder = addProject(
        QStringLiteral("Intruder"),
        {-1, 1, QStringLiteral("../Other/sitemap.xml"), QStringLiteral("../Other/urllist.txt")},
        QStringLiteral("SimpleAutomation = ?, SimpleAutomationY = ?, SitemapFile = ?, UrllistFile = ?"));
    ProjectRecord linkedProject;
    ProjectRecord otherProject;
    ASSERT_TRUE(linkedProject.load(linked));
    ASSERT_TRUE(otherProject.load(other));
    // Made after the paths were stored: "lnk/.." is the data folder now.
    ASSERT_TRUE(QFile::link(AppPaths::projectsDir(), linkedProject.projectPath() + QStringLiteral("/lnk")));
    const QString otherSitemap = otherProject.projectPath() + QStringLiteral("/sitemap.xml");
    writeFile(otherSitemap, "Other's sitemap");
    writeFile(otherSitemap + QStringLiteral(".gz"), "Other's gzip copy");

    ASSERT_EQ(runUnattended(), 0);

    // The database still begins with the SQLite header and holds all three projects, so no sitemap
    // was written over it.
    EXPECT_TRUE(readBytes(database).startsWith(QByteArrayLiteral("SQLite format 3\0")));
    EXPECT_EQ(StoreTestDb::scalar(database, QStringLiteral("SELECT COUNT(*) FROM Projects")).toInt(), 3);
    const QByteArray settings = readBytes(Settings::filePath());
    // The settings file still starts with "[" and holds no crawled URL, so no URL list was written
    // over it.
    EXPECT_TRUE(settings.startsWith('[')) << settings.left(200).constData();
    EXPECT_FALSE(settings.contains(m_site.url(QStringLiteral("/a.html")).toUtf8()));
    // Other's sitemap and gzip copy keep their bytes, and no URL list was made in Other's folder.
    EXPECT_EQ(readBytes(otherSitemap), "Other's sitemap");
    EXPECT_EQ(readBytes(otherSitemap + QStringLiteral(".gz")), "Other's gzip copy");
    EXPECT_FALSE(QFileInfo::exists(otherProject.projectPath(true) + QStringLiteral("/urllist.txt")));
    // The run log names the project whose folder each refused file lies in.
    Connections::open();
    ProjectRecord intruderProject;
    ASSERT_TRUE(intruderProject.load(intruder));
    const QStringList run = logTexts(runLog());
    // Each of Intruder's refused files must appear in the run log as the translated refusal, with
    // the file and the owning project "Other" filled in.
    for (const QString& file : {intruderProject.sitemapFile(), intruderProject.urllistFile()}) {
        QString refusal = Translator::text(6376);
        refusal.replace(QStringLiteral("%1%"), file).replace(QStringLiteral("%2%"), QStringLiteral("Other"));
        EXPECT_TRUE(run.contains(refusal)) << qPrintable(refusal);
    }
}

TEST_F(AutoRunEndToEndTest, WithoutAMarkedProjectTheProgramEndsAtOnceWithoutARunLog)
{
    writeSettings();
    makeDatabase();
    // Only an unmarked project: the program exits 0 and writes no run log.
    addProject(QStringLiteral("Gamma"), {0}, QStringLiteral("SimpleAutomation = ?"));
    ASSERT_EQ(runUnattended(), 0);
    EXPECT_TRUE(runLog().isEmpty());
}

TEST_F(AutoRunEndToEndTest, AnEmptyDatabaseGetsNoProject)
{
    writeSettings();
    makeDatabase();
    // The run created no project in an empty database and wrote no run log.
    ASSERT_EQ(runUnattended(), 0);
    EXPECT_EQ(StoreTestDb::scalar(Connections::dbFile(true), QStringLiteral("SELECT COUNT(*) FROM Projects"))
                  .toInt(),
              0);
    EXPECT_TRUE(runLog().isEmpty());
}

TEST_F(AutoRunEndToEndTest, BesideARunningInstanceTheRunDoesNothingUntilThatInstanceIsGone)
{
    writeSettings();
    makeDatabase();
    // Stamped with this version, as the other instance left it: nothing to upgrade.
    ASSERT_EQ(Connections::execute(QStringLiteral("DELETE FROM DbInfo")), 0);
    ASSERT_EQ(Connections::execute(QStringLiteral("INSERT INTO DbInfo (Version) VALUES (?)"),
                                   {qint64(AppInfo::versionNumber())}),
              1);
    const qint32 alpha = addProject(QStringLiteral("Alpha"), {-1}, QStringLiteral("SimpleAutomation = ?"));
    // The other instance's crawl of Alpha: an entry in a worker's hands, one waiting, one done.
    for (const int state : {1, 0, 2}) {
        ASSERT_EQ(Connections::executeQueue(
                      QStringLiteral(
                          "INSERT INTO CrawlerQueue (ProjectId, URL, FullURL, State) VALUES (?, ?, ?, ?)"),
                      {alpha,
                       QStringLiteral("q%1.html").arg(state),
                       m_site.url(QStringLiteral("/q%1.html").arg(state)),
                       state}),
                  1);
    }
    const QString database = Connections::dbFile(true);
    const QString queue = Connections::queueFileFor(database);
    // Both snapshots read the files directly through StoreTestDb, so they work while the test's
    // connections are closed.
    const auto queueRows = [&queue] {
        return StoreTestDb::rows(
            queue,
            QStringLiteral("SELECT CrawlerQueueId, ProjectId, FullURL, State FROM CrawlerQueue "
                           "ORDER BY CrawlerQueueId"));
    };
    const auto urlRows = [&database] {
        return StoreTestDb::rows(database, QStringLiteral("SELECT * FROM URLs ORDER BY UrlId"));
    };
    const QString queueBefore = queueRows();
    const QString urlsBefore = urlRows();
    ProjectRecord alphaProject;
    ASSERT_TRUE(alphaProject.load(alpha));
    const QString alphaFolder = alphaProject.projectPath(true);
    Connections::close();

    // A second program folder whose database is this one through a link.
    QTemporaryDir otherHome;
    ASSERT_TRUE(otherHome.isValid());
    // The second folder's database is a link to the same file, with the queue database linked
    // beside it under the matching name.
    const QString link = otherHome.filePath(QStringLiteral("Shop.db3"));
    ASSERT_TRUE(QFile::link(database, link));
    ASSERT_TRUE(QFile::link(queue, Connections::queueFileFor(link)));
    // The settings for the second folder are saved with QUARRIMONDEL_HOME pointing there. The
    // variable and DatabaseFileNow are restored before the result is asserted, so a failed
    // assertion cannot leave them pointing at the other folder.
    qputenv("QUARRIMONDEL_HOME", QFile::encodeName(otherHome.path()));
    Settings::current().DatabaseFileNow = link;
    const bool otherSettingsSaved = Settings::save();
    qputenv("QUARRIMONDEL_HOME", QFile::encodeName(m_home.path()));
    Settings::current().DatabaseFileNow = database;
    ASSERT_TRUE(otherSettingsSaved);

    // The peer holds the database as a running instance would; the runs below must find it and
    // stop.
    DbPeer other(DbPeer::Kind::Instance, database);
    ASSERT_TRUE(other.isHolding()) << other.errors().toStdString();

    struct Start
    {
        const char* what;
        QString home;
        QString name;
    };

    // What the other instance saved in each program folder: a refused run writes over none of it.
    QHash<QString, FileState> saved;
    for (const QString& home : {m_home.path(), otherHome.path()}) {
        writeFile(home + QStringLiteral("/WindowPositions.ini"),
                  "[Windows]\r\nfrmMain\\Left=120\r\nfrmMain\\Top=80\r\n");
        for (const char* name : {"Quarrimondel.Ini", "WindowPositions.ini"}) {
            const QString file = home + QLatin1Char('/') + QLatin1String(name);
            // Older than anything the run could write, so that a rewrite shows in the time too.
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadWrite));
            // Setting the files an hour back means that a rewrite with the same bytes still shows
            // in the modification time.
            ASSERT_TRUE(written.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                            QFileDevice::FileModificationTime));
            written.close();
            saved.insert(file, stateOf(file));
        }
    }

    const Start kStarts[] = {
        {"by the real path", m_home.path(), database},
        {"through a link from another program folder", otherHome.path(), link},
    };
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.what);
        // Exit code 1 on either path. The refusal names the database as that folder's settings
        // give it: the real path in one folder, the link in the other.
        EXPECT_EQ(runUnattended(start.home), 1);
        EXPECT_TRUE(logTexts(runLog(start.home))
                        .contains(QStringLiteral("The database '%1' is open in another running instance of "
                                                 "Quarrimondel; nothing was done.")
                                      .arg(start.name)));
        // The queue, the URLs, Alpha's folder and both folders' saved files are all exactly as
        // before.
        EXPECT_EQ(queueRows(), queueBefore);
        EXPECT_EQ(urlRows(), urlsBefore);
        EXPECT_FALSE(QFileInfo::exists(alphaFolder));
        for (auto file = saved.cbegin(); file != saved.cend(); ++file)
            EXPECT_TRUE(stateOf(file.key()) == file.value()) << "rewritten: " << file.key().toStdString();
    }

    // A lock left behind by an instance that was killed stops nothing.
    other.kill();
    // The first refused run's log is removed, so runLog finds the new run's log instead of the old
    // one.
    ASSERT_TRUE(QFile::remove(runLog()));
    EXPECT_EQ(runUnattended(), 0);
    const QStringList run = logTexts(runLog());
    EXPECT_TRUE(run.contains(QStringLiteral("Alpha")));
    EXPECT_TRUE(QFileInfo::exists(alphaFolder));
    // Alpha was crawled this time, so the other instance's queue rows changed.
    EXPECT_NE(queueRows(), queueBefore);
}

TEST_F(AutoRunEndToEndTest, NothingALockFileHoldsStopsARun)
{
    writeSettings();
    makeDatabase();
    const QString lockFile = Connections::lockFileFor(Connections::dbFile(true));
    Connections::close();
    // An empty file, bytes that are no valid record, and a record naming another host: none of
    // them may block the run.
    const QByteArray kContents[] = {
        {},
        QByteArray("\x00\xff garbage\n\n\x01", 13),
        "4242\nquarrimondel\nother-host.example\nboot-id-of-another-machine\n",
    };
    for (const QByteArray& content : kContents) {
        SCOPED_TRACE(content.toHex().toStdString());
        writeFile(lockFile, content);
        // No project is marked, so a run that goes ahead ends with exit 0 and no run log, which
        // shows the lock file did not stop it.
        EXPECT_EQ(runUnattended(), 0);
        EXPECT_TRUE(runLog().isEmpty());
    }
}

TEST_F(AutoRunEndToEndTest, WhereTheLockFileCannotBeMadeTheRunDoesNothingAndSaysWhy)
{
    writeSettings();
    // The database on media that cannot be written; the program folder, with the run's logs, elsewhere.
    const QString media = m_home.file(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(media));
    const QString database = media + QStringLiteral("/Shop.db3");
    StoreTestDb::make(database);
    StoreTestDb::make(Connections::queueFileFor(database));
    Settings::current().DatabaseFileNow = database;
    ASSERT_TRUE(Settings::save());
    const ReadOnlyMount readOnly(media);
    // Where no read-only mount can be made, the test is skipped instead of failing.
    if (!readOnly.isActive())
        GTEST_SKIP() << "cannot mount read-only here: " << qPrintable(readOnly.problem());

    EXPECT_EQ(runUnattended(), 1);

    // The lock file is the database path with ".lock" added, inside the read-only media folder.
    const QString lockFile = database + QStringLiteral(".lock");
    const QString reason =
        QStringLiteral(
            "Whether another running instance of Quarrimondel has the database '%1' open cannot be "
            "told (the lock file '%2' cannot be made or opened: Read-only file system); nothing was "
            "done.")
            .arg(database, lockFile);
    // The reason appears both in the run log, which lies in the writable program folder, and in
    // the program's general log.
    EXPECT_TRUE(logTexts(runLog()).contains(reason)) << logTexts(runLog()).join(u'\n').toStdString();
    EXPECT_TRUE(QString::fromUtf8(readBytes(Log::filePath())).contains(reason));
}

} // namespace
