/*
 * Sets up and tears down the shared state that the shell window tests need. Settings are read
 * afresh, the process translator is replaced by one reading the temporary language folder, and the
 * window translation procedures are installed. The destructor closes windows first and flushes
 * deferred deletes, and only then puts back the saved translator and locale and clears the
 * procedures. Language files must be written or copied into the folder before useLanguage loads
 * them, since the cache holds whatever files exist at that moment.
 */
#include "ShellWindowsWorld.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "foundation/ui/FormTranslation.h"
#include "shell/ui/WindowTranslations.h"

ShellWindowsWorld::ShellWindowsWorld()
    : m_translator(Translator::current())
{
    Settings::read();
    Translator::current() = Translator(m_languages.path());
    // English is chosen at once, while the folder may still be empty; tests that add files
    // afterwards call useLanguage again to load them.
    useLanguage(QStringLiteral("EN"));
    // The windows translate themselves through the program's table of procedures.
    FormTranslation::clearProcedures();
    WindowTranslations::install();
}

ShellWindowsWorld::~ShellWindowsWorld()
{
    // Windows that closed themselves are deleted later; nothing of them may outlive the test.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->close();
    // Runs the pending deletes now, so windows that delete themselves on close are gone before the
    // translator they used is put back.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Translator::current() = m_translator;
    QLocale::setDefault(m_locale);
    FormTranslation::clearProcedures();
}

void ShellWindowsWorld::writeLanguage(const QString& code,
                                      const QString& displayName,
                                      std::initializer_list<std::pair<int, QString>> texts) const
{
    QString content =
        QStringLiteral("[General]\r\nLanguage=") + displayName + QStringLiteral("\r\n\r\n[Strings]\r\n");
    for (const auto& [number, text] : texts)
        content += QStringLiteral("String%1=%2\r\n").arg(number, 5, 10, QLatin1Char('0')).arg(text);
    QFile file(m_languages.filePath(QStringLiteral("Strings") + code + QStringLiteral(".INI")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
}

void ShellWindowsWorld::copyEnglish() const
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/lang/StringsEN.INI"),
                            m_languages.filePath(QStringLiteral("StringsEN.INI"))));
}

void ShellWindowsWorld::useLanguage(const QString& code)
{
    Translator::current().setLanguageCode(code);
    Translator::current().loadCache();
}
