/*
 * Builds settings texts for a direct log-in to the local test server, and makes one current by
 * passing it through a fake FTP form.
 */
#include "FtpWindowTestSupport.h"

#include "foundation/KeyedList.h"
#include "foundation/SecretBox.h"
#include "publish/FtpSettings.h"

namespace FtpWindowTestSupport {

QString settingsText(quint16 port, const QString& password, int type, const QString& directory)
{
    KeyedList list;
    list.add(QStringLiteral("FtpOn"), QStringLiteral("1"));
    list.add(QStringLiteral("FtpActive"), QStringLiteral("0"));
    list.add(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    list.add(QStringLiteral("Port"), QString::number(port));
    list.add(QStringLiteral("Type"), QString::number(type));
    list.add(QStringLiteral("Username"), QStringLiteral("user"));
    // The password goes in as SecretBox::protect returns it, not as typed.
    list.add(QStringLiteral("Password"), SecretBox::protect(password));
    list.add(QStringLiteral("Directory"), directory);
    return list.serialText();
}

void makeCurrent(const QString& settingsText)
{
    // Only the side effect of toForm matters here, so its result is dropped.
    FakeFtpForm form;
    (void)FtpSettings::toForm(form, settingsText);
}

} // namespace FtpWindowTestSupport
