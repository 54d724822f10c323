#include "foundation/Translator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"

namespace {

const QString kStringsSection = QStringLiteral("Strings");
// The profile reads of texts used a buffer of 250 characters.
constexpr int kProfileBuffer = 250;
constexpr int kCacheStep = 1000;
constexpr int kHighestTextNr = 32767;
// "String" + five digits: the "=" is the twelfth character.
constexpr qsizetype kEqualsAt = 11;

QString textKey(int textNr)
{
    return QStringLiteral("String%1").arg(textNr, 5, 10, QLatin1Char('0'));
}

QString fileNameFor(const QString& code)
{
    return QStringLiteral("Strings") + code + QStringLiteral(".INI");
}

/// The number and text of a cache line, or a number of -1 when the line has not the exact key form.
std::pair<int, QString> cacheLine(const QString& line)
{
    if (line.indexOf(QLatin1Char('=')) != kEqualsAt
        || line.left(6).compare(QStringLiteral("STRING"), Qt::CaseInsensitive) != 0)
        return {-1, {}};
    bool ok = false;
    const int number = line.mid(6, 5).toInt(&ok);
    if (!ok || number < 0 || number > kHighestTextNr)
        return {-1, {}};
    return {number, line.mid(kEqualsAt + 1)};
}

} // namespace

// Defined after the constants above, which are built first within this file.
Translator& Translator::current()
{
    static Translator translator;
    return translator;
}

Translator::Translator(const QString& folder)
    : m_folder(folder)
{
    setLanguageCode(QStringLiteral("EN"));
    m_fallbackFile = fileNameFor(QStringLiteral("EN"));
}

void Translator::setFolder(const QString& folder)
{
    m_folder = folder;
    m_fallbackProfile = ProfileFile();
    setLanguageCode(m_languageCode);
}

void Translator::setLanguageCode(const QString& languageCode)
{
    m_languageCode = languageCode.toUpper();
    m_languageFile = fileNameFor(m_languageCode);
    m_cache.clear();
    m_highestCached = 0;
    m_languageProfile = ProfileFile();
}

void Translator::loadCache()
{
    QStringList cache(kCacheStep + 1);
    int highest = 0;
    const QString text = readWholeFile(languageFilePath(m_languageFile));
    // Lines end with CR LF; a file saved with bare LF works as well.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto [number, value] = cacheLine(line);
        if (number < 0)
            continue;
        while (number >= cache.size())
            cache.resize(cache.size() + kCacheStep);
        cache[number] = value;
        highest = std::max(highest, number);
    }
    cache.resize(highest + 1);
    m_cache = cache;
    m_highestCached = highest;
}

QString Translator::lookup(int textNr) const
{
    QString text;
    if (m_highestCached != 0 && textNr >= 0 && textNr <= m_highestCached)
        text = m_cache.at(textNr);
    else
        text = readIniValue(m_languageFile, textKey(textNr), m_languageProfile);
    if (text.isEmpty())
        text = readIniValue(m_fallbackFile, textKey(textNr), m_fallbackProfile);
    return text;
}

QString Translator::folder() const
{
    return m_folder.isEmpty() ? AppPaths::resourceDir() : m_folder;
}

QString Translator::languageFilePath(const QString& fileName) const
{
    const QDir dir(folder());
    if (dir.exists(fileName))
        return dir.filePath(fileName);
    // A language file that a user saved as "stringsde.ini" counts too (a code is no pattern).
    if (fileName.contains(QRegularExpression(QStringLiteral("[*?\\[/\\\\]"))))
        return dir.filePath(fileName);
    const QStringList matches = dir.entryList({fileName}, QDir::Files | QDir::Readable);
    return dir.filePath(matches.isEmpty() ? fileName : matches.first());
}

QString Translator::readIniValue(const QString& fileName, const QString& key, ProfileFile& profile) const
{
    const QString path = languageFilePath(fileName);
    const QFileInfo info(path);
    if (profile.path != path || profile.modified != info.lastModified() || profile.size != info.size()) {
        profile.path = path;
        profile.modified = info.lastModified();
        profile.size = info.size();
        profile.ini = IniFile::load(path);
    }
    return profile.ini.value(kStringsSection, key, QString(), kProfileBuffer);
}

QString Translator::readWholeFile(const QString& path)
{
    return Files::readAll(path);
}

QList<TranslatorLanguage> Translator::languages(const QString& folder)
{
    const QDir dir(folder.isEmpty() ? AppPaths::resourceDir() : folder);
    // QDir name filters ignore letter case.
    QStringList names = dir.entryList({QStringLiteral("Strings??.INI")}, QDir::Files | QDir::Readable);
    names.sort(Qt::CaseInsensitive);
    QList<TranslatorLanguage> languages;
    for (const QString& fileName : names) {
        // The display name is read into a buffer of 200 characters, as the language files expect.
        const QString displayName = Strings::cutAtNul(IniFile::readValue(dir.filePath(fileName),
                                                                         QStringLiteral("General"),
                                                                         QStringLiteral("Language"),
                                                                         QStringLiteral("(Unknown)"),
                                                                         200));
        languages.append({fileName.mid(7, 2), displayName});
    }
    return languages;
}
