#include "shell/UpdateCheck.h"

#include <optional>

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "crawler/PageFetcher.h"
#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "store/StoreHost.h"

namespace {

const QString kPlace = QStringLiteral("UpdateCheck");

void log(const QString& message)
{
    Log::write(kPlace, message, 1);
}

// "No product address is set (setting ProductAddress)".
constexpr int kTextNoProductAddress = 6474;

/// The product's web root as an https address ending in "/", or nothing when the setting names no such
/// address or only the shipped placeholder: nothing is then asked and nothing opened.
std::optional<QUrl> rootAddress()
{
    QUrl root(Settings::current().ProductAddress.trimmed(), QUrl::StrictMode);
    if (!root.isValid() || root.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || root.host().isEmpty() || !root.userInfo().isEmpty() || Settings::isPlaceholderHost(root.host()))
        return std::nullopt;
    root.setScheme(QStringLiteral("https"));
    root.setQuery(QString());
    root.setFragment(QString());
    if (!root.path().endsWith(QLatin1Char('/')))
        root.setPath(root.path() + QLatin1Char('/'));
    return root;
}

QString today()
{
    return QLocale().toString(Clock::now().date(), QLocale::ShortFormat);
}

/// An answer's first line counts only in the form of a version code.
bool isVersionCode(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}R\\d{4}$"));
    return pattern.match(line).hasMatch();
}

void reportNoProductAddress()
{
    Prompt::message(Translator::text(kTextNoProductAddress), {}, Prompt::Icon::Information);
}

/// Release notes as a question box can show them: a longer text is cut after its first lines or characters
/// and ends in "…".
QString readableNotes(const QString& notes)
{
    constexpr qsizetype kMaxCharacters = 2000;
    constexpr int kMaxLines = 30;
    qsizetype cut = qMin(notes.size(), kMaxCharacters);
    qsizetype lineEnd = -1;
    for (int line = 0; line < kMaxLines; ++line) {
        lineEnd = notes.indexOf(QLatin1Char('\n'), lineEnd + 1);
        if (lineEnd < 0)
            break;
    }
    if (lineEnd >= 0)
        cut = qMin(cut, lineEnd);
    if (cut == notes.size())
        return notes;
    if (notes.at(cut - 1).isHighSurrogate())
        --cut;
    QString shown = notes.left(cut);
    while (shown.endsWith(QLatin1Char('\r')) || shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    return shown + QChar(0x2026);
}

void reportFailure(UpdateCheckMode mode, const QString& detail)
{
    if (mode != UpdateCheckMode::Forced)
        return;
    QString text = Translator::text(720);
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    Prompt::message(text, {}, Prompt::Icon::Critical);
}

/// One check; `check` keeps a second one from starting while this one waits for its answer.
bool runCheck(UpdateCheckMode mode)
{
    const QString code = UpdateCheck::versionCode(AppInfo::version());
    log(QStringLiteral("Check for update, currently: ") + code);

    if (mode == UpdateCheckMode::Daily && today() == Settings::current().LastUpdateCheckStr) {
        log(QStringLiteral("Already checked today, ignoring"));
        return true;
    }

    const std::optional<QUrl> root = rootAddress();
    if (!root) {
        log(QStringLiteral("No https product address is set, nothing asked"));
        if (mode == UpdateCheckMode::Forced)
            reportNoProductAddress();
        return true;
    }
    const QString request =
        root->toString() + QStringLiteral("latest.asp?v=") + code + QStringLiteral("&b=0");

    // Time-out, size limit and agent stay the fetcher's own; only the proxy comes from the settings.
    const FetchOptions options = FetchOptions::proxyFromSettings();
    PageFetcher fetcher;
    fetcher.setOptions(options);
    log(QStringLiteral("Get update URL"));
    const FetchResult answer = fetcher.getPage({request});
    if (answer.code < 0) {
        log(QStringLiteral("GetPage() failed..."));
        reportFailure(mode, answer.errorText);
        return true;
    }

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n"));
    const QStringList lines = answer.contents.split(lineBreak);
    const QString latest = lines.value(0);
    // A captive portal or an error page answers with 200 too: it is no answer and leaves the date alone.
    if (!latest.isEmpty() && !isVersionCode(latest)) {
        log(QStringLiteral("The answer holds no version code"));
        reportFailure(mode, {});
        return true;
    }

    Settings::current().LastUpdateCheckStr = today();
    log(QStringLiteral("Set update check date, save settings"));
    if (!Settings::save())
        log(QStringLiteral("Settings could not be saved"));

    if (latest.isEmpty() || latest.compare(code, Qt::CaseSensitive) <= 0) {
        log(QStringLiteral("No new update found"));
        if (mode == UpdateCheckMode::Forced)
            Prompt::message(Translator::text(722), {}, Prompt::Icon::Information);
        return true;
    }

    log(QStringLiteral("New update found."));
    const QString download = lines.value(1);
    QString notes;
    for (qsizetype n = 2; n < lines.size(); ++n) {
        if (!notes.isEmpty())
            notes += QStringLiteral("\r\n");
        notes += lines.at(n);
    }
    const QString question = readableNotes(notes) + QStringLiteral("\r\n") + Translator::text(721);

    // An unattended run never waits for an answer.
    if (AppInfo::isAutomated() || !Prompt::yesNo(question, {}, false, Prompt::Icon::Question)) {
        log(QStringLiteral("Update will NOT be downloaded"));
        return true;
    }
    log(QStringLiteral("Update will be downloaded, close program"));
    StoreHost::current().openWebPage(UpdateCheck::pageToOpen(download, *root));
    return false;
}

bool checkRunning = false;

} // namespace

namespace UpdateCheck {

QString versionCode(const QString& versionText)
{
    static const QRegularExpression pattern(QStringLiteral("^v(\\d+)\\.(\\d+) rev\\. (\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(versionText.trimmed());
    if (!match.hasMatch())
        return {};
    const int release = match.captured(1).toInt() * 100 + match.captured(2).toInt();
    const int revision = match.captured(3).toInt();
    return QStringLiteral("%1R%2")
        .arg(release, 4, 10, QLatin1Char('0'))
        .arg(revision, 4, 10, QLatin1Char('0'));
}

QString pageToOpen(const QString& download, const QUrl& root)
{
    const QUrl url = QUrl(download.trimmed(), QUrl::StrictMode).adjusted(QUrl::NormalizePathSegments);
    const bool onSite =
        url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && url.userInfo().isEmpty() && url.host().compare(root.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == root.port(443) && url.path().startsWith(root.path(), Qt::CaseInsensitive);
    return onSite ? url.toString() : root.toString();
}

bool check(UpdateCheckMode mode)
{
    if (checkRunning) {
        log(QStringLiteral("A check is already running"));
        return true;
    }
    checkRunning = true;
    const bool result = runCheck(mode);
    checkRunning = false;
    return result;
}

void checkNow()
{
    // Accepting here opens the download page and leaves the program running.
    static_cast<void>(check(UpdateCheckMode::Forced));
}

void openWebsite()
{
    const std::optional<QUrl> root = rootAddress();
    if (!root) {
        log(QStringLiteral("No https product address is set, nothing opened"));
        reportNoProductAddress();
        return;
    }
    StoreHost::current().openWebPage(root->toString());
}

} // namespace UpdateCheck
