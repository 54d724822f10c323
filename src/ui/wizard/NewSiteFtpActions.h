#pragma once

class QWidget;

/// The search engine whose site-verification file is made.
enum class VerificationEngine
{
    Google, ///< cmdFtpValid
    Yahoo,  ///< cmdFtpValidY
};

/// What the buttons of the new-site wizard's FTP page start, with the FTP settings the page has just made
/// current (`FtpSettings::current()`); no project exists yet. The FTP windows implement it.
class NewSiteFtpActions
{
public:
    virtual ~NewSiteFtpActions() = default;

    /// The FTP settings test window, modal: logs in and shows the server's dialogue, uploads nothing.
    virtual void testSettings(QWidget* parent) = 0;

    /// Asks for the verification file's name, writes it into the temporary folder and uploads it.
    virtual void uploadVerification(VerificationEngine engine, QWidget* parent) = 0;
};
