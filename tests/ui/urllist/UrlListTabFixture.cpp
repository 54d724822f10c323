/*
 * Drives the URL list tab over a test database for the tests. SetUp fixes the sort and show-count
 * settings and adds one project. addUrl writes rows straight into URLs, and openTab builds and
 * shows the tab on that project. The other helpers find widgets and menu actions by object name,
 * read the grid through its model and selection model, and read single columns back from the
 * database. DesktopRecorder takes over the http, https and file URL handlers for as long as it
 * exists.
 */
#include "ui/urllist/UrlListTabFixture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>

#include "foundation/Settings.h"
#include "foundation/ui/NoticeWindow.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/UrlKeys.h"
#include "ui/urllist/UrlListModel.h"

namespace {

// The constructor and destructor walk this same list, so every handler the recorder sets is
// removed again.
const char* const kSchemes[] = {"http", "https", "file"};

} // namespace

DesktopRecorder::DesktopRecorder()
{
    // Qt calls the slot named "open" on this object with each URL, so the address lands in opened
    // instead of reaching the desktop.
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

DesktopRecorder::~DesktopRecorder()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UrlListTabTest::SetUp()
{
    // The base runs first so the database exists before the settings and the project are written.
    StoreDataTest::SetUp();
    Settings& settings = Settings::current();
    // Every test starts from the same order, Manual then Url, with sort column 0, order 1 and up
    // to 5000 rows; tests that need other values set them before openTab.
    settings.UrlSortFields = QStringLiteral("Manual,Url");
    settings.UrlSortColumn = 0;
    settings.UrlSortOrder = 1;
    settings.UrlShowCount = 5000;
    m_project = addProject();
    // The context reports this project as current to the tab.
    m_context.projectId = m_project;
}

void UrlListTabTest::TearDown()
{
    // The tab goes before the store is torn down. Notices still open are closed so they don't show
    // up in the next test.
    m_tab.reset();
    takeNotices();
    StoreDataTest::TearDown();
}

qint64 UrlListTabTest::addUrl(const TestUrl& url)
{
    ProjectRecord project;
    EXPECT_TRUE(project.load(m_project));
    // The key comes from the project's own record, so a row added here hashes the same way as one
    // the tab writes.
    const UrlKey key = UrlKeys::storeKey(url.url, project);
    // URL holds the first 125 characters of the key's URL and FullURL holds all of it. Only the
    // failure of the write is checked.
    const Result<int> written = Connections::write(
        Connections::main(),
        QStringLiteral(
            "INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Manual, Include, Crawl, Priority, "
            "Frequency, Title) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {m_project,
         key.url.left(125),
         key.url,
         key.hash,
         url.manual,
         url.include,
         url.crawl,
         url.priority,
         url.frequency,
         url.title});
    EXPECT_TRUE(bool(written));
    // The highest UrlId is returned as the id of the row just written.
    return mainValue(QStringLiteral("SELECT MAX(UrlId) FROM URLs")).toLongLong();
}

void UrlListTabTest::openTab()
{
    m_tab = std::make_unique<UrlListTab>(m_context);
    // Pointing the context at the tab lets commit() write the tab's pending rows.
    m_context.view = m_tab.get();
    m_tab->resize(900, 600);
    m_tab->show();
    m_tab->showProject(m_project, true);
}

QPushButton* UrlListTabTest::button(const QString& name) const
{
    auto* found = m_tab->findChild<QPushButton*>(name);
    // A missing button is reported with its name, and the null is still returned.
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

QAction* UrlListTabTest::bulkAction(const QString& key) const
{
    auto* menu = m_tab->findChild<QMenuBar*>(QStringLiteral("suiURLs"));
    // Actions are searched only under the menu bar named suiURLs. If that bar is missing the
    // search is skipped, and the failure names the key.
    auto* found = menu ? menu->findChild<QAction*>(key) : nullptr;
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
}

QTableView* UrlListTabTest::grid() const
{
    return m_tab->findChild<QTableView*>(QStringLiteral("tdgUrls"));
}

QStringList UrlListTabTest::shownUrls() const
{
    QStringList urls;
    const QAbstractItemModel* model = grid()->model();
    // Rows are read in the Url column, so the list follows whatever order the grid currently
    // shows.
    for (int row = 0; row < model->rowCount(); ++row)
        urls << model->index(row, UrlListModel::Url).data().toString();
    return urls;
}

QStringList UrlListTabTest::selectedUrls() const
{
    QStringList urls;
    const QAbstractItemModel* model = grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (grid()->selectionModel()->isRowSelected(row))
            urls << model->index(row, UrlListModel::Url).data().toString();
    }
    return urls;
}

QString UrlListTabTest::currentUrl() const
{
    const QModelIndex current = grid()->selectionModel()->currentIndex();
    // The current index may be in any column; its row is read in the Url column. With no current
    // index the result is empty.
    return current.isValid() ? grid()->model()->index(current.row(), UrlListModel::Url).data().toString()
                             : QString();
}

void UrlListTabTest::selectUrls(const QStringList& urls)
{
    QItemSelectionModel* selection = grid()->selectionModel();
    // The old selection is cleared so that only the given URLs end up selected.
    selection->clearSelection();
    const QStringList shown = shownUrls();
    for (const QString& url : urls) {
        const int row = int(shown.indexOf(url));
        // A URL that is not shown ends this helper here, leaving the earlier URLs selected and the
        // current index unchanged.
        ASSERT_GE(row, 0) << url.toStdString();
        selection->select(grid()->model()->index(row, UrlListModel::Url),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // NoUpdate moves the current index to the first URL without touching the selection made above.
    // An empty list only clears the selection.
    if (!urls.isEmpty())
        selection->setCurrentIndex(
            grid()->model()->index(int(shown.indexOf(urls.first())), UrlListModel::Url),
            QItemSelectionModel::NoUpdate);
}

QVariant UrlListTabTest::urlValue(const QString& url, const QString& column) const
{
    // The column name is one of the test's own constants.
    return mainValue(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM URLs WHERE FullURL = ?"),
                     {url});
}

QStringList UrlListTabTest::takeNotices() const
{
    // Pending events run first so that notices posted by the last action exist as top-level
    // windows.
    QApplication::processEvents();
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* notice = qobject_cast<NoticeWindow*>(widget)) {
            // The text comes from the notice's lblInfo label. Deleting the window means a later
            // call won't report it again.
            texts << notice->findChild<QLabel*>(QStringLiteral("lblInfo"))->text();
            delete notice;
        }
    }
    return texts;
}
