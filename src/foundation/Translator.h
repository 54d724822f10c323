#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/IniFile.h"

/// Numbered interface texts in the chosen language, falling back to English.
///
/// Texts come from the language files "Strings" + code + ".INI" (found without regard to letter case)
/// in the resource folder, section "Strings", keys "String" + the five-digit number. `LoadCache` reads
/// the chosen file once; `T` answers from that cache, else from the file itself, and an empty text
/// from "StringsEN.INI".
/// One language file of the resource folder.
struct TranslatorLanguage
{
    QString code; ///< the two characters of the file name, as written there
    QString name; ///< key "Language" of section "General", or "(Unknown)"
};

class Translator
{
public:
    /// folder: where the language files are; empty means the program's resource folder.
    explicit Translator(const QString& folder = QString());

    QString languageCode() const { return m_languageCode; }

    /// Reads the language files from another folder (empty: the program's resource folder); the cache is
    /// emptied.
    void setFolder(const QString& folder);

    /// The code in upper case becomes the language; the cache is emptied.
    void setLanguageCode(const QString& languageCode);

    /// Reads the whole language file into the cache.
    void loadCache();

    /// The text with that number; empty when no file holds it.
    QString lookup(int textNr) const;

    /// The program's one translator; the start-up sequence sets its language and loads its cache.
    static Translator& current();

    /// `current().lookup(textNr)`.
    static QString text(int textNr) { return current().lookup(textNr); }

    /// Every "Strings??.INI" of the folder (any letter case), sorted by code; empty folder means the
    /// program's resource folder.
    static QList<TranslatorLanguage> languages(const QString& folder = QString());

private:
    /// A profile file parsed once and parsed again only when it changes on disk.
    struct ProfileFile
    {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        IniFile ini;
    };

    QString folder() const;
    QString languageFilePath(const QString& fileName) const;
    QString readIniValue(const QString& fileName, const QString& key, ProfileFile& profile) const;
    static QString readWholeFile(const QString& path);

    QString m_folder;
    QString m_languageCode;
    QString m_languageFile;
    QString m_fallbackFile;
    QStringList m_cache;
    int m_highestCached = 0;
    mutable ProfileFile m_languageProfile;
    mutable ProfileFile m_fallbackProfile;
};
