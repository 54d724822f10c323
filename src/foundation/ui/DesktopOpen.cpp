#include "foundation/ui/DesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include "foundation/Prompter.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"

namespace {

// "No program on this computer opens %1%".
constexpr int kTextNoOpener = 6470;

std::optional<QUrl> existingLocal(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFileInfo info(path);
    if (!info.exists() && path.contains(QLatin1Char('\\')))
        info.setFile(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!info.exists())
        return std::nullopt;
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

} // namespace

std::optional<QUrl> DesktopOpen::target(const QString& fileOrUrl)
{
    const QString text = fileOrUrl.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    // A scheme is two or more characters before the colon; "C:" is a drive letter of a path.
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
    const QRegularExpressionMatch scheme = schemePattern.match(text);
    if (!scheme.hasMatch())
        return existingLocal(text);

    const QString name = scheme.captured(1).toLower();
    const QUrl url(text);
    if (name == QLatin1String("http") || name == QLatin1String("https")) {
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (name == QLatin1String("file"))
        return url.isValid() && url.isLocalFile() ? existingLocal(url.toLocalFile()) : std::nullopt;
    // Any other scheme is never handed to the desktop; a local file whose name merely looks like one
    // opens as that file.
    return existingLocal(text);
}

bool DesktopOpen::open(const QString& fileOrUrl)
{
    const std::optional<QUrl> target = DesktopOpen::target(fileOrUrl);
    if (!target || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(*target);
}

bool DesktopOpen::openOrTell(const QString& fileOrUrl)
{
    const std::optional<QUrl> target = DesktopOpen::target(fileOrUrl);
    if (!target)
        return false;
    if (DesktopOpen::open(fileOrUrl))
        return true;
    const QString shown = target->isLocalFile() ? target->toLocalFile() : target->toString();
    Prompt::message(
        Strings::replaceParams(Translator::text(kTextNoOpener), shown), {}, Prompt::Icon::Warning);
    return false;
}
