/*
 * Implements the store's host interface on top of the main window. View, caption and
 * recent-database calls forward to MainWindow. The file pickers go through FileDialogs with the
 * window as parent. Opening folders, files and web pages shares one desktop helper that also logs
 * what it cannot open. The sitemap run after a crawl goes to the MainCommands given at
 * construction. openProgress returns a WindowProgress whose life matches the operation's: its
 * constructor opens the window and pushes the wait cursor, and its destructor undoes both.
 */
#include "ui/window/ProgramHost.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/Log.h"
#include "foundation/ui/DesktopOpen.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/ProgressWindow.h"
#include "ui/window/MainCommands.h"
#include "ui/window/MainWindow.h"

namespace {

/// The store's progress in the small progress window, with the busy pointer while it is open.
class WindowProgress final : public StoreProgress
{
public:
    // The window is created and shown at once. The cursor is pushed here and popped only in the
    // destructor, so each object accounts for exactly one push.
    WindowProgress(QWidget* owner, const QString& caption)
        : m_window(new ProgressWindow(owner))
    {
        m_window->setWindowTitle(caption);
        m_window->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    ~WindowProgress() override
    {
        QApplication::restoreOverrideCursor();
        // If the window is already gone, the QPointer is null and only the cursor is restored.
        if (m_window) {
            // The window refuses a close; it goes with its operation.
            m_window->hide();
            m_window->deleteLater();
        }
    }

    // Copies would each restore the cursor and delete the same window.
    WindowProgress(const WindowProgress&) = delete;
    WindowProgress& operator=(const WindowProgress&) = delete;

    void setLabel(const QString& text) override
    {
        if (m_window)
            m_window->lblInfo()->setText(text);
    }

    void setMaximum(qint64 maximum) override
    {
        m_scale = 1;
        // Scales the same way as the writer progress: 3,000,000,000 gives scale 10 and a bar
        // maximum of 300,000,000. The value goes back to 0 whenever the maximum changes.
        while (maximum / m_scale > std::numeric_limits<int>::max())
            m_scale *= 10;
        if (m_window) {
            m_window->pbStatus()->setMaximum(int(std::max<qint64>(maximum, 0) / m_scale));
            m_window->pbStatus()->setValue(0);
        }
    }

    void setValue(qint64 value) override
    {
        if (m_window)
            m_window->pbStatus()->setValue(int(std::max<qint64>(value, 0) / m_scale));
    }

    void setBarVisible(bool visible) override
    {
        if (m_window)
            m_window->pbStatus()->setVisible(visible);
    }

private:
    QPointer<ProgressWindow> m_window;
    qint64 m_scale = 1;
};

void openWithDesktop(const QString& target)
{
    // A failed open is also written to the log under StoreHost, together with the target.
    if (!DesktopOpen::openOrTell(target))
        Log::write(QStringLiteral("StoreHost"), QStringLiteral("Cannot open: ") + target);
}

} // namespace

ProgramHost::ProgramHost(MainWindow& window, MainCommands& commands)
    : m_window(window)
    , m_commands(commands)
{
}

void ProgramHost::generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags)
{
    m_commands.generateSitemap(projectId, flags);
}

void ProgramHost::hideCrawlWatchWindow()
{
    if (CrawlWatchWindow* watch = m_window.crawlWatchWindow())
        watch->hide();
}

void ProgramHost::refreshUrlList()
{
    m_window.refreshUrlList();
}

void ProgramHost::releaseDataViews()
{
    m_window.releaseDataViews();
}

void ProgramHost::bindDataViews()
{
    m_window.bindDataViews();
}

void ProgramHost::addProject()
{
    // The store's Add maps to the window's add for an empty project list.
    m_window.addProjectToEmptyList();
}

void ProgramHost::showRecentDatabases()
{
    m_window.showRecentDatabases();
}

void ProgramHost::setCaption(const QString& caption)
{
    m_window.setWindowTitle(caption);
}

QString ProgramHost::pickSaveFile(const QString& proposedPath, const QString& filter)
{
    return FileDialogs::saveFile(&m_window, proposedPath, filter);
}

QString ProgramHost::pickSaveTarget(const QString& proposedPath,
                                    const QString& filter,
                                    const std::function<bool(const QString&)>& refused)
{
    // The refused callback goes to the dialog unchanged, so the caller decides which chosen paths
    // are rejected.
    return FileDialogs::saveFile(&m_window, proposedPath, filter, refused);
}

QString ProgramHost::pickOpenFile(const QString& startPath, const QString& filter)
{
    return FileDialogs::openFile(&m_window, startPath, filter);
}

// Folders, files and web pages all go through the same desktop helper.
void ProgramHost::openFolder(const QString& path)
{
    openWithDesktop(path);
}

void ProgramHost::openFile(const QString& path)
{
    openWithDesktop(path);
}

void ProgramHost::openWebPage(const QString& url)
{
    openWithDesktop(url);
}

void ProgramHost::showNotice(const QString& caption, const QString& text, int seconds)
{
    NoticeWindow::showNotice(caption, text, seconds);
}

std::unique_ptr<StoreProgress> ProgramHost::openProgress(const QString& caption)
{
    // Ownership passes to the caller. Destroying the returned object closes the window and
    // restores the cursor.
    return std::make_unique<WindowProgress>(&m_window, caption);
}
