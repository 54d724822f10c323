/*
 * Tests FtpSettings, which turns the values of an FtpForm into tab-separated Key=value serial text
 * and back, plus FtpReply::code. fromForm reads the form, writes the resulting text to the form's
 * settings label and replaces the shared current settings. toForm shows stored text in the form
 * and returns the text repacked in canonical order. TestForm keeps whatever is shown, so a test
 * fills `shown`, calls one direction, and inspects both `shown` and `label`. The tests pin down
 * port fallbacks, key order, password protection, and when a stored TLS pin survives.
 */
#include "publish/FtpSettings.h"

#include <gtest/gtest.h>

#include "foundation/KeyedList.h"
#include "foundation/SecretBox.h"
#include "publish/FtpForm.h"
#include "publish/FtpReply.h"

namespace {

/// A window with FTP controls, as the main window's FTP tab and the wizard show them.
class TestForm final : public FtpForm
{
public:
    // fromForm reads this and toForm's show() writes `shown`, so one field serves as both the
    // input and the output of a round trip.
    FtpFormValues values() const override { return shown; }

    void show(const FtpFormValues& values) override
    {
        shown = values;
        // Counted so a test can require that toForm pushes every value in a single show() call.
        ++shows;
    }

    QString settingsText() const override { return label; }

    void setSettingsText(const QString& text) override
    {
        // FtpSettings writes its serial text here; the tests compare it with the returned
        // serialText.
        label = text;
        ++labelWrites;
    }

    FtpFormValues shown;
    QString label;
    int shows = 0;
    int labelWrites = 0;
};

// Parses serial text with KeyedList and returns its keys in stored order. KeyedList indices run
// from 1 to count(), so the loop starts at 1.
QStringList keysOf(const QString& serialText)
{
    KeyedList list;
    list.setSerialText(serialText);
    QStringList keys;
    for (qsizetype i = 1; i <= list.count(); ++i)
        keys << list.key(int(i));
    return keys;
}

// Reads one key the way the program does, through FtpSettings rather than by splitting the text by
// hand.
QString valueOf(const QString& serialText, const QString& key)
{
    return FtpSettings(serialText).value(key);
}

} // namespace

// Port falls back to 21 for empty, zero, negative, non-numeric and too-large (70000) input.
// ProxyPort is stored as 0 for empty or "0", and for the other bad inputs the key is left out
// entirely.
TEST(FtpSettings, PortsOutOfRangeOrNoNumberFallBack)
{
    struct Case
    {
        const char* typed;
        const char* port;      // Port stored
        // A nullptr here requires the ProxyPort key to be absent, not just empty.
        const char* proxyPort; // ProxyPort stored; nullptr: key left out
    };

    const Case kCases[] = {
        {"", "21", "0"},
        {"0", "21", "0"},
        {"-5", "21", nullptr},
        {"abc", "21", nullptr},
        {"32767", "32767", "32767"},
        {"65000", "65000", "65000"},
        {"70000", "21", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        TestForm form;
        form.shown.port = QString::fromLatin1(c.typed);
        // Both port boxes get the same typed text, so one case checks both fallback rules.
        form.shown.proxyPort = QString::fromLatin1(c.typed);
        const QString text = FtpSettings::fromForm(form).serialText;
        EXPECT_EQ(valueOf(text, QStringLiteral("Port")), QString::fromLatin1(c.port));
        // Presence is checked through keysOf, which tells an absent key apart from one stored with
        // an empty value.
        EXPECT_EQ(keysOf(text).contains(QStringLiteral("ProxyPort")), c.proxyPort != nullptr);
        if (c.proxyPort) {
            EXPECT_EQ(valueOf(text, QStringLiteral("ProxyPort")), QString::fromLatin1(c.proxyPort));
        }
    }
}

// With only a host typed, the text must hold exactly these fifteen pairs in the order of
// FtpSettings::keys(). Empty boxes become empty values, Port becomes 21, ProxyPort becomes 0, and
// the Site proxy kind is stored as ProxyType=4.
TEST(FtpSettings, FormWithOnlyHostGivesFifteenPairsInOrder)
{
    TestForm form;
    form.shown.host = QStringLiteral("ftp.example.com");
    form.shown.proxyKind = FtpProxyKind::Site;

    const FtpFormResult result = FtpSettings::fromForm(form);

    EXPECT_EQ(
        result.serialText,
        QStringLiteral("FtpOn=0\tFtpXML=0\tFtpGZ=0\tFtpActive=0\tHost=ftp.example.com\tPort=21\tType=0\t"
                       "Username=\tPassword=\tDirectory=\tProxyHost=\tProxyUsername=\tProxyPassword=\t"
                       "ProxyPort=0\tProxyType=4"));
    EXPECT_EQ(keysOf(result.serialText), FtpSettings::keys());
    EXPECT_EQ(form.label, result.serialText);
    // fromForm also replaces the process-wide current settings with the text it has just built.
    EXPECT_EQ(FtpSettings::current()->serialText(), result.serialText);
}

// current() hands out shared immutable settings: a pointer held from an earlier fromForm keeps the
// old host after the next call. The lookups "HOST" and "host" also show that keys match without
// regard to case.
TEST(FtpSettings, CurrentSettingsAreReplacedNeverChanged)
{
    TestForm form;
    form.shown.host = QStringLiteral("one.example");
    (void)FtpSettings::fromForm(form);
    const auto held = FtpSettings::current();

    form.shown.host = QStringLiteral("two.example");
    (void)FtpSettings::fromForm(form);

    EXPECT_EQ(held->value(QStringLiteral("HOST")), QStringLiteral("one.example"));
    EXPECT_EQ(FtpSettings::current()->value(QStringLiteral("host")), QStringLiteral("two.example"));
}

TEST(FtpSettings, EmptyTextShowsDefaultsAndRepacksOnce)
{
    TestForm form;
    // The form starts full of values; toForm with empty text must overwrite each of them with its
    // default rather than merging.
    form.shown.ftpOn = true; // the previous project's state must not leak into this one
    form.shown.ftpGz = true;
    form.shown.ftpActive = true;
    form.shown.host = QStringLiteral("previous.example");
    form.shown.serverType = 2;
    form.shown.proxyKind = FtpProxyKind::Open;

    const FtpFormResult result = FtpSettings::toForm(form, QString());

    // One show() call; the empty text is still repacked into all fifteen keys, and that text also
    // goes to the label.
    EXPECT_EQ(form.shows, 1);
    EXPECT_EQ(form.shown.host, QString());
    EXPECT_EQ(form.shown.port, QStringLiteral("21"));
    EXPECT_EQ(form.shown.serverType, 0);
    EXPECT_FALSE(form.shown.ftpOn);
    EXPECT_FALSE(form.shown.ftpGz);
    EXPECT_FALSE(form.shown.ftpActive);
    EXPECT_EQ(form.shown.proxyKind, FtpProxyKind::None);
    EXPECT_EQ(keysOf(result.serialText), FtpSettings::keys());
    EXPECT_EQ(form.label, result.serialText);
}

// Flag values other than 0 count as on (FtpOn=2 reads true), and a non-number counts as off
// (FtpGZ=x). Type=9 shows server type 0. ProxyType=7 leaves the proxy kind the form already had
// (Login). An extra TlsPin key does not disturb the other fields.
TEST(FtpSettings, ToFormReadsNumbersAndLeavesUnknownProxyKinds)
{
    TestForm form;
    form.shown.proxyKind = FtpProxyKind::Login;

    (void)FtpSettings::toForm(
        form,
        QStringLiteral("FtpOn=2\tFtpXML=1\tFtpGZ=x\tFtpActive=1\tHost=h\tPort=2121\tType=9\t"
                       "ProxyType=7\tProxyPort=8021\tDirectory=/htdocs\tTlsPin=h:2121 sha256//x"));

    EXPECT_TRUE(form.shown.ftpOn);
    EXPECT_TRUE(form.shown.ftpXml);
    EXPECT_FALSE(form.shown.ftpGz);
    EXPECT_TRUE(form.shown.ftpActive);
    EXPECT_EQ(form.shown.port, QStringLiteral("2121"));
    EXPECT_EQ(form.shown.serverType, 0);
    EXPECT_EQ(form.shown.proxyKind, FtpProxyKind::Login);
    EXPECT_EQ(form.shown.proxyPort, QStringLiteral("8021"));
    EXPECT_EQ(form.shown.directory, QStringLiteral("/htdocs"));
}

// An empty proxy-port box is stored as ProxyPort=0 but shown again as empty, and the repacked text
// matches the stored text exactly.
TEST(FtpSettings, AnEmptyProxyPortShowsEmptyAgain)
{
    TestForm form;
    const FtpFormResult stored = FtpSettings::fromForm(form);
    ASSERT_TRUE(stored.serialText.contains(QStringLiteral("ProxyPort=0")));

    const FtpFormResult shown = FtpSettings::toForm(form, stored.serialText);

    EXPECT_EQ(form.shown.proxyPort, QString());
    EXPECT_EQ(shown.serialText, stored.serialText);
}

TEST(FtpSettings, PasswordsStayProtected)
{
    TestForm form;
    form.shown.host = QStringLiteral("h");
    // The password holds '=', '&' and a tab, so the round trip also covers characters used by the
    // serial format.
    form.shown.password = PasswordEntry::typedText(QStringLiteral("s3cret=&\tpass"));
    form.shown.proxyPassword = PasswordEntry::typedText(QStringLiteral("proxy-pass"));

    const FtpFormResult typed = FtpSettings::fromForm(form);

    ASSERT_FALSE(typed.passwordNotStored);
    // Neither the returned text nor the label may hold either password in readable form.
    for (const QString& text : {typed.serialText, form.label}) {
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(text.contains(QStringLiteral("proxy-pass")));
    }
    const FtpSettings stored(typed.serialText);
    // The stored value is SecretBox-protected, and readPassword unwraps it back to the typed text.
    EXPECT_TRUE(SecretBox::isProtected(stored.value(QStringLiteral("Password"))));
    EXPECT_EQ(stored.readPassword(QStringLiteral("Password")), QStringLiteral("s3cret=&\tpass"));
    EXPECT_EQ(stored.readPassword(QStringLiteral("ProxyPassword")), QStringLiteral("proxy-pass"));

    // Shown again, the boxes only say that a password is stored; an untouched box keeps it.
    const FtpFormResult shown = FtpSettings::toForm(form, typed.serialText);
    // A box showing kept() means a password is stored but not revealed; fromForm keeps that stored
    // password untouched.
    EXPECT_EQ(form.shown.password, PasswordEntry::kept());
    EXPECT_EQ(form.shown.proxyPassword, PasswordEntry::kept());
    EXPECT_EQ(FtpSettings(shown.serialText).readPassword(QStringLiteral("Password")),
              QStringLiteral("s3cret=&\tpass"));

    // A typed password replaces it; a cleared box removes it.
    form.shown.password = PasswordEntry::typedText(QStringLiteral("new"));
    EXPECT_EQ(FtpSettings(FtpSettings::fromForm(form).serialText).readPassword(QStringLiteral("Password")),
              QStringLiteral("new"));
    // cleared() deletes ProxyPassword's value, while the Password box, still holding "new", is
    // unaffected.
    form.shown.proxyPassword = PasswordEntry::cleared();
    const FtpSettings cleared(FtpSettings::fromForm(form).serialText);
    EXPECT_EQ(cleared.value(QStringLiteral("ProxyPassword")), QString());
    EXPECT_EQ(cleared.readPassword(QStringLiteral("Password")), QStringLiteral("new"));

    // Without a stored password a box shows none.
    (void)FtpSettings::toForm(form, QStringLiteral("Host=h"));
    // With no Password key in the text, both boxes show cleared() rather than kept().
    EXPECT_EQ(form.shown.password, PasswordEntry::cleared());
}

// An unprotected Password value is still read as is, here through a lower-case key. The repack
// done by toForm then stores it protected, so the readable text is gone from the new serial text.
TEST(FtpSettings, OldClearPasswordIsReadAndStoredProtectedAtTheNextRepack)
{
    TestForm form;
    const QString old = QStringLiteral("Host=h\tPassword=plain-old");
    EXPECT_EQ(FtpSettings(old).readPassword(QStringLiteral("password")), QStringLiteral("plain-old"));

    const FtpFormResult repacked = FtpSettings::toForm(form, old);

    EXPECT_FALSE(repacked.serialText.contains(QStringLiteral("plain-old")));
    EXPECT_EQ(FtpSettings(repacked.serialText).readPassword(QStringLiteral("Password")),
              QStringLiteral("plain-old"));
}

// A value with an unknown prefix and a protected value whose end has been changed must both read
// as an empty password.
TEST(FtpSettings, ForeignAndDamagedPasswordsReadEmpty)
{
    QString damaged = SecretBox::protect(QStringLiteral("pw"));
    // Chopping four characters and appending four others keeps the length but alters the protected
    // data, so its check must fail.
    damaged.chop(4);
    damaged += QStringLiteral("AAAA");
    for (const QString& value : {QStringLiteral("dpapi:AQAAANCMnd8BFdERjHoAwE"), damaged}) {
        SCOPED_TRACE(qPrintable(value));
        KeyedList list;
        // The text is built through KeyedList so the value is stored as the program would store
        // it.
        list.add(QStringLiteral("Password"), value);
        EXPECT_EQ(FtpSettings(list.serialText()).readPassword(QStringLiteral("Password")), QString());
    }
}

// TlsPin survives fromForm only when host, port and server type all equal those it was stored
// with; changing any one of them drops it. When it is kept, it comes last, after the standard
// keys.
TEST(FtpSettings, PinIsKeptOnlyForTheSameServer)
{
    const QString pinned =
        QStringLiteral("Host=ftp.example.com\tPort=990\tType=2\tTlsPin=ftp.example.com:990 "
                       "sha256//AAAA");

    struct Case
    {
        const char* host;
        const char* port;
        int type;
        bool kept;
    };

    const Case kCases[] = {
        {"ftp.example.com", "990", 2, true},
        {"other.example.com", "990", 2, false},
        {"ftp.example.com", "991", 2, false},
        {"ftp.example.com", "990", 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.host);
        TestForm form;
        (void)FtpSettings::toForm(form, pinned);
        form.shown.host = QString::fromLatin1(c.host);
        form.shown.port = QString::fromLatin1(c.port);
        form.shown.serverType = c.type;

        const QString text = FtpSettings::fromForm(form).serialText;

        EXPECT_EQ(FtpSettings(text).value(QString::fromLatin1(FtpSettings::kPinKey)),
                  c.kept ? QStringLiteral("ftp.example.com:990 sha256//AAAA") : QString());
        if (c.kept) {
            EXPECT_EQ(keysOf(text).last(), QString::fromLatin1(FtpSettings::kPinKey));
        }
    }
}

// The reply code is read from leading digits after any leading spaces ("  5" gives 5), ending at a
// space or '-'. Empty text, a letter inside the digits ("2a0") or no digits at all give 0.
TEST(FtpReply, CodeIsTheNumberAtTheStart)
{
    struct Case
    {
        const char* reply;
        int code;
    };

    const Case kCases[] = {{"220 x", 220},
                           {"331-x", 331},
                           {"550 No such file", 550},
                           {"  5", 5},
                           {"", 0},
                           {"2a0", 0},
                           {"abc", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(FtpReply::code(QString::fromLatin1(c.reply)), c.code);
    }
}
