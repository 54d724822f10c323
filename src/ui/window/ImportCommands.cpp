/*
 * Runs the main window's imports, most through a window-side host that answers the import code's
 * requests for a file dialog, a progress display and a closing notice. Each command builds its
 * host on the stack, so the host's destructor closes any progress window and restores the pointer
 * when the import returns. The site-search import runs without a host, and every import's result
 * is discarded.
 */
#include "ui/window/ImportCommands.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/ProgressWindow.h"
#include "sources/FolderTreeImport.h"
#include "sources/ImportHost.h"
#include "sources/RobotsTxtImport.h"
#include "sources/ServerLogImport.h"
#include "sources/SiteSearchImport.h"
#include "sources/SitemapImport.h"

namespace {

/// The imports' window side: the open dialog, a progress window with the busy pointer, the closing
/// notice.
class WindowImportHost final : public ImportHost
{
public:
    explicit WindowImportHost(QWidget* owner);
    ~WindowImportHost() override;
    WindowImportHost(const WindowImportHost&) = delete;
    WindowImportHost& operator=(const WindowImportHost&) = delete;

    QString chooseFile(const QString& title, const QString& filter) override;
    void progress(const QString& caption, const QString& label, qint64 value, qint64 maximum) override;
    void progressDone() override;
    void notice(const QString& caption, const QString& text, int seconds) override;

private:
    QWidget* m_owner;
    QPointer<ProgressWindow> m_window;
};

WindowImportHost::WindowImportHost(QWidget* owner)
    : m_owner(owner)
{
}

// Closing here balances the wait cursor pushed by the first progress call, even when an import
// returns without calling progressDone.
WindowImportHost::~WindowImportHost()
{
    progressDone();
}

QString WindowImportHost::chooseFile(const QString& title, const QString& filter)
{
    return FileDialogs::openFile(m_owner, {}, filter, title);
}

// The first call opens the progress window and pushes the wait cursor; later calls only update its
// title, label and bar.
void WindowImportHost::progress(const QString& caption, const QString& label, qint64 value, qint64 maximum)
{
    if (!m_window) {
        m_window = new ProgressWindow(m_owner);
        m_window->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_window->setWindowTitle(caption);
    m_window->lblInfo()->setText(label);
    // The bar counts in int; large counts are scaled down together.
    qint64 scale = 1;
    // Example: a maximum of 3,000,000,000 is above the int limit of 2,147,483,647, so scale
    // becomes 10 and the bar runs to 300,000,000. A negative maximum counts as 0, and the value is
    // clamped into 0..maximum before it is scaled.
    while (maximum / scale > std::numeric_limits<int>::max())
        scale *= 10;
    m_window->pbStatus()->setMaximum(int(std::max<qint64>(maximum, 0) / scale));
    m_window->pbStatus()->setValue(int(std::clamp<qint64>(value, 0, std::max<qint64>(maximum, 0)) / scale));
    // Lets the window repaint and take input while the import loops on the calling thread.
    QApplication::processEvents();
}

void WindowImportHost::progressDone()
{
    if (!m_window)
        return;
    // The window refuses a close; it goes when its operation is done.
    m_window->hide();
    // deleteLater deletes the window once control is back in the event loop. Clearing the pointer
    // makes a later progress call open a fresh window.
    m_window->deleteLater();
    m_window = nullptr;
    QApplication::restoreOverrideCursor();
}

void WindowImportHost::notice(const QString& caption, const QString& text, int seconds)
{
    NoticeWindow::showNotice(caption, text, seconds);
}

} // namespace

void ImportCommands::folder(QWidget* window, qint32 projectId)
{
    WindowImportHost host(window);
    static_cast<void>(FolderTreeImport::run(projectId, host));
}

void ImportCommands::serverLog(QWidget* window, qint32 projectId)
{
    WindowImportHost host(window);
    static_cast<void>(ServerLogImport::run(projectId, host));
}

void ImportCommands::siteSearch(qint32 projectId)
{
    static_cast<void>(SiteSearchImport::run(projectId, false));
}

void ImportCommands::sitemap(QWidget* window, qint32 projectId)
{
    WindowImportHost host(window);
    static_cast<void>(SitemapImport::run(projectId, host));
}

void ImportCommands::robotsTxt(qint32 projectId)
{
    RobotsTxtOptions options;
    options.saveOnly = false;
    options.silent = false;
    // With no owner widget, this import's dialogs and progress window have no parent window.
    WindowImportHost host(nullptr);
    static_cast<void>(RobotsTxtImport::run(projectId, options, host));
}
