#pragma once
#include <initializer_list>
#include <utility>

#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include "foundation/Translator.h"
#include "support/ProcessStateReset.h"
#include "support/TestHome.h"

/// A fresh program folder with default settings, the program's own translator pointed at a folder of
/// language files that the test writes, and the locale put back afterwards.
class ShellWindowsWorld
{
public:
    ShellWindowsWorld();
    ~ShellWindowsWorld();
    ShellWindowsWorld(const ShellWindowsWorld&) = delete;
    ShellWindowsWorld& operator=(const ShellWindowsWorld&) = delete;

    /// The folder of the language files.
    QString languages() const { return m_languages.path(); }

    /// Writes "Strings<code>.INI" with its display name and texts (CR LF line ends).
    void writeLanguage(const QString& code,
                       const QString& displayName,
                       std::initializer_list<std::pair<int, QString>> texts) const;

    /// Copies the program's English language file into the folder.
    void copyEnglish() const;

    /// Makes the language current in the translator (cache loaded).
    static void useLanguage(const QString& code);

private:
    TestHome m_home;
    ProcessStateReset m_reset;
    QTemporaryDir m_languages;
    Translator m_translator;
    QLocale m_locale;
};
