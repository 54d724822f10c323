/*
 * Builds the new-site wizard's FTP page and moves FtpFormValues in and out of its controls. The
 * upload check box shows or hides the whole settings frame. Inside that frame a server grid and
 * the proxy group sit side by side above the test and verification buttons. values() reads every
 * control into one record and show() writes one back; setDefaults also goes through show(). The
 * buttons do no work here: they only raise testRequested or verificationRequested for the wizard
 * to handle.
 */
#include "ui/wizard/NewSiteFtpPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "foundation/ui/PasswordBox.h"

namespace {

// Sets the object name from Latin-1 text and hands the same widget back, so each member can be
// made, parented and named in one initializer.
template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Members are initialised in their declaration order, not the order written here. The frame and
// the proxy frame are declared before the widgets parented to them, and that order in the class
// must stay so.
NewSiteFtpPage::NewSiteFtpPage(QWidget* parent)
    : QWizardPage(parent)
    , m_heading(named(new QLabel(QStringLiteral("FTP"), this), "lblSetting(14)"))
    , m_ftpOn(named(new QCheckBox(QStringLiteral("Upload sitemap file(s) via FTP?"), this), "chkFtpOn"))
    , m_frame(named(new QGroupBox(QStringLiteral("FTP-Settings"), this), "fraFTP"))
    , m_xml(named(new QCheckBox(QStringLiteral("XML-file(s)"), m_frame), "chkFtpXml"))
    , m_gz(named(new QCheckBox(QStringLiteral("GZ-file(s) (required when using sitemap indexes)"), m_frame),
                 "chkFtpGz"))
    , m_active(named(new QCheckBox(QStringLiteral("Use 'active' transfer type if possible"), m_frame),
                     "chkFtpActive"))
    , m_hostLabel(named(new QLabel(QStringLiteral("FTP server"), m_frame), "Label1(7)"))
    , m_host(named(new QLineEdit(m_frame), "txtFtpHost"))
    , m_portLabel(named(new QLabel(QStringLiteral("Port"), m_frame), "Label2(0)"))
    , m_port(named(new QLineEdit(m_frame), "txtFtpPort"))
    , m_typeLabel(named(new QLabel(QStringLiteral("Server-Type"), m_frame), "Label2(5)"))
    , m_type(named(new CodeComboBox(m_frame), "qxcFtpAuth"))
    , m_userLabel(named(new QLabel(QStringLiteral("Username"), m_frame), "Label2(3)"))
    , m_user(named(new QLineEdit(m_frame), "txtFtpUsername"))
    , m_passwordLabel(named(new QLabel(QStringLiteral("Password"), m_frame), "Label3(7)"))
    , m_password(named(new PasswordBox(m_frame), "txtFtpPassword"))
    , m_directoryLabel(named(new QLabel(QStringLiteral("Directory"), m_frame), "Label1(6)"))
    , m_directory(named(new QLineEdit(m_frame), "txtFtpDirectory"))
    , m_proxyFrame(named(new QGroupBox(QStringLiteral("FTP-Proxy settings"), m_frame), "Frame1"))
    , m_proxyKinds{named(new QRadioButton(QStringLiteral("No Proxy"), m_proxyFrame), "optFtpNoProxy"),
                   named(new QRadioButton(QStringLiteral("USER Proxy"), m_proxyFrame), "optFtpUserProxy"),
                   named(new QRadioButton(QStringLiteral("Login Proxy"), m_proxyFrame), "optFtpLoginProxy"),
                   named(new QRadioButton(QStringLiteral("OPEN Proxy"), m_proxyFrame), "optFtpOpenProxy"),
                   named(new QRadioButton(QStringLiteral("SITE PROXY"), m_proxyFrame), "optFtpSiteProxy")}
    , m_proxyHostLabel(named(new QLabel(QStringLiteral("Proxy Host"), m_proxyFrame), "Label4"))
    , m_proxyHost(named(new QLineEdit(m_proxyFrame), "txtFtpProxyHost"))
    , m_proxyPortLabel(named(new QLabel(QStringLiteral("Proxy Port"), m_proxyFrame), "Label5"))
    , m_proxyPort(named(new QLineEdit(m_proxyFrame), "txtFtpProxyPort"))
    , m_proxyUserLabel(named(new QLabel(QStringLiteral("Proxy Username"), m_proxyFrame), "Label6"))
    , m_proxyUser(named(new QLineEdit(m_proxyFrame), "txtFtpProxyUsername"))
    , m_proxyPasswordLabel(named(new QLabel(QStringLiteral("Proxy Password"), m_proxyFrame), "Label7(2)"))
    , m_proxyPassword(named(new PasswordBox(m_proxyFrame), "txtFtpProxyPassword"))
    , m_test(named(new QPushButton(QStringLiteral("Test FTP settings"), m_frame), "cmdTestFTP"))
    , m_verifyGoogle(
          named(new QPushButton(QStringLiteral("Create + Upload verification file"), m_frame), "cmdFtpValid"))
    , m_verifyYahoo(named(new QPushButton(QStringLiteral("Make + upload Yahoo! verification file"), m_frame),
                          "cmdFtpValidY"))
{
    setObjectName(QStringLiteral("apSetting(2)"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    // Narrow port boxes, so the host box beside them takes most of row 0.
    m_port->setMaximumWidth(60);
    m_proxyPort->setMaximumWidth(60);

    auto* server = new QGridLayout;
    server->addWidget(m_hostLabel, 0, 0);
    server->addWidget(m_host, 0, 1);
    server->addWidget(m_portLabel, 0, 2);
    server->addWidget(m_port, 0, 3);
    server->addWidget(m_typeLabel, 1, 0);
    // Type, user, password and directory span columns 1 to 3, so they line up under host and port
    // together.
    server->addWidget(m_type, 1, 1, 1, 3);
    server->addWidget(m_userLabel, 2, 0);
    server->addWidget(m_user, 2, 1, 1, 3);
    server->addWidget(m_passwordLabel, 3, 0);
    server->addWidget(m_password, 3, 1, 1, 3);
    server->addWidget(m_directoryLabel, 4, 0);
    server->addWidget(m_directory, 4, 1, 1, 3);
    // An empty stretching row 5 keeps the five filled rows at the top when the proxy group beside
    // them is taller.
    server->setRowStretch(5, 1);

    auto* proxy = new QGridLayout(m_proxyFrame);
    // Two radio buttons per row: index i goes to row i / 2, column i % 2. The fifth button (i = 4)
    // sits alone at row 2, column 0, and the proxy fields start below it at row 3.
    for (std::size_t i = 0; i < m_proxyKinds.size(); ++i)
        proxy->addWidget(m_proxyKinds[i], int(i / 2), int(i % 2));
    auto* proxyFields = new QGridLayout;
    proxyFields->addWidget(m_proxyHostLabel, 0, 0);
    proxyFields->addWidget(m_proxyHost, 0, 1);
    proxyFields->addWidget(m_proxyPortLabel, 1, 0);
    proxyFields->addWidget(m_proxyPort, 1, 1, Qt::AlignLeft);
    proxyFields->addWidget(m_proxyUserLabel, 2, 0);
    proxyFields->addWidget(m_proxyUser, 2, 1);
    proxyFields->addWidget(m_proxyPasswordLabel, 3, 0);
    proxyFields->addWidget(m_proxyPassword, 3, 1);
    proxy->addLayout(proxyFields, 3, 0, 1, 2);

    auto* columns = new QHBoxLayout;
    // Equal stretch 1 splits the width evenly between the server grid and the proxy group.
    columns->addLayout(server, 1);
    columns->addWidget(m_proxyFrame, 1);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_xml);
    kinds->addWidget(m_active, 1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(m_test, 0, 0);
    buttons->addWidget(m_verifyGoogle, 1, 0);
    buttons->addWidget(m_verifyYahoo, 1, 1);
    // Column 2 takes the spare width, so the buttons keep their own size on the left.
    buttons->setColumnStretch(2, 1);

    auto* frame = new QVBoxLayout(m_frame);
    frame->addLayout(kinds);
    frame->addWidget(m_gz);
    frame->addLayout(columns);
    frame->addLayout(buttons);

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_heading);
    page->addWidget(m_ftpOn);
    page->addWidget(m_frame);
    page->addStretch(1);

    // The frame's visibility follows the upload box from here on; show() also sets it directly.
    connect(m_ftpOn, &QCheckBox::toggled, m_frame, &QWidget::setVisible);
    connect(m_test, &QPushButton::clicked, this, &NewSiteFtpPage::testRequested);
    // Both verification buttons raise the same signal, told apart only by the engine.
    connect(m_verifyGoogle, &QPushButton::clicked, this, [this] {
        emit verificationRequested(VerificationEngine::Google);
    });
    connect(m_verifyYahoo, &QPushButton::clicked, this, [this] {
        emit verificationRequested(VerificationEngine::Yahoo);
    });
}

// Refills the server-type list with codes 0 to 2; clearing first keeps a repeated call from adding
// the entries twice.
void NewSiteFtpPage::setTexts()
{
    setTitle(Translator::text(462));
    setSubTitle(Translator::text(463));
    m_type->clear();
    m_type->addCode(Translator::text(817), 0);
    m_type->addCode(Translator::text(818), 1);
    m_type->addCode(Translator::text(819), 2);
}

void NewSiteFtpPage::setDefaults()
{
    // Starts from a default-built record and sets only GZ upload, port 21 and the root directory;
    // every other field keeps what FtpFormValues starts it with.
    FtpFormValues defaults;
    defaults.ftpGz = true;
    defaults.port = QStringLiteral("21");
    defaults.directory = QStringLiteral("/");
    show(defaults);
    // The serial settings text is held by the form, not by a control, so show() leaves it alone
    // and it is emptied here.
    m_settingsText.clear();
}

bool NewSiteFtpPage::uploadOn() const
{
    return m_ftpOn->isChecked();
}

// Copies each control into the record; the passwords come from PasswordBox::entry().
FtpFormValues NewSiteFtpPage::values() const
{
    FtpFormValues shown;
    shown.ftpOn = m_ftpOn->isChecked();
    shown.ftpXml = m_xml->isChecked();
    shown.ftpGz = m_gz->isChecked();
    shown.ftpActive = m_active->isChecked();
    shown.host = m_host->text();
    shown.port = m_port->text();
    shown.serverType = m_type->value();
    shown.username = m_user->text();
    shown.password = m_password->entry();
    shown.directory = m_directory->text();
    shown.proxyHost = m_proxyHost->text();
    shown.proxyPort = m_proxyPort->text();
    shown.proxyUsername = m_proxyUser->text();
    shown.proxyPassword = m_proxyPassword->entry();
    // No choice reads as the last kind, as an unset group always has.
    shown.proxyKind = FtpProxyKind::Site;
    // The button's index becomes the FtpProxyKind value, so the buttons' order must match the
    // enum's order.
    for (std::size_t i = 0; i < m_proxyKinds.size(); ++i) {
        if (m_proxyKinds[i]->isChecked()) {
            shown.proxyKind = FtpProxyKind(int(i));
            break;
        }
    }
    return shown;
}

// Writes each record field into its control, the inverse of values().
void NewSiteFtpPage::show(const FtpFormValues& values)
{
    m_ftpOn->setChecked(values.ftpOn);
    // setChecked emits toggled only when the state changes, so the constructor's connection would
    // not reach the frame if the box already had this state; the visibility is therefore set
    // directly.
    m_frame->setVisible(values.ftpOn);
    m_xml->setChecked(values.ftpXml);
    m_gz->setChecked(values.ftpGz);
    m_active->setChecked(values.ftpActive);
    m_host->setText(values.host);
    m_port->setText(values.port);
    m_type->setValue(values.serverType);
    m_user->setText(values.username);
    m_password->setEntry(values.password);
    m_directory->setText(values.directory);
    m_proxyHost->setText(values.proxyHost);
    m_proxyPort->setText(values.proxyPort);
    m_proxyUser->setText(values.proxyUsername);
    m_proxyPassword->setEntry(values.proxyPassword);
    // The proxy kind indexes the five buttons, so it must lie between 0 and 4; checking one radio
    // button clears its siblings.
    m_proxyKinds[std::size_t(values.proxyKind)]->setChecked(true);
}
