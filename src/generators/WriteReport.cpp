#include "generators/WriteReport.h"

#include <QDir>

#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/clsXTranslator.h"
#include "foundation/modXStrings.h"

namespace {

constexpr int kTextNothingToWrite = 197;
constexpr int kTextWriteFailed = 198;

} // namespace

void WriteResult_Report(const QString& place, const QString& targetPath, const WriteResult& result)
{
    if (result.urlsSkipped > 0)
        Log_Write(
            place,
            QStringLiteral("%1: %2 URL(s) skipped: no absolute http/https address of at most 2048 characters")
                .arg(QDir::toNativeSeparators(targetPath))
                .arg(result.urlsSkipped));

    switch (result.status) {
    case WriteStatus::Written:
        return;
    case WriteStatus::NothingToWrite:
        Log_Write(place, QStringLiteral("%1: nothing to write").arg(QDir::toNativeSeparators(targetPath)));
        Prompt::message(g_objTranslator.T(kTextNothingToWrite));
        return;
    case WriteStatus::ReadFailed:
        Log_Write(place, QStringLiteral("Error: ") + result.detail);
        Prompt::message(QStringLiteral("Error: ") + result.detail, {}, Prompt::Icon::Critical);
        return;
    case WriteStatus::WriteFailed:
        Log_Write(place, QStringLiteral("Not written: ") + result.detail);
        Prompt::message(Str_ReplaceParams(g_objTranslator.T(kTextWriteFailed), result.detail),
                        {},
                        Prompt::Icon::Critical);
        return;
    }
}
