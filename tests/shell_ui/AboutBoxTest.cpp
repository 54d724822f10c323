/*
 * Tests the about box with a language file in which text n reads "#n", so each label shows which
 * text numbers it uses, under a German default locale and a change date of 5 March 2008.
 * SearchPath sets PATH to a temporary folder that does or does not hold an executable hardinfo
 * script. openBox replaces the box's program starter with a lambda that records the program and
 * returns m_starts. The tests check label texts, what Enter and Esc do on each button, and the
 * message shown when no program can be started.
 */
#include "shell/ui/AboutBox.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ShellWindowsWorld.h"
#include "foundation/AppInfo.h"
#include "support/RecordingPrompter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns "(missing)" instead of dereferencing null, so a wrong object name shows up in the failed
// comparison.
QString labelText(const QWidget& window, const QString& name)
{
    const auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : u"(missing)"_s;
}

/// A search path of one folder, with or without a system information program in it.
class SearchPath
{
public:
    // The previous PATH is saved before it is replaced and restored by the destructor, so
    // instances must be scoped and never overlap.
    explicit SearchPath(bool withProgram)
        : m_previous(qgetenv("PATH"))
    {
        if (withProgram) {
            QFile program(m_dir.filePath(u"hardinfo"_s));
            EXPECT_TRUE(program.open(QIODevice::WriteOnly));
            // A shell script that exits 0, made executable for its owner only.
            program.write("#!/bin/sh\nexit 0\n");
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH holds only the temporary folder, so hardinfo can be found only when the script was
        // written.
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }

    ~SearchPath() { qputenv("PATH", m_previous); }

    QString program() const { return m_dir.filePath(u"hardinfo"_s); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

/// Every text of the about box from a language file in which text n reads "#n", a point as date separator
/// and the program of version 1.23 rev. 286 changed on 5 March 2008.
class AboutBoxTest : public testing::Test
{
protected:
    AboutBoxTest()
    {
        m_world.writeLanguage(u"EN"_s,
                              u"Numbers"_s,
                              {{1, u"#1"_s},
                               {75, u"#75"_s},
                               {79, u"#79"_s},
                               {83, u"#83"_s},
                               {87, u"#87"_s},
                               {101, u"#101"_s},
                               {102, u"#102"_s},
                               {103, u"#103"_s}});
        ShellWindowsWorld::useLanguage(u"EN"_s);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        AppInfo::setVersion(AppInfo::versionTextFor(1, 23, 286));
    }

    /// An about box that records what it starts instead of starting it.
    AboutBox& openBox()
    {
        m_box = std::make_unique<AboutBox>(QDate(2008, 3, 5));
        m_box->setProgramStarter([this](const QString& program) {
            m_started << program;
            return m_starts;
        });
        m_box->show();
        // Waiting until the window is exposed lets the key and mouse events sent afterwards reach
        // a visible box.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_box.get()));
        return *m_box;
    }

    QPushButton* button(const QString& name) const { return m_box->findChild<QPushButton*>(name); }

    ShellWindowsWorld m_world;
    RecordingPrompter m_prompter;
    std::unique_ptr<AboutBox> m_box;
    QStringList m_started;
    bool m_starts = true;
};

} // namespace

TEST_F(AboutBoxTest, ShowsVersionLineWithTheLocalesDateSeparator)
{
    const AboutBox& box = openBox();
    // The version line is text 1, "v1.23 rev. 286", " / ", the change date with the German
    // separator (05.03.2008) and a trailing space.
    EXPECT_EQ(labelText(box, u"lblVersion"_s), u"#1 v1.23 rev. 286 / 05.03.2008 "_s);
    EXPECT_EQ(labelText(box, u"lblDisclaimer"_s), u"#101 #102 #103 "_s);
    EXPECT_TRUE(labelText(box, u"lblCopy"_s).contains(u"2008"_s)) << qPrintable(labelText(box, u"lblCopy"_s));
    EXPECT_EQ(box.windowTitle(), u"#83"_s);
    EXPECT_EQ(button(u"cmdOK"_s)->text(), u"#75"_s);
    EXPECT_EQ(button(u"cmdSysInfo"_s)->text(), u"#79"_s);

    // Under a US locale dateText still gives day, month, year (05/03/2008); only the separator
    // follows the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(AboutBox::dateText(QDate(2008, 3, 5)), u"05/03/2008"_s);
}

// Esc closes the box from either button; Enter on cmdSysInfo starts the hardinfo found on PATH and
// leaves the box open, while Enter on OK closes it. No message appears in any case.
TEST_F(AboutBoxTest, KeysCloseOrStartAsTheirButtonSays)
{
    struct Case
    {
        const char* name;
        const char* focused;
        Qt::Key key;
        bool closes;
        bool starts;
    };

    const Case kCases[] = {
        {"Esc on System-Info", "cmdSysInfo", Qt::Key_Escape, true, false},
        {"Enter on System-Info", "cmdSysInfo", Qt::Key_Return, false, true},
        {"Enter on OK", "cmdOK", Qt::Key_Return, true, false},
        {"Esc on OK", "cmdOK", Qt::Key_Escape, true, false},
    };
    const SearchPath path(true);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_started.clear();
        AboutBox& box = openBox();
        QPushButton* focused = button(QString::fromLatin1(c.focused));
        box.activateWindow();
        focused->setFocus();
        QTest::keyClick(focused, c.key);
        EXPECT_EQ(box.isVisible(), !c.closes);
        EXPECT_EQ(m_started, c.starts ? QStringList{path.program()} : QStringList());
        EXPECT_TRUE(m_prompter.requests.isEmpty());
    }
}

// Both when nothing is on PATH (although the starter would succeed) and when the starter reports
// failure, the box shows text 87 once with no icon and an OK button, and stays open.
TEST_F(AboutBoxTest, WithoutAProgramToStartItSaysSo)
{
    struct Case
    {
        const char* name;
        bool programThere;
        bool starts;
    };

    const Case kCases[] = {{"none on the path", false, true}, {"fails to start", true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const SearchPath path(c.programThere);
        m_prompter.requests.clear();
        m_starts = c.starts;
        AboutBox& box = openBox();
        QTest::mouseClick(button(u"cmdSysInfo"_s), Qt::LeftButton);
        ASSERT_EQ(m_prompter.requests.size(), 1);
        EXPECT_EQ(m_prompter.requests.first().text, u"#87"_s);
        EXPECT_EQ(m_prompter.requests.first().icon, Prompt::Icon::None);
        EXPECT_EQ(m_prompter.requests.first().buttons, Prompt::Buttons::Ok);
        EXPECT_TRUE(box.isVisible());
    }
}
