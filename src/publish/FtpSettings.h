#pragma once
#include <memory>

#include <QString>
#include <QStringList>

#include "foundation/KeyedList.h"

class FtpForm;

/// What a repack of the FTP controls gives.
struct FtpFormResult
{
    QString serialText;
    /// A typed password could not be protected (no key) and was not stored; the window says so.
    bool passwordNotStored = false;
};

/// One project's FTP settings: fifteen keys in a fixed order (then an optional certificate pin), stored as
/// the serial text of a `KeyedList`. Passwords stay protected; only `readPassword` gives them in clear.
class FtpSettings
{
public:
    /// The fifteen keys in the order of the serial text.
    static const QStringList& keys();

    /// Key of the trusted certificate pin: "host:port sha256//<base64 of the key's SHA-256>".
    static constexpr char kPinKey[] = "TlsPin";

    FtpSettings() = default;
    explicit FtpSettings(const QString& serialText);

    QString serialText() const { return m_list.serialText(); }

    /// The value under a key (any letter case); the empty text when missing.
    QString value(const QString& key) const;

    /// A copy that trusts the key of a pin "host:port sha256//<base64>" (key `TlsPin`); the other keys kept.
    FtpSettings withPin(const QString& pin) const;

    /// The value read as a whole number; 0 when missing or no number.
    int number(const QString& key) const;

    /// The clear password under "Password" or "ProxyPassword": a protected value decrypted, an old clear
    /// value as it stands; "" when missing, undecryptable or in a foreign protected form ("dpapi:").
    QString readPassword(const QString& key) const;

    /// The settings most recently built from or shown in an FTP form; replaced, never changed, so a holder
    /// of an earlier one keeps it. Empty settings before the first call.
    static std::shared_ptr<const FtpSettings> current();

    /// Builds the settings from the window's controls, makes them current, stores the serial text in the
    /// window and returns it. A password box that kept its password keeps the window's stored one, a typed
    /// one replaces it, a cleared one removes it; the certificate pin is kept while Host, Port and Type are
    /// unchanged.
    [[nodiscard]] static FtpFormResult fromForm(FtpForm& form);

    /// Shows a stored text in the window's controls (a password box shows only whether a password is
    /// stored) and repacks it once.
    [[nodiscard]] static FtpFormResult toForm(FtpForm& form, const QString& serialText);

private:
    KeyedList m_list;
};
