#pragma once
#include <memory>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "publish/FtpClient.h"
#include "publish/FtpLogin.h"

class CertificatePicker;
class FtpSettings;
class PinStore;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QTimer;

/// What the two FTP windows share: their client, the log box, the buttons Abort, Kill and Close window,
/// the transfer watchdog, and a log-in that asks about a doubtful server certificate or for a client
/// certificate and then tries once more.
class FtpWindow : public QDialog
{
    Q_OBJECT
public:
    ~FtpWindow() override;

    /// One entry of the window's log.
    virtual void addLog(const QString& text) = 0;

    /// The stall allowed during a transfer before the connection is dropped (60 s unless set).
    void setWatchdogMs(int watchdogMs);
    /// Where a server key the user trusts is kept besides this window's settings (none: nowhere else).
    void setPinStore(std::shared_ptr<PinStore> pins);
    /// Certificates of trusted authorities in place of the system's (PEM file).
    void setTrustedCertificates(const QString& pemFile);

protected:
    FtpWindow(const QString& objectName, QWidget* parent);

    /// Appends a line to the log box; a box above 30000 characters is first cut to its first 20000.
    void appendToBox(const QString& line);
    /// Abort and Kill on the left, Close window on the right.
    QHBoxLayout* buttonRow();

    /// Runs the log-in sequence; `loginEnded` follows once, after any question and second try.
    void startLogin(std::shared_ptr<const FtpSettings> settings, const FtpLoginStyle& style);

    /// The settings of the run, with a pin the user accepted.
    std::shared_ptr<const FtpSettings> settings() const { return m_settings; }

    FtpClient* client() const { return m_client; }

    QPlainTextEdit* logBox() const { return m_log; }

    bool isClosed() const { return m_closed; }

    bool wasKilled() const { return m_killed; }

    QPushButton* abortButton() const { return m_abort; }

    virtual void loginEnded(bool ok, const QString& lastReply) = 0;
    /// Each progress report, before the watchdog and the password lines.
    virtual void progressed(const FtpProgress& step) = 0;
    /// A server certificate the log-in refused, before anyone is asked.
    virtual void certificateDoubted(const FtpCertificateInfo& certificate);
    virtual bool logsError(int code) const;

    /// Ends the run with the window: nothing more reaches it, and the connection is dropped.
    void closeEvent(QCloseEvent* event) override;

private:
    void runLogin();
    void onLoginFinished(bool ok);
    void finishLogin(bool ok);
    void askAboutCertificate();
    void pickCertificate();
    void onProgress(const FtpProgress& step);
    void onError(int code, const QString& text);
    void onStateChanged(FtpClient::State state);
    void onWatchdog();
    void onKill();

    FtpClient* m_client;
    QTimer* m_watchdog;
    QPlainTextEdit* m_log;
    QPushButton* m_abort;
    QPushButton* m_kill;
    QPushButton* m_close;

    std::shared_ptr<const FtpSettings> m_settings;
    std::shared_ptr<PinStore> m_pins;
    FtpLoginStyle m_style;
    FtpLogin* m_login = nullptr;
    QPointer<CertificatePicker> m_picker;
    std::optional<FtpCertificateInfo> m_doubted;
    bool m_clientCertificateWanted = false;
    bool m_asked = false;
    bool m_picked = false;
    bool m_closed = false;
    bool m_killed = false;
    FtpClient::State m_lastState = FtpClient::State::Closed;
};
