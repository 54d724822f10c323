#include <iostream>

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "ShellWindowsWorld.h"
#include "foundation/AppInfo.h"
#include "foundation/Settings.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/OptionsDialog.h"
#include "support/LayoutCheck.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void save(QWidget& window, const QString& name)
{
    const QString file = QDir::temp().filePath(name);
    ASSERT_TRUE(window.grab().save(file));
    std::cout << "Picture: " << file.toStdString() << std::endl;
    for (const QString& problem : LayoutCheck::problems(window))
        ADD_FAILURE() << qPrintable(name) << ": " << qPrintable(problem);
}

} // namespace

/// Pictures of the options dialog's four tabs and of the about box, in English and in numbered texts, saved
/// to the temporary folder for a look; every caption shows whole and no control lies over another.
TEST(ShellWindowsScreenshot, OptionsTabsAndAboutBox)
{
    ShellWindowsWorld world;
    world.copyEnglish();
    world.writeLanguage(u"DE"_s, u"Deutsch"_s, {});
    ShellWindowsWorld::useLanguage(u"EN"_s);
    AppInfo::initVersion();
    Settings::current().ProxyOn = true;
    Settings::current().ProxyServer = u"proxy.example.com:8080"_s;
    Settings::current().UserAgentLast[1] = u"Quarrimondel/v2.00 rev. 1 (https://www.quarrimondel.test/)"_s;
    Settings::current().UserAgent = Settings::current().UserAgentLast[1];

    for (const LayoutLanguage::Texts texts : LayoutLanguage::kAll) {
        const LayoutLanguage language(texts);
        const QString suffix = texts == LayoutLanguage::Texts::English ? QString() : u"_numbers"_s;
        OptionsDialog options(world.languages());
        options.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
        auto* tabs = options.findChild<QTabWidget*>(u"SSTab1"_s);
        ASSERT_EQ(tabs->count(), 4);
        for (int tab = 0; tab < 4; ++tab) {
            tabs->setCurrentIndex(tab);
            EXPECT_TRUE(tabs->widget(tab)->isVisible());
            save(options, u"Quarrimondel_Options_Tab%1%2.png"_s.arg(tab).arg(suffix));
        }

        AboutBox about(AboutBox::programFileDate());
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        // The about box is for the version and the disclaimer.
        EXPECT_TRUE(about.findChild<QLabel*>(u"lblVersion"_s)->text().contains(AppInfo::version()));
        EXPECT_FALSE(about.findChild<QLabel*>(u"lblDisclaimer"_s)->text().trimmed().isEmpty());
        save(about, u"Quarrimondel_About%1.png"_s.arg(suffix));
    }
}
