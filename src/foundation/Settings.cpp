/*
 * Maps the settings record to its file through tables of `Field` entries; each entry holds a key,
 * a pointer to a `Settings` member, a default and an optional range. `read` and `save` walk the
 * same two tables, with the user-agent list between them and the database list after them. A key
 * added to a table is therefore both read and written, in table order. `readField` and
 * `storedText` convert each member by its type through `std::visit`. Only the proxy password
 * passes through `SecretBox`. `addUserAgent` and `setDatabase` change only memory until `save`.
 */
#include "foundation/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include <QFile>
#include <QUrl>

#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/SecretBox.h"

QString Settings::defaultProductAddress()
{
    return QStringLiteral("https://www.kestavonwerk.example/quarrimondel/");
}

bool Settings::isPlaceholderHost(const QString& host)
{
    const QString name = host.toLower();
    for (const QLatin1String reserved : {QLatin1String("example"), QLatin1String("invalid")}) {
        if (name == reserved || name.endsWith(QLatin1Char('.') + reserved))
            return true;
    }
    return false;
}

// The address is trimmed before parsing. One with no host, such as a bare path, is never real, and
// the default address fails because its host is a placeholder.
bool Settings::isRealProductAddress(const QString& address)
{
    const QString host = QUrl(address.trimmed()).host();
    return !host.isEmpty() && !isPlaceholderHost(host);
}

QString Settings::productInfoAddress() const
{
    return ProductAddress + QStringLiteral("info/");
}

Settings& Settings::current()
{
    static Settings settings;
    return settings;
}

std::array<QString, 7>& Settings::builtInUserAgents()
{
    static std::array<QString, 7> agents;
    return agents;
}

namespace {

const QString kSection = QStringLiteral("Settings");
// Values are read the way the Windows profile reader with a 2000-character buffer gave them.
constexpr int kReadBuffer = 2000;
constexpr int kListSize = 10;

using Member = std::variant<bool Settings::*,
                            QString Settings::*,
                            qint16 Settings::*,
                            qint32 Settings::*,
                            double Settings::*>;

// Applied with `std::clamp` after reading: an out-of-range value is never rejected, only moved to
// the nearer bound.
struct Range
{
    double min;
    double max;
};

/// One key of the settings file: its field, its default and the range that reading enforces.
struct Field
{
    const char* key;
    Member member;
    QString textDefault;
    // Used for bool and number members; for a bool, any nonzero value means true.
    double numberDefault = 0;
    std::optional<Range> range = std::nullopt;
};

QString userAgentBuiltIn(int entry)
{
    // Entries outside 1 to 6 give an empty agent, so list entries 7 to 10 have no built-in
    // default.
    return entry >= 1 && entry <= 6 ? Settings::builtInUserAgents()[entry] : QString();
}

QString listKey(const char* prefix, int entry)
{
    // Two-digit number: entry 1 gives the prefix plus "01", entry 10 the prefix plus "10".
    return QLatin1String(prefix) + QStringLiteral("%1").arg(entry, 2, 10, QLatin1Char('0'));
}

/// The keys in the order in which a save writes them (the two lists and the password are handled apart).
std::vector<Field> fieldsBeforeLists()
{
    using namespace SettingsRange;
    using T = Settings;
    // The vector is built anew on each call. The `UserAgent` default, built-in agent 4, is
    // therefore taken at that moment and is empty if the built-in agents were not filled yet.
    return {
        {"GZipDLLAvailable", &T::GZipDLLAvailable, {}, 0},
        {"CaseSensitive", &T::CaseSensitive, {}, 0},
        {"CrawlerOnStart", &T::CrawlerOnStart, {}, 1},
        {"CrawlerCleanUrl", &T::CrawlerCleanUrl, {}, 0},
        {"CrawlerWatchRefresh",
         &T::CrawlerWatchRefresh,
         {},
         5,
         Range{CrawlerWatchRefreshMin, CrawlerWatchRefreshMax}},
        {"LastURL", &T::LastURL, {}},
        {"NumberCrawlers", &T::NumberCrawlers, {}, 6, Range{NumberCrawlersMin, NumberCrawlersMax}},
        {"LastProjectId", &T::LastProjectId, {}, 0},
        {"ExtentionList",
         &T::ExtentionList,
         QStringLiteral("asp,aspx,cfm,cgi,do,htm,html,jsp,mv,mvc,php,php5,phtml,pl,py,shtml")},
        {"TimeoutSec", &T::TimeoutSec, {}, 60, Range{TimeoutSecMin, TimeoutSecMax}},
        {"AverageWait", &T::AverageWait, {}, 4, Range{AverageWaitMin, AverageWaitMax}},
        {"GoogleLang", &T::GoogleLang, QStringLiteral("en")},
        {"SearchEngineUrl", &T::SearchEngineUrl, {}},
        {"ProductAddress", &T::ProductAddress, Settings::defaultProductAddress()},
        {"SitemapPingUrl", &T::SitemapPingUrl, {}},
        {"UrllistNotifyUrl", &T::UrllistNotifyUrl, {}},
        {"UrllistNotifyHelpUrl", &T::UrllistNotifyHelpUrl, {}},
        {"LastUpdateCheckStr", &T::LastUpdateCheckStr, {}},
        {"UrlSortFields", &T::UrlSortFields, QStringLiteral("Manual,Url")},
        {"UrlSortColumn", &T::UrlSortColumn, {}, 0},
        {"UrlSortOrder", &T::UrlSortOrder, {}, 1},
        {"UrlShowCount", &T::UrlShowCount, {}, 5000, Range{UrlShowCountMin, UrlShowCountMax}},
        {"UserAgent", &T::UserAgent, userAgentBuiltIn(4)},
        {"ProxyOn", &T::ProxyOn, {}, 0},
        {"ProxyServer", &T::ProxyServer, {}},
        {"ProxyUsername", &T::ProxyUsername, {}},
        {"ProxyPassword", &T::ProxyPassword, {}},
        {"ProxyBypass", &T::ProxyBypass, {}},
        {"SplitUrlCount", &T::SplitUrlCount, {}, 40000, Range{SplitUrlCountMin, SplitUrlCountMax}},
        {"SplitKByte", &T::SplitKByte, {}, 9000, Range{SplitKByteMin, SplitKByteMax}},
        {"MaxPageSizeKB", &T::MaxPageSizeKB, {}, 200, Range{MaxPageSizeKBMin, MaxPageSizeKBMax}},
        {"UseStyleSheet", &T::UseStyleSheet, {}, 1},
        {"PatternMatchMode", &T::PatternMatchMode, {}, 0},
        {"CompressMode", &T::CompressMode, {}, 0},
        // The page tools' services: only those still known to answer have a default.
        {"PageToolsAnalysisHost", &T::PageToolsAnalysisHost, {}},
        {"PageToolsGoogleHost", &T::PageToolsGoogleHost, QStringLiteral("https://www.google.com")},
        {"PageToolsHtmlValidatorHost",
         &T::PageToolsHtmlValidatorHost,
         QStringLiteral("https://validator.w3.org")},
        {"PageToolsCssValidatorHost", &T::PageToolsCssValidatorHost, QStringLiteral("https://jigsaw.w3.org")},
        {"PageToolsAccessibilityHost", &T::PageToolsAccessibilityHost, {}},
        {"PageToolsGrayscaleHost", &T::PageToolsGrayscaleHost, {}},
        {"PageToolsSpellCheckHost", &T::PageToolsSpellCheckHost, {}},
        {"PageToolsSpeedHost", &T::PageToolsSpeedHost, {}},
    };
}

/// The keys between the recent user agents and the recent database files.
std::vector<Field> fieldsBetweenLists()
{
    using T = Settings;
    return {
        {"LanguageCode", &T::LanguageCode, QStringLiteral("EN")},
        {"DbConnection", &T::DbConnection, {}},
        {"DbTablePrefix", &T::DbTablePrefix, {}},
        {"DatabaseFileNow", &T::DatabaseFileNow, AppPaths::defaultDatabaseFile()},
    };
}

bool isPassword(const Field& field)
{
    // Variant equality compares the held type and then the member pointer, so only the
    // `ProxyPassword` entry matches, not other `QString` members.
    return field.member == Member(&Settings::ProxyPassword);
}

/// A stored number, or nothing when the value is absent or is no number.
std::optional<double> storedNumber(const std::optional<QString>& stored)
{
    if (!stored)
        return std::nullopt;
    bool ok = false;
    // `ok` stays false for text that is no number, which the callers treat like an absent key.
    const double value = NumberText::fromText(*stored, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

template <typename Int> Int readInteger(const std::optional<QString>& stored, const Field& field)
{
    const auto number = storedNumber(stored);
    double value = field.numberDefault;
    if (number) {
        // A rounded value that does not fit `Int` is replaced by the default, and the result is
        // then clamped. For the 16-bit `TimeoutSec`: "40000" gives the default 60, "500" gives
        // 120, and "9.5" rounds to 10 and stays 10.
        const double rounded = std::rint(*number); // halves to even
        if (rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max())
            value = rounded;
    }
    if (field.range)
        value = std::clamp(value, field.range->min, field.range->max);
    return static_cast<Int>(value);
}

void readField(const IniFile& ini, const Field& field)
{
    const QString key = QLatin1String(field.key);
    auto stored = ini.find(kSection, key);
    // Keeps at most kReadBuffer - 1 = 1999 characters.
    if (stored)
        *stored = stored->left(kReadBuffer - 1);

    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(Settings::current().*member)>;
            Value& target = Settings::current().*member;
            if constexpr (std::is_same_v<Value, QString>) {
                const QString text = stored.value_or(field.textDefault);
                // A password without the marker passes through unchanged. One that cannot be
                // decrypted reads as empty.
                target = isPassword(field) ? SecretBox::unprotect(text) : text;
            } else if constexpr (std::is_same_v<Value, bool>) {
                const auto number = storedNumber(stored);
                // Only a stored number equal to 1 reads as true; "2" or "-1" give false. A missing
                // or non-numeric value gives the default.
                target = number ? *number == 1 : field.numberDefault != 0;
            } else if constexpr (std::is_same_v<Value, double>) {
                const auto number = storedNumber(stored);
                // Doubles get no type-range check, only the clamp: an `AverageWait` of 45 reads as
                // 30.
                double value = number.value_or(field.numberDefault);
                if (field.range)
                    value = std::clamp(value, field.range->min, field.range->max);
                target = value;
            } else {
                target = readInteger<Value>(stored, field);
            }
        },
        field.member);
}

// Bools become "1" or "0", doubles go through `NumberText`, and integers are written in decimal.
// `writeField` sends the password here only when it is empty, and `protect` then gives "".
QString storedText(const Field& field)
{
    return std::visit(
        [&](auto member) -> QString {
            const auto& value = Settings::current().*member;
            using Value = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, QString>)
                return isPassword(field) ? SecretBox::protect(value) : value;
            else if constexpr (std::is_same_v<Value, bool>)
                return value ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<Value, double>)
                return NumberText::toFileText(value);
            else
                return QString::number(value);
        },
        field.member);
}

void readLists(const IniFile& ini)
{
    for (int n = 1; n <= kListSize; ++n) {
        // A missing or empty entry takes built-in agent n, so only entries 7 to 10 can stay empty
        // once the built-in agents are filled.
        const QString stored = ini.value(kSection, listKey("UserAgentLast-", n), QString(), kReadBuffer);
        Settings::current().UserAgentLast[n] = stored.isEmpty() ? userAgentBuiltIn(n) : stored;
    }
}

void readDatabaseList(const IniFile& ini)
{
    for (int n = 1; n <= kListSize; ++n)
        Settings::current().DatabaseFileLast[n] =
            ini.value(kSection, listKey("DatabaseFileLast-", n), QString(), kReadBuffer);
    // Falls back to `DatabaseFileNow`, which `fieldsBetweenLists` has already read, so `read` must
    // keep this call last.
    if (Settings::current().DatabaseFileLast[1].isEmpty())
        Settings::current().DatabaseFileLast[1] = Settings::current().DatabaseFileNow;
}

void writeField(IniFile& ini, const Field& field)
{
    if (isPassword(field) && !Settings::current().ProxyPassword.isEmpty()) {
        const QString sealed = SecretBox::protect(Settings::current().ProxyPassword);
        if (sealed.isEmpty()) {
            // Never store it in clear; keep what the file held.
            Log::write(QStringLiteral("Settings_Save"),
                       QStringLiteral("The proxy password could not be protected."),
                       2);
            // Returning before `setValue` lets `save` still write the other keys and report
            // success.
            return;
        }
        ini.setValue(kSection, QLatin1String(field.key), sealed);
        return;
    }
    ini.setValue(kSection, QLatin1String(field.key), storedText(field));
}

} // namespace

QString Settings::filePath()
{
    return AppPaths::configDir() + QLatin1Char('/') + AppPaths::programName() + QStringLiteral(".Ini");
}

void Settings::read()
{
    const IniFile ini = IniFile::load(Settings::filePath());
    for (const Field& field : fieldsBeforeLists())
        readField(ini, field);
    readLists(ini);
    for (const Field& field : fieldsBetweenLists())
        readField(ini, field);
    readDatabaseList(ini);
}

bool Settings::save()
{
    const QString path = Settings::filePath();
    // When the file cannot be loaded, nothing is written.
    auto ini = IniFile::loadForUpdate(path);
    if (!ini) {
        Log::write(
            QStringLiteral("Settings_Save"), QStringLiteral("The settings file cannot be read: ") + path, 2);
        return false;
    }
    for (const Field& field : fieldsBeforeLists())
        writeField(*ini, field);
    // Every entry is written, empty ones included, so an entry cleared in memory is cleared in the
    // file too.
    for (int n = 1; n <= kListSize; ++n)
        ini->setValue(kSection, listKey("UserAgentLast-", n), Settings::current().UserAgentLast[n]);
    for (const Field& field : fieldsBetweenLists())
        writeField(*ini, field);
    for (int n = 1; n <= kListSize; ++n)
        ini->setValue(kSection, listKey("DatabaseFileLast-", n), Settings::current().DatabaseFileLast[n]);

    if (!ini->save(path, QFile::ReadOwner | QFile::WriteOwner)) {
        Log::write(QStringLiteral("Settings_Save"),
                   QStringLiteral("The settings file cannot be written: ") + path,
                   2);
        return false;
    }
    return true;
}

void Settings::addUserAgent(const QString& agent)
{
    auto& list = Settings::current().UserAgentLast;
    const bool listed = std::find(list.begin() + 1, list.end(), agent) != list.end();
    if (!listed) {
        // Entries 1 to 9 move to 2 to 10 and entry 10 drops out: adding K to A…J gives K, A, …, I.
        std::move_backward(list.begin() + 1, list.end() - 1, list.end());
        list[1] = agent;
    }
    Settings::current().UserAgent = agent;
}

void Settings::setDatabase(const QString& path)
{
    auto& list = Settings::current().DatabaseFileLast;
    std::vector<QString> kept;
    // Keeps the other non-empty entries in order and drops every spelling of the path. For
    // example, a, B, c with path "b" gives b, a, c.
    for (int n = 1; n <= kListSize; ++n) {
        if (!list[n].isEmpty() && list[n].compare(path, Qt::CaseInsensitive) != 0)
            kept.push_back(list[n]);
    }
    list[1] = path;
    for (int n = 2; n <= kListSize; ++n)
        list[n] = std::size_t(n - 2) < kept.size() ? kept[n - 2] : QString();
    Settings::current().DatabaseFileNow = path;
}

QString Settings::recentDatabaseCaption(int entry)
{
    if (entry < 1 || entry > kListSize || Settings::current().DatabaseFileLast[entry].isEmpty())
        return {};
    // The ampersand marks the menu mnemonic: entry 3 gives "&3  " followed by the path.
    return QLatin1Char('&') + QString::number(entry) + QStringLiteral("  ")
           + Settings::current().DatabaseFileLast[entry];
}

QString Settings::readKey(const QString& section, const QString& key, const QString& defaultValue)
{
    // Reads the file directly, not the record, so the result can differ from memory until `save`.
    return IniFile::readValue(Settings::filePath(), section, key, defaultValue, kReadBuffer);
}

bool Settings::writeKey(const QString& section, const QString& key, const QString& value)
{
    return IniFile::writeValue(Settings::filePath(), section, key, value);
}
