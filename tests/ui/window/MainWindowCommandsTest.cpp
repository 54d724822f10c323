// Every toolbar and menu key of the main window, run as the program runs it: the real window with its
// publishing, wizard and unattended-run parts wired, a project whose site is a loopback server, file
// dialogs answered, questions recorded, and the desktop's opener recorded. Each row checks what the
// command really did.

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlerPool.h"
#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/WidgetPrompter.h"
#include "foundation_ui/ModalDialogs.h"
#include "generators/ui/GenerateDialog.h"
#include "generators/ui/TemplateChooserDialog.h"
#include "publish/ui/UploadWindow.h"
#include "shell/StartupSequence.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/OptionsDialog.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRecord.h"
#include "store/StoreTestDb.h"
#include "store/UrlKeys.h"
#include "support/FtpTestServer.h"
#include "support/PointerRecorder.h"
#include "support/ProcessStateReset.h"
#include "support/QtMessageLog.h"
#include "support/RecordingPrompter.h"
#include "support/StaticSiteServer.h"
#include "support/TestHttpServer.h"
#include "ui/tabs/StatisticsTab.h"
#include "ui/window/CommandDispatcher.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramAutoRun.h"
#include "ui/window/ProgramPublishing.h"
#include "ui/window/ProgramWiring.h"
#include "ui/wizard/NewSiteWizard.h"
#include "ui/wizard/NewSiteWizardLauncher.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Stands in for the desktop's opener: records every file, folder and address handed to it.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    DesktopRecorder() { setPresent(true); }

    ~DesktopRecorder() override { setPresent(false); }

    /// Without it, the offscreen desktop has no opener at all, as a system without xdg-open.
    void setPresent(bool present)
    {
        for (const char* scheme : {"http", "https", "file"}) {
            if (present)
                QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
            else
                QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }

    QStringList opened;

public slots:

    void open(const QUrl& url) { opened << (url.isLocalFile() ? url.toLocalFile() : url.toString()); }
};

/// Chooses `path` in the file dialog that opened (its title noted), or cancels it when `path` is empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ModalAnswers::Action choose(const QString& path, QString* title = nullptr)
{
    return [path, title](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr) << widget->metaObject()->className();
        if (title)
            *title = dialog->windowTitle();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    };
}

/// Notes the class of the modal window that opened and closes it.
ModalAnswers::Action closeNoting(QString* className)
{
    return [className](QWidget* widget) {
        *className = QString::fromLatin1(widget->metaObject()->className());
        static_cast<QDialog*>(widget)->reject();
    };
}

/// The program's own boxes for one test, in place of the recorded questions.
class WidgetPrompts
{
public:
    explicit WidgetPrompts(RecordingPrompter& recording)
        : m_recording(recording)
    {
        Prompt::install(&m_widgets);
    }

    ~WidgetPrompts() { Prompt::install(&m_recording); }

    WidgetPrompts(const WidgetPrompts&) = delete;
    WidgetPrompts& operator=(const WidgetPrompts&) = delete;

private:
    Prompt::WidgetPrompter m_widgets;
    RecordingPrompter& m_recording;
};

/// The program's clock: the real one, moved on by the test.
class MovedClock
{
public:
    MovedClock()
    {
        Clock::set([this] { return QDateTime::currentDateTime().addSecs(m_offset); });
    }

    ~MovedClock() { Clock::set({}); }

    MovedClock(const MovedClock&) = delete;
    MovedClock& operator=(const MovedClock&) = delete;

    void moveOn(int seconds) { m_offset += seconds; }

private:
    qint64 m_offset = 0;
};

/// Stands in for the desktop's window manager, which gives a new notice the focus as it shows.
class NoticeFocus : public QObject
{
public:
    NoticeFocus() { QApplication::instance()->installEventFilter(this); }

    ~NoticeFocus() override { QApplication::instance()->removeEventFilter(this); }

    NoticeFocus(const NoticeFocus&) = delete;
    NoticeFocus& operator=(const NoticeFocus&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* notice = qobject_cast<NoticeWindow*>(watched); notice && event->type() == QEvent::Show) {
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(notice);
            QT_WARNING_POP
        }
        return QObject::eventFilter(watched, event);
    }
};

/// The open notice with the caption, or nullptr.
QPointer<NoticeWindow> openNotice(const QString& caption)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* notice = qobject_cast<NoticeWindow*>(widget);
        if (notice && notice->isVisible() && notice->windowTitle() == caption)
            return notice;
    }
    return nullptr;
}

constexpr qint32 kProject = 1;

class MainWindowCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_site.addPage("/", "<html><body><a href=\"a.html\">a</a></body></html>");
        m_site.addPage("/a.html", "<html><body>a</body></html>");
        m_site.addPage("/robots.txt", "User-agent: *\nDisallow: /private/\n", "text/plain");
        const QString main = siteAddress();
        // The main URL's row as the program stores it, so that a crawl of the main page finds it.
        const UrlKey mainKey = UrlKeys::storeKey(main, UrlCase::Insensitive, TrailingSlash::Keep, main);
        m_db.makePair(
            QStringLiteral(
                "INSERT INTO Projects (ProjectId, ProjectName, MainUrl, ExtentionList, FtpSettings) "
                "VALUES (1, 'Site', '%1', 'html', '%2');"
                "INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl) "
                "VALUES (1, '%3', '%1', %4, -1, -1);")
                .arg(
                    main, ftpSettings().replace(u'\'', u"''"_s), mainKey.url, QString::number(mainKey.hash)));
        Settings& settings = Settings::current();
        settings.DatabaseFileNow = m_db.mainPath();
        settings.LastProjectId = kProject;
        settings.ProductAddress = Settings::defaultProductAddress();
        ASSERT_TRUE(Settings::save());

        m_publishing = std::make_unique<ProgramPublishing>();
        m_wizard = std::make_unique<NewSiteWizardLauncher>(*m_publishing);
        m_window = std::make_unique<MainWindow>(*m_wizard, *m_publishing);
        m_autoRun = std::make_unique<ProgramAutoRun>(*m_window, *m_publishing);
        ProgramWiring::wire(*m_window, *m_publishing, *m_autoRun);
        m_window->hooks().endProgram = [this] { ++m_programEnds; };
        StartupSteps steps;
        steps.arguments = {QStringLiteral("quarrimondel")};
        steps.checkDatabase = [](const DbCheckHooks&) { return true; };
        ASSERT_TRUE(m_window->load(steps));
        m_window->show();
        m_window->activate();
        ASSERT_EQ(m_window->currentProjectId(), kProject);
    }

    void TearDown() override
    {
        CrawlDriver::pause();
        if (m_window)
            m_window->close();
        m_autoRun.reset();
        m_window.reset();
    }

    /// The project's main URL.
    virtual QString siteAddress() const { return m_site.url(QStringLiteral("/")); }

    /// The project's FTP settings text; empty: none.
    virtual QString ftpSettings() const { return {}; }

    /// Runs the key through its toolbar or menu item: a drop-down button's main part, or the item.
    void trigger(const QString& key)
    {
        for (QToolButton* button : m_window->findChildren<QToolButton*>(key)) {
            if (button->defaultAction() && button->defaultAction()->objectName() == key) {
                button->defaultAction()->trigger();
                return;
            }
        }
        QAction* item = m_window->item(key);
        ASSERT_NE(item, nullptr) << qPrintable(key);
        item->trigger();
    }

    /// Every key of the window's toolbar and menus that runs a command (the items are named by their keys).
    QStringList offeredKeys() const
    {
        static const QRegularExpression keyName(QStringLiteral("^[A-Z][A-Z0-9]*_[A-Z0-9_]+$"));
        QStringList keys;
        for (QAction* item : m_window->findChildren<QAction*>()) {
            if (keyName.match(item->objectName()).hasMatch() && CommandDispatcher::find(item->objectName()))
                keys << item->objectName();
        }
        keys.removeDuplicates();
        return keys;
    }

    ProjectRecord project() const
    {
        ProjectRecord record;
        EXPECT_TRUE(record.load(kProject));
        return record;
    }

    QString inProject(const QString& name) const { return QDir(project().projectPath()).filePath(name); }

    static int count(const QString& sql, const QVariantList& values = {})
    {
        return Connections::scalar(Connections::main(), sql, values).toInt();
    }

    static int queued(const QString& url)
    {
        return Connections::scalar(Connections::queue(),
                                   QStringLiteral("SELECT count(*) FROM CrawlerQueue WHERE FullURL = ?"),
                                   {url})
            .toInt();
    }

    static int projects() { return count(QStringLiteral("SELECT count(*) FROM Projects")); }

    static int freePages() { return count(QStringLiteral("PRAGMA freelist_count")); }

    /// The project's ban list, dropped and removed parameters, in this order.
    static QStringList lists(qint32 projectId)
    {
        QStringList entries;
        for (const char* sql : {"SELECT Url FROM UrlBan WHERE ProjectId = ? ORDER BY Url",
                                "SELECT ParamText FROM ParamDrop WHERE ProjectId = ? ORDER BY ParamText",
                                "SELECT ParamText FROM ParamRemove WHERE ProjectId = ? ORDER BY ParamText"}) {
            QSqlQuery query = Connections::query(Connections::main(), QString::fromLatin1(sql), {projectId});
            while (query.next())
                entries << query.value(0).toString();
        }
        return entries;
    }

    static int urls(const QString& fullUrl)
    {
        return count(QStringLiteral("SELECT count(*) FROM URLs WHERE FullURL = ?"), {fullUrl});
    }

    int statType() const
    {
        return m_window->findChild<CodeComboBox*>(QStringLiteral("spcStatType"))->value();
    }

    /// The crawl state in the status bar's first panel.
    QString crawlStateShown() const { return m_window->findChild<QLabel*>(u"sbStatus(1)"_s)->text(); }

    bool statisticsShown() const
    {
        return m_window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex() == 4;
    }

    template <typename Window> static bool shown()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Window*>(widget) && widget->isVisible())
                return true;
        }
        return false;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_db.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    ProcessStateReset m_reset;
    StoreTestDb m_db;
    RecordingPrompter m_prompter;
    DesktopRecorder m_desktop;
    TestHttpServer m_site;
    std::unique_ptr<ProgramPublishing> m_publishing;
    std::unique_ptr<NewSiteWizardLauncher> m_wizard;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ProgramAutoRun> m_autoRun;
    int m_programEnds = 0;
};

} // namespace

TEST_F(MainWindowCommandsTest, EveryToolbarAndMenuKeyDoesItsWork)
{
    const QString main = m_site.url(QStringLiteral("/"));
    const QString logFile = writeFile(QStringLiteral("access.log"),
                                      "\"GET /from-log.html HTTP/1.1\" 200\n\"GET /a.html HTTP/1.1\" 200\n");
    const QString sitemapFile = writeFile(
        QStringLiteral("import.xml"),
        QStringLiteral("<urlset><url><loc>%1from-sitemap.html</loc></url></urlset>").arg(main).toUtf8());
    const QString tree = m_db.file(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree));
    QFile(tree + QStringLiteral("/from-folder.html")).open(QIODevice::WriteOnly);
    const QString exchange = m_db.file(QStringLiteral("exchange.txt"));
    const QString otherDb = m_db.file(QStringLiteral("Other.db3"));
    QString title;
    QString opened;
    qint32 replaced = 0;

    struct Row
    {
        QString key;
        std::function<void()> before;
        std::deque<ModalAnswers::Action> dialogs;
        std::function<void()> check;
        /// The busy pointer's changes with the prompts before each; none expected when empty. A command
        /// that commits the project's edits first starts with the pair of that commit.
        QStringList pointer = {};
    };

    const std::vector<Row> rows = {
        // The status bar follows at once, not at the watch window's next refresh.
        {u"CRAWL_START"_s,
         {},
         {},
         [&] {
             EXPECT_TRUE(CrawlDriver::isRunning());
             EXPECT_EQ(crawlStateShown(), Translator::text(238));
         }},
        {u"CRAWL_PAUSE"_s,
         {},
         {},
         [&] {
             EXPECT_FALSE(CrawlDriver::isRunning());
             EXPECT_EQ(crawlStateShown(), Translator::text(239));
         }},
        {u"CRAWL_SHOW"_s,
         {},
         {},
         [&] {
             ASSERT_NE(m_window->crawlWatchWindow(), nullptr);
             EXPECT_TRUE(m_window->crawlWatchWindow()->isVisible());
         }},
        {u"PROJECT_ADD"_s,
         {},
         {closeNoting(&opened)},
         [&] {
             EXPECT_EQ(opened, QLatin1String(NewSiteWizard::staticMetaObject.className()));
             EXPECT_EQ(projects(), 1);
         }},
        {u"IMPORT_MAIN"_s,
         [&] { m_prompter.script({Prompt::Answer::Yes}); },
         {choose(logFile, &title)},
         [&] {
             EXPECT_EQ(title, Translator::text(133));
             EXPECT_EQ(urls(main + u"from-log.html"_s), 1);
         }},
        {u"IMPORT_LOG"_s,
         [&] { m_prompter.script({Prompt::Answer::No}); },
         {choose(logFile)},
         [&] { EXPECT_EQ(queued(main + u"a.html"_s), 1); }},
        {u"IMPORT_GOOGLE"_s,
         {},
         {},
         [&] {
             // No search engine is set: said once, nothing asked.
             EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(6105)});
         }},
        {u"IMPORT_SITEMAP"_s,
         [&] {
             m_prompter.script({Prompt::Answer::Yes, Prompt::Answer::No});
         },
         {choose(sitemapFile)},
         [&] {
             EXPECT_EQ(urls(main + u"from-sitemap.html"_s), 1);
             EXPECT_EQ(m_prompter.texts().last(), Translator::text(179));
         },
         {u"busy@0"_s, u"idle@0"_s, u"busy@1"_s, u"idle@1"_s, u"busy@2"_s, u"idle@2"_s}},
        {u"IMPORT_ROBOTS"_s,
         {},
         {},
         [&] {
             EXPECT_EQ(count(u"SELECT count(*) FROM UrlBan WHERE ProjectId = 1 AND Url = ?"_s,
                             {main + u"private/"_s}),
                       1);
             EXPECT_TRUE(QFile::exists(project().robotsFileName(true)));
         },
         {u"busy@0"_s, u"idle@0"_s, u"busy@1"_s, u"idle@1"_s}},
        {u"IMPORT_DIR"_s,
         [&] { m_prompter.script({Prompt::Answer::Yes}); },
         {choose(tree + u"/from-folder.html"_s, &title)},
         [&] {
             EXPECT_EQ(title, Translator::text(137));
             EXPECT_EQ(urls(main + u"from-folder.html"_s), 1);
         }},
        {u"CRAWL_MAIN"_s,
         {},
         {},
         [&] {
             EXPECT_TRUE(CrawlDriver::isRunning());
             CrawlDriver::pause();
         }},
        {u"CRAWL_PROJECT"_s,
         {},
         {},
         [&] {
             EXPECT_TRUE(CrawlDriver::isRunning());
             CrawlDriver::pause();
         }},
        {u"GEN_SITEMAP"_s,
         {},
         {choose(inProject(u"sitemap.xml"_s))},
         [&] { EXPECT_TRUE(Files::readAll(inProject(u"sitemap.xml"_s)).contains(main)); }},
        {u"GEN_YAHOO"_s,
         {},
         {choose(inProject(u"urllist.txt"_s))},
         [&] { EXPECT_TRUE(Files::readAll(inProject(u"urllist.txt"_s)).contains(main)); }},
        {u"GENERATE_MAIN"_s,
         [&] {
             QFile::remove(inProject(u"sitemap.xml"_s));
             QFile::remove(inProject(u"urllist.txt"_s));
         },
         {[&](QWidget* dialog) {
             opened = QString::fromLatin1(dialog->metaObject()->className());
             dialog->findChild<QPushButton*>(u"cmdGo"_s)->click();
         }},
         [&] {
             EXPECT_EQ(opened, QLatin1String(GenerateDialog::staticMetaObject.className()));
             EXPECT_TRUE(QFile::exists(inProject(u"sitemap.xml"_s)));
             EXPECT_TRUE(QFile::exists(inProject(u"urllist.txt"_s)));
         }},
        {u"GEN_EXPORT"_s,
         {},
         {closeNoting(&opened)},
         [&] { EXPECT_EQ(opened, QLatin1String(TemplateChooserDialog::staticMetaObject.className())); }},
        {u"GEN_ROBOTS"_s,
         {},
         {choose(inProject(u"robots_new.txt"_s))},
         [&] {
             EXPECT_TRUE(Files::readAll(inProject(u"robots_new.txt"_s)).contains(u"Disallow: /private/"_s));
             EXPECT_EQ(m_desktop.opened.value(0), inProject(u"robots_new.txt"_s));
         },
         {u"busy@0"_s, u"idle@0"_s, u"busy@0"_s, u"idle@0"_s}},
        {u"GEN_COOP1"_s,
         {},
         {choose(inProject(u"sublink.xml"_s))},
         [&] { EXPECT_TRUE(QFile::exists(inProject(u"sublink.xml"_s))); }},
        {u"STAT_MAIN"_s,
         {},
         {},
         [&] {
             EXPECT_TRUE(statisticsShown());
             EXPECT_EQ(statType(), 1);
             EXPECT_TRUE(QFile::exists(m_window->statisticsTab().fileName()));
         }},
        {u"STAT_GEN"_s,
         [&] {
             // Another type on another tab, and no general report: the command changes all three.
             QFile::remove(project().statFileName(true));
             m_window->statisticsTab().showType(StatisticsTab::StatType::Aborted);
             m_window->findChild<QTabWidget*>(u"SSTab1"_s)->setCurrentIndex(0);
         },
         {},
         [&] {
             EXPECT_TRUE(statisticsShown());
             EXPECT_EQ(statType(), 1);
             EXPECT_EQ(m_window->statisticsTab().fileName(), project().statFileName(true));
             EXPECT_TRUE(QFile::exists(project().statFileName(true)));
         },
         // The command's commit, the tab's own commit, the report.
         {u"busy@0"_s, u"idle@0"_s, u"busy@0"_s, u"idle@0"_s, u"busy@0"_s, u"idle@0"_s}},
        {u"STAT_ABORTED"_s, {}, {}, [&] { EXPECT_EQ(statType(), 2); }},
        {u"STAT_ROBOTS"_s,
         {},
         {},
         [&] {
             EXPECT_EQ(statType(), 3);
             EXPECT_EQ(m_window->statisticsTab().fileName(), project().robotsFileName(true));
         }},
        {u"STAT_SPEED"_s,
         {},
         {},
         [&] {
             EXPECT_EQ(statType(), 4);
             EXPECT_TRUE(QFile::exists(m_window->statisticsTab().fileName()));
         }},
        {u"STAT_DUP"_s,
         {},
         {},
         [&] {
             EXPECT_EQ(statType(), 5);
             EXPECT_TRUE(QFile::exists(m_window->statisticsTab().fileName()));
         }},
        {u"FILE_OPTIONS"_s, {}, {}, [&] { EXPECT_TRUE(shown<OptionsDialog>()); }},
        {u"FILE_COMPRESS"_s,
         [&] {
             // As its refusal asks: a page the crawl had in work when it paused is stored first.
             ASSERT_TRUE(QTest::qWaitFor([] { return !CrawlDriver::crawlerBusy(); }, 30000));
             // Rows written and deleted leave free pages that only a compaction gives back.
             Connections::execute(
                 u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl) "
                 "SELECT 99, 'filler' || i, printf('%.300c', 'x') || i, i, 0, 0 FROM n"_s);
             Connections::execute(u"DELETE FROM URLs WHERE ProjectId = 99"_s);
             ASSERT_GT(freePages(), 0);
         },
         {},
         [&] {
             EXPECT_EQ(freePages(), 0);
             EXPECT_EQ(m_window->findChild<QTableView*>(u"tdbProjects"_s)->model()->rowCount(), 1);
             EXPECT_EQ(urls(main), 1);
         }},
        {u"HELP_WEB"_s,
         {},
         {},
         [&] {
             EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(6474)});
             EXPECT_TRUE(m_desktop.opened.isEmpty());
         }},
        {u"HELP_UPDATES"_s,
         {},
         {},
         [&] { EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(6474)}); }},
        {u"HELP_ABOUT"_s, {}, {}, [&] { EXPECT_TRUE(shown<AboutBox>()); }},
        {u"PROJ_EXPORT_ALL"_s,
         {},
         {choose(exchange)},
         [&] {
             EXPECT_TRUE(Files::readAll(exchange).contains(main));
             EXPECT_EQ(m_desktop.opened, QStringList{QFileInfo(exchange).absolutePath()});
         }},
        {u"PROJ_EXPORT_SET"_s,
         {},
         {choose(exchange + u"2"_s)},
         [&] { EXPECT_TRUE(QFile::exists(exchange + u"2"_s)); }},
        {u"PROJ_EXPORT_FIL"_s,
         [&] {
             Connections::execute(u"INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (1, 'sid')"_s);
             Connections::execute(u"INSERT INTO ParamRemove (ProjectId, ParamText) VALUES (1, 'ref')"_s);
         },
         {choose(exchange + u"3"_s)},
         [&] {
             const QString file = Files::readAll(exchange + u"3"_s);
             EXPECT_TRUE(file.contains(u"sid"_s));
             EXPECT_TRUE(file.contains(u"ref"_s));
             EXPECT_FALSE(file.contains(u"a.html"_s));
         }},
        {u"PROJ_COPY"_s,
         {},
         {},
         [&] {
             EXPECT_EQ(projects(), 2);
             EXPECT_NE(m_window->currentProjectId(), kProject);
         }},
        {u"PROJ_IMPORT_ALL"_s,
         {},
         {choose(exchange)},
         [&] {
             EXPECT_EQ(projects(), 3);
             EXPECT_EQ(m_prompter.texts().last(), Translator::text(155));
         }},
        {u"PROJ_IMPORT_EDIT"_s,
         [&] {
             // The current project's lists hold other entries than the filter file.
             replaced = m_window->currentProjectId();
             Connections::execute(u"DELETE FROM UrlBan WHERE ProjectId = ?"_s, {replaced});
             Connections::execute(u"INSERT INTO UrlBan (ProjectId, Url) VALUES (?, 'stale/')"_s, {replaced});
             Connections::execute(u"INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (?, 'stale')"_s,
                                  {replaced});
             Connections::execute(u"INSERT INTO ParamRemove (ProjectId, ParamText) VALUES (?, 'stale')"_s,
                                  {replaced});
             ASSERT_NE(lists(replaced), (QStringList{main + u"private/"_s, u"sid"_s, u"ref"_s}));
         },
         {choose(exchange + u"3"_s)},
         [&] {
             // The file's lists replace those of the current project; no project is added.
             EXPECT_EQ(m_window->currentProjectId(), replaced);
             EXPECT_EQ(lists(replaced), (QStringList{main + u"private/"_s, u"sid"_s, u"ref"_s}));
             EXPECT_EQ(projects(), 3);
             EXPECT_EQ(m_prompter.texts().last(), Translator::text(155));
         }},
        {u"OPEN_SFOLD"_s,
         [&] {
             // The sitemap file lies outside the project folder, so the two folders differ.
             ASSERT_TRUE(QDir().mkpath(m_db.file(u"maps"_s)));
             m_window->findChild<QLineEdit*>(u"txtSitemapFile"_s)->setText(m_db.file(u"maps/site.xml"_s));
         },
         {},
         [&] { EXPECT_EQ(m_desktop.opened, QStringList{m_db.file(u"maps"_s)}); }},
        {u"OPEN_PFOLD"_s,
         {},
         {},
         [&] {
             // The window's project, whose sitemap lies in the folder of the row above: the two commands
             // open different folders.
             ProjectRecord current;
             ASSERT_TRUE(current.load(m_window->currentProjectId()));
             EXPECT_EQ(m_desktop.opened, QStringList{current.projectPath()});
             EXPECT_EQ(QFileInfo(current.sitemapFile()).absolutePath(), m_db.file(u"maps"_s));
         }},
        {u"OPEN_SMWEB"_s,
         {},
         {},
         [&] {
             ASSERT_EQ(m_desktop.opened.size(), 1);
             EXPECT_TRUE(m_desktop.opened[0].startsWith(u"http://127.0.0.1:"_s))
                 << qPrintable(m_desktop.opened[0]);
         }},
        {u"DB_01"_s, {}, {}, [&] { EXPECT_EQ(Connections::dbFile(true), m_db.mainPath()); }},
        {u"DB_NEW"_s,
         {},
         {choose(otherDb), closeNoting(&opened)},
         [&] {
             // The new database has no project: Add runs the wizard at once.
             EXPECT_EQ(Connections::dbFile(true), otherDb);
             EXPECT_EQ(opened, QLatin1String(NewSiteWizard::staticMetaObject.className()));
         }},
        {u"DB_PICK"_s,
         {},
         {choose(m_db.mainPath())},
         [&] {
             EXPECT_EQ(Connections::dbFile(true), m_db.mainPath());
             EXPECT_GE(projects(), 3);
         }},
        {u"DB_02"_s, {}, {closeNoting(&opened)}, [&] { EXPECT_EQ(Connections::dbFile(true), otherDb); }},
    };

    std::vector<Row> all = rows;
    for (int n = 3; n <= 9; ++n) {
        const QString missing = m_db.file(QStringLiteral("gone%1.db3").arg(n));
        all.push_back({QStringLiteral("DB_%1").arg(n, 2, 10, QLatin1Char('0')),
                       [n, missing] { Settings::current().DatabaseFileLast.at(std::size_t(n)) = missing; },
                       {},
                       [this, missing, otherDb] {
                           EXPECT_EQ(Connections::dbFile(true), otherDb);
                           EXPECT_EQ(m_prompter.texts(),
                                     QStringList{Translator::text(740).replace(u"%1%"_s, missing)});
                       }});
    }
    all.push_back({u"FILE_EXIT"_s, {}, {}, [&] {
                       EXPECT_FALSE(m_window->isVisible());
                       EXPECT_EQ(m_programEnds, 1);
                   }});

    QStringList covered;
    for (const Row& row : all) {
        SCOPED_TRACE(row.key.toStdString());
        covered << row.key;
        m_prompter.requests.clear();
        m_desktop.opened.clear();
        title.clear();
        opened.clear();
        if (row.before)
            row.before();
        PointerRecorder pointer(m_prompter);
        {
            ModalAnswers answers(row.dialogs);
            trigger(row.key);
            EXPECT_EQ(answers.pending(), 0U) << "a dialog did not open";
        }
        QApplication::processEvents();
        row.check();
        if (!row.pointer.isEmpty()) {
            EXPECT_EQ(pointer.changes, row.pointer);
        }
    }
    QStringList offered = offeredKeys();
    for (const QString& key : covered)
        offered.removeAll(key);
    EXPECT_TRUE(offered.isEmpty()) << qPrintable(offered.join(u' '));
}

TEST_F(MainWindowCommandsTest, WithoutADesktopOpenerTheCommandsNameWhatTheyWouldHaveOpened)
{
    m_desktop.setPresent(false);
    const QString exchange = m_db.file(QStringLiteral("exchange.txt"));
    QString robots;

    struct Row
    {
        QString key;
        std::deque<ModalAnswers::Action> dialogs;
        QString named;
    };

    const Row kRows[] = {
        {u"OPEN_PFOLD"_s, {}, project().projectPath()},
        // A project that does not upload: the sitemap by its own name.
        {u"OPEN_SMWEB"_s, {}, m_site.url(u"/sitemap.xml"_s)},
        {u"GEN_ROBOTS"_s, {choose(inProject(u"robots_new.txt"_s))}, inProject(u"robots_new.txt"_s)},
        {u"PROJ_EXPORT_ALL"_s, {choose(exchange)}, QFileInfo(exchange).absolutePath()},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.key.toStdString());
        m_prompter.requests.clear();
        {
            ModalAnswers answers(row.dialogs);
            trigger(row.key);
        }
        // The command may end with a message of its own (the files written) after the one about the opener.
        const QString missingOpener = Translator::text(6470).replace(u"%1%"_s, row.named);
        EXPECT_TRUE(std::any_of(m_prompter.requests.cbegin(),
                                m_prompter.requests.cend(),
                                [&](const auto& request) { return request.text == missingOpener; }));
    }

    // The statistics tab's "open" and the watch window's aborted list.
    trigger(u"STAT_GEN"_s);
    m_prompter.requests.clear();
    m_window->findChild<QPushButton*>(u"cmdStatView"_s)->click();
    ASSERT_EQ(m_prompter.requests.size(), 1);
    EXPECT_EQ(m_prompter.requests[0].text,
              Translator::text(6470).replace(u"%1%"_s, m_window->statisticsTab().fileName()));
    trigger(u"CRAWL_SHOW"_s);
    m_prompter.requests.clear();
    m_window->crawlWatchWindow()->findChild<QPushButton*>(u"cmdAbortReport"_s)->click();
    ASSERT_EQ(m_prompter.requests.size(), 1);
    EXPECT_TRUE(m_prompter.requests[0].text.startsWith(Translator::text(6470).section(u"%1%"_s, 0, 0)));
}

TEST_F(MainWindowCommandsTest, ImportingAFileOfTheOpenDatabaseSaysThatItBelongsToIt)
{
    struct Row
    {
        QString key;
        QString file;
        /// The texts shown, in order.
        QStringList texts;
    };

    const QString database = m_db.mainPath();
    const QString log = database + u"-wal"_s;
    const QString queue = m_db.queuePath();
    const Row kRows[] = {
        // Refused before the question whether to add or queue the URLs. The file was never opened, so no
        // error number is shown.
        {u"IMPORT_LOG"_s,
         log,
         {Strings::replaceParams(Translator::text(127), log) + u" - "_s + Connections::readRefusal(log)}},
        {u"PROJ_IMPORT_ALL"_s, database, {Strings::replaceParams(Translator::text(6377), database)}},
        {u"PROJ_IMPORT_EDIT"_s, queue, {Strings::replaceParams(Translator::text(6377), queue)}},
    };
    const QStringList listsBefore = lists(kProject);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.key.toStdString());
        ASSERT_TRUE(Connections::holds(row.file));
        m_prompter.requests.clear();
        {
            ModalAnswers answers({choose(row.file)});
            trigger(row.key);
            EXPECT_EQ(answers.pending(), 0U) << "a dialog did not open";
        }
        EXPECT_EQ(m_prompter.texts(), row.texts);
        EXPECT_EQ(projects(), 1);
        EXPECT_EQ(lists(kProject), listsBefore);
        EXPECT_EQ(m_window->currentProjectId(), kProject);
    }
}

TEST_F(MainWindowCommandsTest, ImportingAnExportAsANewProjectAsksOnlyForASitemapInAnotherProjectsFolder)
{
    struct Row
    {
        const char* name;
        /// The sitemap file typed into the settings before the export.
        QString sitemap;
        /// The questions of the import as a new project.
        QStringList questions;
    };

    const QString inOwnFolder = inProject(u"sitemap.xml"_s);
    const Row kRows[] = {
        {"the default, which follows the project folder", QString(), {}},
        {"a file of the project folder", u"maps/sitemap.xml"_s, {}},
        // A whole path is taken only when the user agrees: it leads into the exported project's folder.
        {"the exported project's own folder by its whole path",
         inOwnFolder,
         {Strings::replaceParams(Translator::text(6378), u"SitemapFile"_s, inOwnFolder)}},
    };
    int exports = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // A file of its own: the save dialog would ask before it replaced one.
        const QString exchange = m_db.file(u"exchange%1.txt"_s.arg(++exports));
        m_window->findChild<QLineEdit*>(u"txtSitemapFile"_s)->setText(row.sitemap);
        {
            ModalAnswers answers({choose(exchange)});
            trigger(u"PROJ_EXPORT_ALL"_s);
        }
        ASSERT_EQ(project().sitemapFile(), row.sitemap.isEmpty() ? inOwnFolder : inProject(row.sitemap));
        m_prompter.requests.clear();
        {
            ModalAnswers answers({choose(exchange)});
            trigger(u"PROJ_IMPORT_ALL"_s);
        }
        // A question is asked with No as its default, and No leaves the place out.
        const qint32 imported = m_window->currentProjectId();
        ASSERT_NE(imported, kProject);
        EXPECT_EQ(m_prompter.texts(), QStringList(row.questions) << Translator::text(155));
        for (int question = 0; question < row.questions.size(); ++question)
            EXPECT_EQ(m_prompter.requests[question].defaultAnswer, Prompt::Answer::No);
        EXPECT_EQ(Connections::scalar(Connections::main(),
                                      u"SELECT SitemapFile FROM Projects WHERE ProjectId = ?"_s,
                                      {imported})
                      .toString(),
                  row.questions.isEmpty() ? row.sitemap : QString());
        // Two projects of one name now; the next row exports the first again.
        EXPECT_EQ(projects(), 2);
        Connections::execute(u"DELETE FROM Projects WHERE ProjectId = ?"_s, {imported});
        m_window->reloadProjects(kProject);
        ASSERT_EQ(m_window->currentProjectId(), kProject);
    }
}

TEST_F(MainWindowCommandsTest, EscOnTheAddQuestionAddsNoProject)
{
    const WidgetPrompts prompts(m_prompter);
    bool stillOpen = false;
    QString opened;
    ModalAnswers answers{[&](QWidget* dialog) {
                             auto* box = qobject_cast<QMessageBox*>(dialog);
                             ASSERT_NE(box, nullptr);
                             EXPECT_EQ(box->text(), Translator::text(610));
                             QTest::keyClick(box, Qt::Key_Escape);
                             stillOpen = box->isVisible();
                             // Yes opens the wizard, which is cancelled.
                             box->button(QMessageBox::Yes)->click();
                         },
                         closeNoting(&opened)};
    m_window->findChild<QPushButton*>(u"cmdProjectDb(0)"_s)->click();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(opened, QLatin1String(NewSiteWizard::staticMetaObject.className()));
    EXPECT_EQ(projects(), 1);
}

TEST_F(MainWindowCommandsTest, TheCrawlEndsBoxOutlivesTheNoticeThatClosesWhileItIsOpen)
{
    // A project waits to be published when its crawl ends, and no desktop program opens what the run
    // wrote: the run says so in a box while the crawl's notice counts down.
    m_desktop.setPresent(false);
    TestHttpRoute slow;
    slow.delayMs = 4000;
    slow.body = "<html><body>a</body></html>";
    m_site.addRoute("/a.html", slow);
    Settings::current().CrawlerWatchRefresh = 1;
    CrawlerPool::endDetector().start();
    MovedClock clock;
    const qint64 logStart = QFileInfo(Log::filePath()).size();
    CrawlerQueue::publishAfterCrawl() = u",1,"_s;
    trigger(u"CRAWL_START"_s);
    trigger(u"CRAWL_PROJECT"_s);
    ASSERT_TRUE(QTest::qWaitFor([] { return CrawlDriver::crawlerBusy(); }, 10000));
    const WidgetPrompts prompts(m_prompter);
    // The run lasts long enough for its end to be announced.
    clock.moveOn(60);
    // Offscreen there is no window manager: as the desktop does, the notice gets the focus as it shows.
    const NoticeFocus desktopFocus;

    QString boxText;
    QPointer<NoticeWindow> notice;
    bool noticeWasOpen = false;
    bool noticeGone = false;
    bool answered = false;
    ModalAnswers answers{[&](QWidget* dialog) {
        boxText = qobject_cast<QMessageBox*>(dialog)->text();
        notice = openNotice(Translator::text(219));
        noticeWasOpen = !notice.isNull();
        // The notice's countdown runs out while the box is open.
        clock.moveOn(11);
        answerWhen(
            dialog,
            [&] { return notice.isNull(); },
            [&, dialog] {
                noticeGone = notice.isNull();
                answered = true;
                qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
            });
    }};
    ASSERT_TRUE(QTest::qWaitFor([] { return !openNotice(Translator::text(111)).isNull(); }, 60000));

    EXPECT_TRUE(boxText.startsWith(Translator::text(6470).section(u"%1%"_s, 0, 0))) << qPrintable(boxText);
    EXPECT_TRUE(noticeWasOpen);
    EXPECT_TRUE(noticeGone);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(CrawlerQueue::publishAfterCrawl().isEmpty());
    EXPECT_TRUE(Files::readAll(inProject(u"sitemap.xml"_s)).contains(u"a.html"_s));
    EXPECT_FALSE(m_window->crawlWatchWindow()->isVisible());
    // Only what really failed is logged: nothing opens the folder.
    QFile log(Log::filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(logStart);
    QStringList failures;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n')) {
        if (line.contains(u"fail"_s, Qt::CaseInsensitive) || line.contains(u"error"_s, Qt::CaseInsensitive)
            || line.contains(u"cannot"_s, Qt::CaseInsensitive))
            failures << line.trimmed();
    }
    ASSERT_EQ(failures.size(), 1) << qPrintable(failures.join(u'\n'));
    EXPECT_TRUE(failures[0].contains(u"Cannot open: "_s + project().projectPath()));
}

TEST_F(MainWindowCommandsTest, OpeningAReportBeforeOneIsMadeSaysSo)
{
    ASSERT_FALSE(QFile::exists(m_window->statisticsTab().fileName()));
    m_window->findChild<QPushButton*>(u"cmdStatView"_s)->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(6524)});
    EXPECT_TRUE(m_desktop.opened.isEmpty());
}

namespace {

/// The program with a project whose site is a web server over a folder that an FTP server's account
/// fills, as a web host's: what goes up can be fetched from the main URL.
class MainWindowPublishingTest : public MainWindowCommandsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_webRoot.isValid());
        ASSERT_TRUE(m_web.start(m_webRoot.path())) << qPrintable(m_web.error());
        ASSERT_TRUE(m_ftp.start(ftpOptions())) << qPrintable(m_ftp.error());
        MainWindowCommandsTest::SetUp();
    }

    virtual FtpTestServer::Options ftpOptions() const
    {
        FtpTestServer::Options options;
        options.home = m_webRoot.path();
        return options;
    }

    QString siteAddress() const override { return m_web.url(u"/"_s); }

    /// As the FTP tab starts: the gzip copies only.
    QString ftpSettings() const override { return m_ftp.projectSettings(u"secret"_s, false, true); }

    /// Ticks or clears the FTP tab's "XML-file(s)" box; the next command commits it.
    void uploadPlainFiles(bool plain) const
    {
        m_window->findChild<QCheckBox*>(u"chkFtpXml"_s)->setChecked(plain);
    }

    /// Included pages of the site, beside those the project has.
    void addUrls(int count)
    {
        for (int n = 0; n < count; ++n) {
            const QString path = u"/page%1.html"_s.arg(n);
            Connections::execute(u"INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl) "
                                 "VALUES (1, ?, ?, ?, -1, -1)"_s,
                                 {path, m_web.url(path), ++m_urlsAdded});
        }
    }

    /// The menu's sitemap run: the proposed file, the folder not opened, the upload wanted, then the
    /// answers to the ping question. `failing`: the upload window stays open with its log, and is closed.
    /// `uploadWindow`: done to the upload window when it opens.
    void generateAndUpload(std::initializer_list<Prompt::Answer> pingAnswer = {},
                           bool failing = false,
                           const ModalAnswers::Action& uploadWindow = {})
    {
        // No question whether to replace the file.
        QFile::remove(inProject(u"sitemap.xml"_s));
        m_prompter.requests.clear();
        m_prompter.script({Prompt::Answer::No, Prompt::Answer::Yes});
        m_prompter.script(pingAnswer);
        std::deque<ModalAnswers::Action> dialogs{choose(inProject(u"sitemap.xml"_s))};
        if (uploadWindow)
            dialogs.push_back(uploadWindow);
        if (failing)
            dialogs.push_back(closeNoting(&m_closed));
        ModalAnswers answers(dialogs);
        trigger(u"GEN_SITEMAP"_s);
    }

    int m_urlsAdded = 0;
    QString m_closed;
    QTemporaryDir m_webRoot;
    StaticSiteServer m_web;
    FtpTestServer m_ftp;
};

} // namespace

TEST_F(MainWindowPublishingTest, TheSitemapAddressOpenedIsThatOfTheCopyThatWentUp)
{
    const struct
    {
        const char* name;
        bool plain;
        int moreUrls;
        QString published;
    } kCases[] = {
        {"gzip copies only", false, 0, u"sitemap.xml.gz"_s},
        {"plain files too", true, 0, u"sitemap.xml"_s},
        {"an index, gzip copies only", false, 120, u"sitemap-index.xml.gz"_s},
        {"an index, plain files too", true, 0, u"sitemap-index.xml"_s},
    };

    Settings::current().SplitUrlCount = 100;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        uploadPlainFiles(c.plain);
        addUrls(c.moreUrls);
        generateAndUpload();
        EXPECT_EQ(m_prompter.texts().value(2), Translator::text(6520));
        ASSERT_TRUE(QFile::exists(QDir(m_webRoot.path()).filePath(c.published)));

        m_desktop.opened.clear();
        trigger(u"OPEN_SMWEB"_s);
        EXPECT_EQ(m_desktop.opened, QStringList{m_web.url(u"/"_s + c.published)});
    }

    // The end of the wizard's first crawl publishes and opens the same address.
    uploadPlainFiles(false);
    ASSERT_TRUE(m_window->commit());
    m_desktop.opened.clear();
    CrawlerQueue::publishAfterCrawl() = u",1,"_s;
    CrawlerQueue::crawlFinished();
    EXPECT_EQ(m_desktop.opened, QStringList{m_web.url(u"/sitemap-index.xml.gz"_s)});
}

TEST_F(MainWindowPublishingTest, AProjectThatDoesNotUploadOpensTheSitemapByItsOwnName)
{
    // The FTP tab still chooses the gzip copies, and an index is written beside the sitemap.
    m_window->findChild<QCheckBox*>(u"chkFtpOn"_s)->setChecked(false);
    Settings::current().SplitUrlCount = 100;
    addUrls(120);
    QFile::remove(inProject(u"sitemap.xml"_s));
    m_prompter.requests.clear();
    m_prompter.script({Prompt::Answer::No}); // the folder stays closed
    {
        ModalAnswers answers({choose(inProject(u"sitemap.xml"_s))});
        trigger(u"GEN_SITEMAP"_s);
    }
    ASSERT_TRUE(QFile::exists(inProject(u"sitemap-index.xml.gz"_s)));
    EXPECT_EQ(m_prompter.requests.size(), 1) << qPrintable(m_prompter.texts().join(u'|'));

    m_desktop.opened.clear();
    trigger(u"OPEN_SMWEB"_s);
    EXPECT_EQ(m_desktop.opened, QStringList{m_web.url(u"/sitemap.xml"_s)});
}

TEST_F(MainWindowPublishingTest, TheMenusUploadSaysHowItEnded)
{
    generateAndUpload();
    ASSERT_EQ(m_prompter.requests.size(), 3) << qPrintable(m_prompter.texts().join(u'|'));
    EXPECT_EQ(m_prompter.requests[2].text, Translator::text(6520));

    // With a ping address the upload's end stands above the ping question.
    Settings::current().SitemapPingUrl = m_site.url(u"/ping?sitemap="_s);
    generateAndUpload({Prompt::Answer::No});
    ASSERT_EQ(m_prompter.requests.size(), 3);
    EXPECT_EQ(m_prompter.requests[2].text, Translator::text(6520) + u"\n\n"_s + Translator::text(164));
    Settings::current().SitemapPingUrl.clear();

    // No server to log in to: the upload window keeps its log open, and the user is told after it.
    m_ftp.stop();
    generateAndUpload({}, true);
    EXPECT_EQ(m_closed, QLatin1String(UploadWindow::staticMetaObject.className()));
    ASSERT_EQ(m_prompter.requests.size(), 3);
    EXPECT_EQ(m_prompter.requests[2].text, Translator::text(6521));
    EXPECT_EQ(m_prompter.requests[2].icon, Prompt::Icon::Critical);
}

namespace {

/// The program with an FTP server on a slow line: the reply that ends an upload comes seconds late.
class MainWindowSlowFtpTest : public MainWindowPublishingTest
{
protected:
    FtpTestServer::Options ftpOptions() const override
    {
        FtpTestServer::Options options = MainWindowPublishingTest::ftpOptions();
        options.heldReply = u"226"_s;
        options.holdMs = 3000;
        return options;
    }
};

/// Measures on the window's own loop, while the window lives, the longest time its thread went without
/// running a timer.
ModalAnswers::Action measureGaps(std::shared_ptr<qint64> longestGapMs)
{
    return [longestGapMs](QWidget* window) {
        auto* pulse = new QTimer(window);
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QObject::connect(pulse, &QTimer::timeout, window, [longestGapMs, clock] {
            *longestGapMs = std::max(*longestGapMs, clock->restart());
        });
        pulse->start(20);
    };
}

} // namespace

TEST_F(MainWindowSlowFtpTest, TheProgramAnswersWhileTheServerHoldsTheReplyToItsUpload)
{
    const auto longestGapMs = std::make_shared<qint64>(0);
    generateAndUpload({}, false, measureGaps(longestGapMs));

    // The upload went through, told as it ends, and the program ran its timers all the while.
    ASSERT_EQ(m_prompter.requests.size(), 3) << qPrintable(m_prompter.texts().join(u'|'));
    EXPECT_EQ(m_prompter.requests[2].text, Translator::text(6520));
    EXPECT_TRUE(QFile::exists(QDir(m_webRoot.path()).filePath(u"sitemap.xml.gz"_s)));
    EXPECT_GT(*longestGapMs, 0);
    EXPECT_LE(*longestGapMs, 500);
}

TEST_F(MainWindowPublishingTest, TheGenerateDialogEndsWithTheCountsAndHowTheUploadEnded)
{
    addUrls(2);
    const auto generate = [this](bool failing) {
        m_prompter.requests.clear();
        // Clicked after the answer returns, so that the upload windows that follow are answered too.
        std::deque<ModalAnswers::Action> dialogs{[](QWidget* dialog) {
            QTimer::singleShot(0, dialog->findChild<QPushButton*>(u"cmdGo"_s), &QPushButton::click);
        }};
        if (failing)
            dialogs.insert(dialogs.end(), 2, closeNoting(&m_closed));
        ModalAnswers answers(dialogs);
        trigger(u"GENERATE_MAIN"_s);
        return m_prompter.texts().value(m_prompter.texts().size() - 1);
    };
    const QString written = Strings::replaceParams(Translator::text(6415), 3);
    const QString uploaded = Translator::text(6520);
    const QString message = generate(false);
    EXPECT_EQ(message,
              Translator::text(161) + u'\n' + inProject(u"sitemap.xml"_s) + u'\n'
                  + inProject(u"sitemap.xml.gz"_s) + u"\n\n"_s + written + u'\n' + uploaded + u"\n\n"_s
                  + inProject(u"urllist.txt"_s) + u'\n' + inProject(u"urllist.txt.gz"_s) + u"\n\n"_s + written
                  + u'\n' + uploaded);

    m_ftp.stop();
    EXPECT_EQ(generate(true).count(Translator::text(6521)), 2);
}

#include "MainWindowCommandsTest.moc"

namespace {

/// Answers a question box with `button` after the program's timers have had `waitMs` to run under it.
ModalAnswers::Action answerAfter(QMessageBox::StandardButton button, int waitMs)
{
    return [button, waitMs](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr) << widget->metaObject()->className();
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        answerWhen(
            box,
            [clock, waitMs] { return clock->elapsed() >= waitMs; },
            [box, button] { box->button(button)->click(); });
    };
}

} // namespace

TEST_F(MainWindowCommandsTest, ASwitchWaitingOnItsQuestionsRunsNoQueryOnTheClosedDatabase)
{
    const QString other = m_db.file(u"Other.db3"_s);
    StoreTestDb::make(other, u"INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Other')"_s);
    StoreTestDb::make(Connections::queueFileFor(other));
    Settings::current().CompressMode = 0;
    const WidgetPrompts prompts(m_prompter);
    const QtMessageLog messages;
    for (const QString& path : {other, m_db.mainPath()}) {
        SCOPED_TRACE(path.toStdString());
        ModalAnswers answers{choose(path), answerAfter(QMessageBox::No, 2500)};
        trigger(u"DB_PICK"_s);
        EXPECT_EQ(answers.pending(), 0U);
        EXPECT_EQ(Connections::dbFile(true), path);
    }
    EXPECT_EQ(messages.holding(u"database not open"_s), QStringList());
}

TEST_F(MainWindowCommandsTest, AQueueFileIsNeverOpenedAsAProjectDatabase)
{
    const QString other = m_db.file(u"Other.db3"_s);
    const QString otherQueue = Connections::queueFileFor(other);
    StoreTestDb::make(other, u"INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Other')"_s);
    StoreTestDb::make(otherQueue);
    const QString linkedQueue = m_db.file(u"Linked.db3"_s);
    ASSERT_TRUE(QFile::link(m_db.queuePath(), linkedQueue));
    const QString log = m_db.mainPath() + u"-wal"_s;
    ASSERT_TRUE(QFileInfo::exists(log));
    const QString queueText = Translator::text(743).replace(u"%1%"_s, u"%1"_s).replace(u"%2%"_s, u"%2"_s);
    const QString heldText = Translator::text(744).replace(u"%1%"_s, u"%1"_s);
    const QString takenNameText = Translator::text(745).replace(u"%1%"_s, u"%1"_s).replace(u"%2%"_s, u"%2"_s);
    const QString queueIsADatabaseText =
        Translator::text(746).replace(u"%1%"_s, u"%1"_s).replace(u"%2%"_s, u"%2"_s);
    const QString newTwinText = Translator::text(763).replace(u"%1%"_s, u"%1"_s).replace(u"%2%"_s, u"%2"_s);
    const QString twinText = Translator::text(764).replace(u"%1%"_s, u"%1"_s).replace(u"%2%"_s, u"%2"_s);
    // A database whose ending "New database" takes in capitals, and a link to another database's queue.
    const QString upper = m_db.file(u"Up.DB3"_s);
    StoreTestDb::make(upper, u"INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Up')"_s);
    StoreTestDb::make(Connections::queueFileFor(upper));
    const QString alias = m_db.file(u"Alias.db3"_s);
    ASSERT_TRUE(QFile::link(otherQueue, alias));
    // A project database of the user's that a new database "Fresh.db3" would take for its queue file.
    const QString freshQueue = m_db.file(u"Fresh-Queue.db3"_s);
    StoreTestDb::make(freshQueue, u"INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Mine')"_s);
    const QByteArray freshQueueBytes = readBytes(freshQueue);
    // Two databases whose names differ only in the letter case of the ending, and so have one queue file.
    const QString pair = m_db.file(u"Pair.db3"_s);
    const QString pairUpper = m_db.file(u"Pair.DB3"_s);
    for (const QString& path : {pair, pairUpper})
        StoreTestDb::make(path, u"INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Pair')"_s);
    StoreTestDb::make(Connections::queueFileFor(pair));
    Settings::current().CompressMode = 0;
    Settings::current().DatabaseFileLast.at(3) = m_db.queuePath();
    Settings::current().DatabaseFileLast.at(4) = pair;
    const auto recent = Settings::current().DatabaseFileLast;

    struct Row
    {
        const char* name;
        QString key;
        QString chosen; // empty: the recent entry
        QString refusal;
    };

    const Row kRows[] = {
        {"the open database's queue file",
         u"DB_PICK"_s,
         m_db.queuePath(),
         queueText.arg(m_db.queuePath(), m_db.mainPath())},
        {"the open queue file through a link",
         u"DB_PICK"_s,
         linkedQueue,
         queueText.arg(linkedQueue, m_db.mainPath())},
        {"another database's queue file", u"DB_PICK"_s, otherQueue, queueText.arg(otherQueue, other)},
        {"the open database's log", u"DB_PICK"_s, log, heldText.arg(log)},
        {"a recent entry naming the queue file",
         u"DB_03"_s,
         {},
         queueText.arg(m_db.queuePath(), m_db.mainPath())},
        {"the queue file of a database ending in capitals",
         u"DB_PICK"_s,
         Connections::queueFileFor(upper),
         queueText.arg(Connections::queueFileFor(upper), upper)},
        {"a link to another database's queue file", u"DB_PICK"_s, alias, queueText.arg(alias, other)},
        {"a new database by another database's queue-file name",
         u"DB_NEW"_s,
         m_db.file(u"New-Queue.db3"_s),
         takenNameText.arg(m_db.file(u"New-Queue.db3"_s), m_db.file(u"New.db3"_s))},
        {"a new database whose queue-file name is a project database",
         u"DB_NEW"_s,
         m_db.file(u"Fresh.db3"_s),
         queueIsADatabaseText.arg(m_db.file(u"Fresh.db3"_s), freshQueue)},
        {"a new database whose name differs from the open one's in the case of the ending",
         u"DB_NEW"_s,
         m_db.file(u"Test.DB3"_s),
         newTwinText.arg(m_db.file(u"Test.DB3"_s), m_db.mainPath())},
        {"a database with a twin that differs in the case of the ending",
         u"DB_PICK"_s,
         pairUpper,
         twinText.arg(pairUpper, pair)},
        {"a recent entry naming a database with a twin", u"DB_04"_s, {}, twinText.arg(pair, pairUpper)},
    };
    StoreTestDb::make(m_db.file(u"New.db3"_s));
    const QString caption = m_window->windowTitle();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        m_prompter.requests.clear();
        {
            // A switch that went through would stop in the new-project wizard: it fails the row instead.
            ModalAnswers answers(row.chosen.isEmpty() ? std::deque<ModalAnswers::Action>{}
                                                      : std::deque<ModalAnswers::Action>{choose(row.chosen)},
                                 ModalAnswers::Unexpected::Fail);
            trigger(row.key);
            EXPECT_EQ(answers.pending(), 0U);
        }
        EXPECT_EQ(m_prompter.texts(), QStringList{row.refusal});
        // Nothing was closed, asked, created or remembered.
        EXPECT_TRUE(Connections::main().isOpen());
        EXPECT_EQ(Connections::dbFile(true), m_db.mainPath());
        EXPECT_EQ(Settings::current().DatabaseFileLast, recent);
        EXPECT_EQ(m_window->windowTitle(), caption);
        EXPECT_EQ(projects(), 1);
        EXPECT_FALSE(QFileInfo::exists(m_db.file(u"Test-Queue-Queue.db3"_s)));
        EXPECT_FALSE(QFileInfo::exists(m_db.file(u"New-Queue.db3"_s)));
        EXPECT_EQ(StoreTestDb::scalar(otherQueue, u"SELECT count(*) FROM Projects"_s).toInt(), 0);
        EXPECT_FALSE(QFileInfo::exists(m_db.file(u"Fresh.db3"_s)));
        EXPECT_FALSE(QFileInfo::exists(m_db.file(u"Alias-Queue.db3"_s)));
        EXPECT_FALSE(QFileInfo::exists(m_db.file(u"Test.DB3"_s)));
    }
    EXPECT_EQ(Connections::scalar(Connections::queue(), u"SELECT count(*) FROM Projects"_s).toInt(), 0);
    EXPECT_TRUE(readBytes(freshQueue) == freshQueueBytes) << "the user's database was changed";

    // A file named like a queue file with no database beside it is a project database like any other, and
    // so is a database ending in capitals, alone or with a second name in another case that leads to it.
    const QString mine = m_db.file(u"Mine-Queue.db3"_s);
    StoreTestDb::make(mine, u"INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Mine')"_s);
    const QString same = m_db.file(u"Same.db3"_s);
    StoreTestDb::make(same, u"INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Same')"_s);
    ASSERT_TRUE(QFile::link(same, m_db.file(u"Same.DB3"_s)));
    for (const QString& path : {mine, upper, same}) {
        SCOPED_TRACE(path.toStdString());
        m_prompter.requests.clear();
        {
            ModalAnswers answers({choose(path)}, ModalAnswers::Unexpected::Fail);
            trigger(u"DB_PICK"_s);
            EXPECT_EQ(answers.pending(), 0U);
        }
        EXPECT_EQ(Connections::dbFile(true), path);
        EXPECT_TRUE(Connections::main().isOpen());
        EXPECT_EQ(projects(), 1);
    }
}
