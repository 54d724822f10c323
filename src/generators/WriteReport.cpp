/*
 * Turns a writer's WriteResult into debug-log lines, a prompt for each failure or empty run, and
 * translated count lines for the summary. report logs the skipped and repeated counts first and
 * then branches on the status. countLines only formats numbers and does not log.
 */
#include "generators/WriteReport.h"

#include <QDir>

#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"

namespace {

constexpr int kTextNothingToWrite = 197;
constexpr int kTextWriteFailed = 198;
constexpr int kTextUrlsWritten = 6415;
constexpr int kTextUrlsSkipped = 6416;
constexpr int kTextUrlsDuplicate = 6417;

} // namespace

void WriteReport::report(const QString& place, const QString& targetPath, const WriteResult& result)
{
    // Counts are logged whatever the status; a result built by WriteResult::failure has both at
    // zero, so these lines then stay out.
    if (result.urlsSkipped > 0)
        Log::write(
            place,
            QStringLiteral("%1: %2 URL(s) skipped: no absolute http/https address of at most 2048 characters")
                .arg(QDir::toNativeSeparators(targetPath))
                .arg(result.urlsSkipped));
    if (result.urlsDuplicate > 0)
        Log::write(place,
                   QStringLiteral("%1: %2 URL(s) left out: the same address as an earlier URL")
                       .arg(QDir::toNativeSeparators(targetPath))
                       .arg(result.urlsDuplicate));

    switch (result.status) {
    // A written run prompts nothing here; its counts reach the user through countLines.
    case WriteStatus::Written:
        return;
    case WriteStatus::NothingToWrite:
        Log::write(place, QStringLiteral("%1: nothing to write").arg(QDir::toNativeSeparators(targetPath)));
        Prompt::message(Translator::text(kTextNothingToWrite));
        return;
    case WriteStatus::ReadFailed:
        Log::write(place, QStringLiteral("Error: ") + result.detail);
        Prompt::message(QStringLiteral("Error: ") + result.detail, {}, Prompt::Icon::Critical);
        return;
    case WriteStatus::WriteFailed:
        Log::write(place, QStringLiteral("Not written: ") + result.detail);
        // The failure detail is substituted into the parameters of the translated write-failed
        // text.
        Prompt::message(Strings::replaceParams(Translator::text(kTextWriteFailed), result.detail),
                        {},
                        Prompt::Icon::Critical);
        return;
    }
}

QStringList WriteReport::countLines(const WriteResult& result)
{
    // The written count always comes first, even when it is zero.
    QStringList lines{Strings::replaceParams(Translator::text(kTextUrlsWritten), result.urlsWritten)};
    if (result.urlsSkipped > 0)
        lines << Strings::replaceParams(Translator::text(kTextUrlsSkipped), result.urlsSkipped);
    if (result.urlsDuplicate > 0)
        lines << Strings::replaceParams(Translator::text(kTextUrlsDuplicate), result.urlsDuplicate);
    return lines;
}
