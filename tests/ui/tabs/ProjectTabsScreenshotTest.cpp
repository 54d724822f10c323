/*
 * Fills one project with values on the General, FTP and Automation settings, shows the window on
 * that project, and saves pictures of the Project tab and of each Settings page into a temporary
 * folder. For every Settings page it also runs the layout checker, reporting each problem as a
 * failure with the page name. It then checks that the FTP frame is visible on the FTP page and
 * that the automation info label sits above the command field.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "store/Connections.h"
#include "support/LayoutCheck.h"
#include "ui/tabs/ProjectTabsFixture.h"

/// Pictures of the Project tab and the Settings tab's three pages, for a look by eye.
TEST_F(ProjectTabsTest, Screenshots)
{
    const qint32 id = addProject(
        {.name = QStringLiteral("Example shop"), .mainUrl = QStringLiteral("http://www.example.com/shop/")});
    // Gives the settings pages non-default values, including FTP options and an end command, for
    // the pictures to show.
    Connections::execute(
        QStringLiteral("UPDATE Projects SET ExtentionList = 'htm,html,php', "
                       "FtpSettings = 'FtpOn=1\tFtpXML=1\tHost=ftp.example.com\tPort=21', "
                       "SimpleAutomation = -1, AutoEndCommand = '/usr/bin/notify-send done', "
                       "CrawlPriority = 100 WHERE ProjectId = ?"),
        {id});
    m_window->resize(900, 640);
    m_window->show();
    m_window->select(id);

    const QString folder = QDir::tempPath() + QStringLiteral("/projecttabs-screens");
    ASSERT_TRUE(QDir().mkpath(folder));
    m_window->showTab(MainTab::Project);
    EXPECT_TRUE(m_window->tabs->grab().save(folder + QStringLiteral("/project.png")));
    m_window->showTab(MainTab::Settings);
    const char* pages[] = {"general", "ftp", "automation"};
    for (int page = 0; page < 3; ++page) {
        m_window->settingsTab->pages().setCurrentIndex(page);
        // Lets the page switch be processed before the page is grabbed and its geometry checked.
        QApplication::processEvents();
        EXPECT_TRUE(m_window->tabs->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(pages[page])
                                                + QStringLiteral(".png")));
        // Each layout problem becomes its own failure, prefixed by the page name.
        for (const QString& problem : LayoutCheck::problems(*m_window))
            ADD_FAILURE() << pages[page] << ": " << qPrintable(problem);
        if (page == 1) {
            EXPECT_TRUE(m_window->find<QWidget>("fraFTP")->isVisible());
        }
    }
    // The automation text speaks of "the command below".
    EXPECT_LT(m_window->find<QWidget>("lblInfoAuto")->y(), m_window->find<QWidget>("txtAutoEndCommand")->y());
}
