/*
 * Packs the FTP window's controls into a keyed serial text and back, and holds the most recently
 * built settings in one shared slot. fromForm takes the window's values and the text the window
 * stored last, protects passwords with SecretBox, carries the certificate pin over only for an
 * unchanged server, replaces the slot and writes the new text into the window. toForm fills the
 * controls from a stored text and then calls fromForm, so its result is also a repack.
 */
#include "publish/FtpSettings.h"

#include <optional>

#include "foundation/SecretBox.h"
#include "publish/FtpForm.h"
#include "store/ProjectRecord.h"

namespace {

const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kType = QStringLiteral("Type");
const QString kPassword = QStringLiteral("Password");
const QString kProxyPassword = QStringLiteral("ProxyPassword");
const QString kProxyPort = QStringLiteral("ProxyPort");
const QString kProxyType = QStringLiteral("ProxyType");
// A value with this marker is kept as it stands: storedPassword never re-protects it, and
// readPassword gives the empty text for it.
const QString kForeignMarker = QStringLiteral("dpapi:");
constexpr int kDefaultPort = 21;

std::shared_ptr<const FtpSettings>& currentSlot()
{
    // Created on first use, so current() gives empty settings until fromForm or toForm runs; those
    // replace the pointer, never the object behind it.
    static std::shared_ptr<const FtpSettings> settings = std::make_shared<const FtpSettings>();
    return settings;
}

/// A port typed in a box: digits only ("0" in front, so an empty box reads 0), at most 65535.
std::optional<int> portNumber(const QString& text)
{
    bool isNumber = false;
    // toUInt takes no sign, so "-5" (read as "0-5") fails; " 8080 " reads as "08080", which is
    // 8080; "70000" parses but fails the range check.
    const uint value = (QStringLiteral("0") + text.trimmed()).toUInt(&isNumber, 10);
    if (!isNumber || value > 65535)
        return std::nullopt;
    return int(value);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

/// The stored form of a password box: a typed text protected, a cleared box nothing, a kept one the
/// previous value (an old clear one protected now).
QString storedPassword(const PasswordEntry& entry, const QString& previous, bool& notStored)
{
    if (entry.state == PasswordEntry::State::Cleared)
        return QString();
    if (entry.state == PasswordEntry::State::Typed) {
        const QString sealed = SecretBox::protect(entry.typed);
        if (!sealed.isEmpty())
            return sealed;
        // Protecting failed, so the previous value stays. The flag is only ever set and never
        // reset, so either password box can raise it.
        notStored = true;
        return previous;
    }
    // A kept box reuses the stored value; only an old clear value is protected now, and it stays
    // clear if protecting fails.
    if (previous.isEmpty() || SecretBox::isProtected(previous) || previous.startsWith(kForeignMarker))
        return previous;
    const QString sealed = SecretBox::protect(previous);
    return sealed.isEmpty() ? previous : sealed;
}

} // namespace

const QStringList& FtpSettings::keys()
{
    static const QStringList kKeys = {QString::fromLatin1(ProjectRecord::kFtpOnKey),
                                      QString::fromLatin1(ProjectRecord::kFtpXmlKey),
                                      QString::fromLatin1(ProjectRecord::kFtpGzKey),
                                      QStringLiteral("FtpActive"),
                                      kHost,
                                      kPort,
                                      kType,
                                      QStringLiteral("Username"),
                                      kPassword,
                                      QStringLiteral("Directory"),
                                      QStringLiteral("ProxyHost"),
                                      QStringLiteral("ProxyUsername"),
                                      kProxyPassword,
                                      kProxyPort,
                                      kProxyType};
    return kKeys;
}

FtpSettings::FtpSettings(const QString& serialText)
{
    m_list.setSerialText(serialText);
}

QString FtpSettings::value(const QString& key) const
{
    return m_list.item(key).toString();
}

FtpSettings FtpSettings::withPin(const QString& pin) const
{
    FtpSettings copy = *this;
    copy.m_list.add(QString::fromLatin1(kPinKey), pin);
    return copy;
}

int FtpSettings::number(const QString& key) const
{
    bool isNumber = false;
    // Read as a double and truncated, so "21.5" gives 21 and "1e3" gives 1000; anything outside
    // the int range gives 0.
    const double value = this->value(key).trimmed().toDouble(&isNumber);
    if (!isNumber || value < -2147483648.0 || value > 2147483647.0)
        return 0;
    return int(value);
}

QString FtpSettings::readPassword(const QString& key) const
{
    const QString stored = value(key);
    if (stored.startsWith(kForeignMarker))
        return QString();
    return SecretBox::unprotect(stored);
}

std::shared_ptr<const FtpSettings> FtpSettings::current()
{
    return currentSlot();
}

FtpFormResult FtpSettings::fromForm(FtpForm& form)
{
    // This must be read before setSettingsText below overwrites the window's text; kept passwords
    // and the pin come from it.
    const FtpSettings previous(form.settingsText());
    const FtpFormValues shown = form.values();
    FtpFormResult result;

    auto settings = std::make_shared<FtpSettings>();
    KeyedList& list = settings->m_list;
    const QStringList& names = keys();
    // Keys are added in the order of keys(), which fixes the order of the serial text; names[]
    // covers the keys that have no constant of their own.
    list.add(names[0], flag(shown.ftpOn));
    list.add(names[1], flag(shown.ftpXml));
    list.add(names[2], flag(shown.ftpGz));
    list.add(names[3], flag(shown.ftpActive));
    list.add(kHost, shown.host);
    const std::optional<int> port = portNumber(shown.port);
    // A missing, invalid or zero port becomes 21, so Port always holds a number.
    list.add(kPort, QString::number(port && *port != 0 ? *port : kDefaultPort));
    list.add(kType, QString::number(shown.serverType));
    list.add(names[7], shown.username);
    list.add(kPassword, storedPassword(shown.password, previous.value(kPassword), result.passwordNotStored));
    list.add(names[9], shown.directory);
    list.add(names[10], shown.proxyHost);
    list.add(names[11], shown.proxyUsername);
    list.add(kProxyPassword,
             storedPassword(shown.proxyPassword, previous.value(kProxyPassword), result.passwordNotStored));
    // An invalid proxy port leaves the key out; an empty box stores 0, which toForm shows as empty
    // again.
    if (const std::optional<int> proxyPort = portNumber(shown.proxyPort))
        list.add(kProxyPort, QString::number(*proxyPort));
    list.add(kProxyType, QString::number(int(shown.proxyKind)));

    // A pin vouches for one server only.
    const QString pin = previous.value(QString::fromLatin1(kPinKey));
    // The stored texts are compared after the repack, so "021" typed for a stored "21" still
    // matches, while a changed server type drops the pin.
    if (!pin.isEmpty() && previous.value(kHost) == list.item(kHost).toString()
        && previous.value(kPort) == list.item(kPort).toString()
        && previous.value(kType) == list.item(kType).toString())
        list.add(QString::fromLatin1(kPinKey), pin);

    currentSlot() = settings;
    result.serialText = list.serialText();
    form.setSettingsText(result.serialText);
    return result;
}

FtpFormResult FtpSettings::toForm(FtpForm& form, const QString& serialText)
{
    const auto stored = std::make_shared<const FtpSettings>(serialText);
    currentSlot() = stored;

    // Starting from the form's own values keeps any field not set below, such as the proxy kind
    // when the stored number lies outside 0 to 4.
    FtpFormValues shown = form.values();
    const QStringList& names = keys();
    shown.ftpOn = ProjectRecord::ftpFlag(stored->m_list, ProjectRecord::kFtpOnKey);
    shown.ftpXml = ProjectRecord::ftpFlag(stored->m_list, ProjectRecord::kFtpXmlKey);
    shown.ftpGz = ProjectRecord::ftpFlag(stored->m_list, ProjectRecord::kFtpGzKey);
    shown.ftpActive = stored->number(names[3]) != 0;
    shown.host = stored->value(kHost);
    shown.port = stored->value(kPort);
    if (shown.port.isEmpty())
        shown.port = QString::number(kDefaultPort);
    const int type = stored->number(kType);
    shown.serverType = type >= 0 && type <= 2 ? type : 0;
    shown.username = stored->value(names[7]);
    // The box gets only a kept or cleared state, never the stored text, so the repack below reuses
    // the stored value for a kept box.
    shown.password = stored->value(kPassword).isEmpty() ? PasswordEntry::cleared() : PasswordEntry::kept();
    shown.directory = stored->value(names[9]);
    shown.proxyHost = stored->value(names[10]);
    shown.proxyUsername = stored->value(names[11]);
    shown.proxyPassword =
        stored->value(kProxyPassword).isEmpty() ? PasswordEntry::cleared() : PasswordEntry::kept();
    shown.proxyPort = stored->value(kProxyPort);
    // An empty box is stored as port 0; it shows empty again rather than as a port "0".
    if (shown.proxyPort == QStringLiteral("0"))
        shown.proxyPort.clear();
    const int proxyType = stored->number(kProxyType);
    if (proxyType >= 0 && proxyType <= 4)
        shown.proxyKind = FtpProxyKind(proxyType);

    form.setSettingsText(serialText);
    form.show(shown);
    // The repack normalises the text: a missing Port comes back as 21, and an old clear password
    // comes back protected when protecting works.
    return fromForm(form);
}
