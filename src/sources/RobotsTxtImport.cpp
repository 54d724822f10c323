#include "sources/RobotsTxtImport.h"

#include <QRegularExpression>
#include <QSaveFile>

#include "crawler/FetchOptions.h"
#include "crawler/PageFetcher.h"
#include "foundation/BusyPointer.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/UrlRules.h"
#include "store/BanUrlRefilter.h"
#include "store/ProjectRecord.h"

namespace {

/// robots.txt is fetched with a fixed minute, whatever the time-out setting says.
constexpr int kFetchTimeoutSec = 60;

bool agentApplies(const QString& agent)
{
    return agent == QLatin1String("*") || agent.compare(QLatin1String("googlebot"), Qt::CaseInsensitive) == 0;
}

/// Writes the copy whole or not at all.
bool writeCopy(const QString& path, const QString& contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Files::encodeText(contents + QStringLiteral("\r\n"));
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return file.commit();
}

} // namespace

RobotsTxtImport::Line RobotsTxtImport::parseLine(const QString& line)
{
    QString text = line;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    Line result{text.left(colon).trimmed(), text.mid(colon + 1).trimmed()};
    if (result.key.isEmpty())
        return {};
    return result;
}

QStringList RobotsTxtImport::disallowedPaths(const QString& body)
{
    QStringList paths;
    bool groupApplies = false;
    bool inAgentLines = false; // the previous directive was a User-agent line
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = body.split(lineEnd);
    for (const QString& raw : lines) {
        const Line line = parseLine(raw);
        if (line.key.isEmpty())
            continue;
        if (line.key.compare(QLatin1String("user-agent"), Qt::CaseInsensitive) == 0) {
            // Consecutive User-agent lines open one group together.
            if (!inAgentLines)
                groupApplies = false;
            groupApplies = groupApplies || agentApplies(line.value);
            inAgentLines = true;
            continue;
        }
        inAgentLines = false;
        if (groupApplies && line.key.compare(QLatin1String("disallow"), Qt::CaseInsensitive) == 0
            && !line.value.isEmpty())
            paths.append(line.value);
    }
    return paths;
}

QString RobotsTxtImport::robotsAddress(const QString& mainUrl)
{
    return UrlRules::resolve(mainUrl, QStringLiteral("/robots.txt"));
}

QString RobotsTxtImport::banEntry(const QString& robotsUrl, const QString& value, int patternMatchMode)
{
    const QString entry = UrlRules::resolve(robotsUrl, value);
    return patternMatchMode == PatternMatchRegExp ? QRegularExpression::escape(entry) : entry;
}

ImportOutcome RobotsTxtImport::run(qint32 projectId, const RobotsTxtOptions& options)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return {};
    QString address = robotsAddress(project.mainUrl());
    if (!options.silent) {
        const auto answer = Prompt::current().input(Translator::text(136), QString(), address);
        if (!answer || answer->trimmed().isEmpty())
            return {};
        address = answer->trimmed();
    }

    // The proxy of the settings; agent, size limit and a fixed minute of the fetcher's own.
    BusyPointer busy;
    FetchOptions fetchOptions = FetchOptions::proxyFromSettings();
    fetchOptions.TimeoutSec = kFetchTimeoutSec;
    PageFetcher fetcher;
    fetcher.setOptions(fetchOptions);
    const FetchResult fetched = fetcher.getPage(FetchRequest{address});
    if (fetched.code != 200) {
        busy.release();
        if (!options.silent)
            Prompt::message(Strings::replaceParams(Translator::text(126), address) + QLatin1Char(' ')
                                + fetched.errorText,
                            {},
                            Prompt::Icon::Critical);
        return {ImportStatus::Failed, 0};
    }

    const QString copyPath = project.robotsFileName();
    if (!writeCopy(copyPath, fetched.contents)) {
        busy.release();
        Log::write(QStringLiteral("RobotsTxtImport"), QStringLiteral("copy not written: ") + copyPath, 2);
        if (!options.silent)
            Prompt::message(
                Strings::replaceParams(Translator::text(739), copyPath), {}, Prompt::Icon::Critical);
        if (options.saveOnly)
            return {ImportStatus::Failed, 0};
    }
    if (options.saveOnly)
        return {ImportStatus::Done, 0};

    const QStringList paths = disallowedPaths(fetched.contents);
    const int mode = Settings::current().PatternMatchMode;
    for (const QString& path : paths)
        BanUrlRefilter::addBanUrl(projectId, banEntry(address, path, mode));
    return {ImportStatus::Done, paths.size()};
}
