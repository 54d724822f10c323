#pragma once
#include <memory>

#include "publish/ui/FtpWindow.h"

class PinStore;

/// The "Test of FTP settings" window: logs in with the current FTP settings, shows the conversation
/// and ends with the final reply and the success or failure banner. Nothing is transferred. There is one
/// window; it goes when it is closed.
class FtpTestWindow final : public FtpWindow
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmFtpTest";

    enum class Modality
    {
        Modeless,
        Modal, ///< blocks input to the other windows; the call still returns at once
    };

    /// Shows the test window. One that is open comes to the front and starts no new test; a new one runs
    /// its test on `FtpSettings::current()` as it stands then. `pins` keeps a server key the user trusts.
    static FtpTestWindow*
    showTest(Modality modality, QWidget* parent = nullptr, std::shared_ptr<PinStore> pins = {});

    /// The open test window, if any.
    static FtpTestWindow* instance();

    /// Appends the text as a line of the log box.
    void addLog(const QString& text) override;

signals:
    /// The test has written its closing lines.
    void testFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void loginEnded(bool ok, const QString& lastReply) override;
    void progressed(const FtpProgress& step) override;

private:
    explicit FtpTestWindow(QWidget* parent);

    void runTest();

    bool m_activated = false;
};
