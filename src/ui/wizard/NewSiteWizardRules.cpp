/*
 * Window-free string functions for the new-site wizard, with no state beyond constant tables built
 * on first use.
 */
#include "ui/wizard/NewSiteWizardRules.h"

#include <QRandomGenerator>

#include "foundation/UrlRules.h"
#include "ui/project/MainUrl.h"

namespace {

const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");

} // namespace

namespace NewSiteWizardRules {

QString checkGroupExtensions(int group)
{
    static const std::array<const char*, kCheckGroups> kLists = {
        "gif,jpeg,jpg,png,tif",
        "asx,avi,mpeg,mov,ram,swf,spl,wma,wmv",
        "dnl,doc,lwp,pdf,ppt,rtf,wks,wri,xls,xpdf",
        "log,mid,mp3,txt,wav",
    };
    // Indexes outside 0 to 3 return an empty string instead of reading past the table.
    if (group < 0 || group >= kCheckGroups)
        return {};
    return QString::fromLatin1(kLists[std::size_t(group)]);
}

QString checkOnlyList(const std::array<bool, kCheckGroups>& ticked)
{
    QStringList lists;
    // Ticking groups 0 and 3 gives "gif,jpeg,jpg,png,tif,log,mid,mp3,txt,wav"; with nothing
    // ticked, the empty list joins to an empty string.
    for (int group = 0; group < kCheckGroups; ++group) {
        if (ticked[std::size_t(group)])
            lists << checkGroupExtensions(group);
    }
    return lists.join(QLatin1Char(','));
}

QString normalizeAddress(const QString& text)
{
    return MainUrl::normalize(text.trimmed());
}

bool isMissingAddress(const QString& address)
{
    return address.compare(kHttp, Qt::CaseInsensitive) == 0;
}

QString projectName(const QString& address)
{
    QString name = address;
    if (name.startsWith(kHttp))
        name.remove(0, kHttp.size());
    else if (name.startsWith(kHttps))
        name.remove(0, kHttps.size());
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name.startsWith(QLatin1String("www.")))
        return name.mid(4);

    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? name : name.left(slash);
    if (UrlRules::countOccurrences(host, QStringLiteral(".")) < 2)
        return name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return name.mid(dot + 1) + QStringLiteral(" [") + name.left(dot) + QLatin1Char(']');
}

QString clipboardAddress(const QString& clipboard)
{
    const QString text = clipboard.trimmed();
    if (!text.left(4).startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return {};
    return text;
}

bool serverIgnoresCase(const QString& headers)
{
    return headers.contains(QLatin1String("IIS"), Qt::CaseInsensitive)
           || headers.contains(QLatin1String("Microsoft"), Qt::CaseInsensitive);
}

QString probeName(QRandomGenerator& random)
{
    static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");
    QString name;
    name.reserve(20);
    // bounded(37) draws 0 to 36, so each of the 20 characters is one of the 37 in the alphabet.
    for (int i = 0; i < 20; ++i)
        name += kAlphabet.at(qsizetype(random.bounded(quint32(kAlphabet.size()))));
    return name;
}

bool selectionIsCopied(int start, int length)
{
    // (0, 5) is refused for starting at the first character and (3, 1) for its length; (1, 2) is
    // copied.
    return start > 0 && length >= 2;
}

const QStringList& sessionIdNames()
{
    static const QStringList kNames = {QStringLiteral("PhpSessId"),
                                       QStringLiteral("PhpSessionId"),
                                       QStringLiteral("SessionId"),
                                       QStringLiteral("Session"),
                                       QStringLiteral("SID"),
                                       QStringLiteral("XTCsid"),
                                       QStringLiteral("osCsid"),
                                       QStringLiteral("s")};
    return kNames;
}

} // namespace NewSiteWizardRules
