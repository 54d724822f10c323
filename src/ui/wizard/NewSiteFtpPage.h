#pragma once
#include <array>

#include <QWizardPage>

#include "publish/FtpForm.h"
#include "ui/wizard/NewSiteFtpActions.h"

class CodeComboBox;
class PasswordBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The new-site wizard's FTP page: upload on or off and, while on, the FTP settings frame with its test
/// and verification buttons. It is the FTP form the settings record is read from.
class NewSiteFtpPage final : public QWizardPage, public FtpForm
{
    Q_OBJECT
public:
    explicit NewSiteFtpPage(QWidget* parent = nullptr);

    FtpFormValues values() const override;
    void show(const FtpFormValues& values) override;
    using QWidget::show;

    QString settingsText() const override { return m_settingsText; }

    void setSettingsText(const QString& text) override { m_settingsText = text; }

    /// The page's header and the server-type entries; the captions come from the wizard's text table.
    void setTexts();

    /// The controls as a new site starts.
    void setDefaults();

    bool uploadOn() const;

signals:
    void testRequested();
    void verificationRequested(VerificationEngine engine);

private:
    QLabel* m_heading;
    QCheckBox* m_ftpOn;
    QGroupBox* m_frame;
    QCheckBox* m_xml;
    QCheckBox* m_gz;
    QCheckBox* m_active;
    QLabel* m_hostLabel;
    QLineEdit* m_host;
    QLabel* m_portLabel;
    QLineEdit* m_port;
    QLabel* m_typeLabel;
    CodeComboBox* m_type;
    QLabel* m_userLabel;
    QLineEdit* m_user;
    QLabel* m_passwordLabel;
    PasswordBox* m_password;
    QLabel* m_directoryLabel;
    QLineEdit* m_directory;
    QGroupBox* m_proxyFrame;
    std::array<QRadioButton*, 5> m_proxyKinds;
    QLabel* m_proxyHostLabel;
    QLineEdit* m_proxyHost;
    QLabel* m_proxyPortLabel;
    QLineEdit* m_proxyPort;
    QLabel* m_proxyUserLabel;
    QLineEdit* m_proxyUser;
    QLabel* m_proxyPasswordLabel;
    PasswordBox* m_proxyPassword;
    QPushButton* m_test;
    QPushButton* m_verifyGoogle;
    QPushButton* m_verifyYahoo;
    QString m_settingsText;
};
