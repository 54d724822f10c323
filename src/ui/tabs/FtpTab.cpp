/*
 * Builds the FTP page of the Settings tab and keeps the project's FTP settings text in step with
 * its controls. Each control is connected to controlChanged, which updates whether the frame is
 * shown and, outside a fill, calls repack. repack rebuilds the text through FtpSettings::fromForm.
 * FtpSettings reaches the controls through the FtpForm overrides: values, show and
 * setSettingsText. fill sets m_filling while FtpSettings::toForm writes the controls, so the
 * per-control signals do not repack, and then announces the text once. The buttons first commit
 * the project through commitFirst and then call FtpTabActions, if any are set.
 */
#include "ui/tabs/FtpTab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/Prompter.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "foundation/ui/PasswordBox.h"
#include "publish/FtpSettings.h"
#include "ui/project/ProjectContext.h"
#include "ui/tabs/FtpTabActions.h"

namespace {

/// The server types of the settings' `Type` key, with their text numbers.
constexpr int kServerTypeTexts[] = {817, 818, 819};

// Text number of the warning that repack shows when a typed password is not stored.
constexpr int kPasswordNotStoredText = 6130;

// A label with its object name, parented to the given widget.
QLabel* label(const char* name, const QString& caption, QWidget* parent)
{
    auto* item = new QLabel(caption, parent);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

} // namespace

FtpTab::FtpTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_ftpOn(new QCheckBox(QStringLiteral("Upload sitemap file(s) via FTP?"), this))
    , m_frame(new QGroupBox(QStringLiteral("FTP-Settings"), this))
{
    m_ftpOn->setObjectName(QStringLiteral("chkFtpOn"));
    m_frame->setObjectName(QStringLiteral("fraFTP"));

    // These helpers parent each control to the frame and connect its change signal to
    // controlChanged.
    m_ftpXml = addCheck("chkFtpXml", QStringLiteral("XML-file(s)"));
    m_ftpGz = addCheck("chkFtpGz", QStringLiteral("GZ-file(s) (required when using sitemap indexes)"));
    m_ftpActive = addCheck("chkFtpActive", QStringLiteral("Use 'active' transfer type if possible"));
    m_host = addBox("txtFtpHost");
    m_port = addBox("txtFtpPort");
    m_serverType = new CodeComboBox(m_frame);
    m_serverType->setObjectName(QStringLiteral("qxcFtpAuth"));
    // This runs before CodeComboBox::Change is connected at the end of the constructor. Its
    // setValue therefore cannot trigger a repack while later members such as m_username are still
    // null.
    showTexts();
    m_username = addBox("txtFtpUsername");
    m_password = addPasswordBox("txtFtpPassword", m_frame);
    m_directory = addBox("txtFtpDirectory");

    auto* proxyFrame = new QGroupBox(QStringLiteral("FTP-Proxy settings"), m_frame);
    proxyFrame->setObjectName(QStringLiteral("Frame1"));
    m_proxyHost = new QLineEdit(proxyFrame);
    m_proxyHost->setObjectName(QStringLiteral("txtFtpProxyHost"));
    m_proxyPort = new QLineEdit(proxyFrame);
    m_proxyPort->setObjectName(QStringLiteral("txtFtpProxyPort"));
    m_proxyUsername = new QLineEdit(proxyFrame);
    m_proxyUsername->setObjectName(QStringLiteral("txtFtpProxyUsername"));
    m_proxyPassword = addPasswordBox("txtFtpProxyPassword", proxyFrame);
    // Button ids 0 to 4 follow the order of kinds. values maps them onto the proxy kind.
    m_proxyKinds = new QButtonGroup(this);
    const std::pair<const char*, QString> kinds[] = {
        {"optFtpNoProxy", QStringLiteral("No Proxy")},
        {"optFtpUserProxy", QStringLiteral("USER Proxy")},
        {"optFtpLoginProxy", QStringLiteral("Login Proxy")},
        {"optFtpOpenProxy", QStringLiteral("OPEN Proxy")},
        {"optFtpSiteProxy", QStringLiteral("SITE PROXY")},
    };
    auto* kindRow = new QHBoxLayout;
    for (int id = 0; id < 5; ++id) {
        auto* option = new QRadioButton(kinds[id].second, proxyFrame);
        option->setObjectName(QString::fromLatin1(kinds[id].first));
        m_proxyKinds->addButton(option, id);
        kindRow->addWidget(option);
    }
    kindRow->addStretch();
    // The first option is checked before idToggled is connected, so building the page causes no
    // repack.
    m_proxyKinds->button(0)->setChecked(true);
    // These three boxes were created directly rather than through addBox, so they are connected
    // here.
    for (QLineEdit* box : {m_proxyHost, m_proxyPort, m_proxyUsername})
        connect(box, &QLineEdit::textChanged, this, &FtpTab::controlChanged);

    auto* proxyGrid = new QGridLayout(proxyFrame);
    proxyGrid->addLayout(kindRow, 0, 0, 1, 4);
    proxyGrid->addWidget(label("Label4", QStringLiteral("Proxy Host"), proxyFrame), 1, 0);
    proxyGrid->addWidget(m_proxyHost, 1, 1);
    proxyGrid->addWidget(label("Label5", QStringLiteral("Proxy Port"), proxyFrame), 1, 2);
    proxyGrid->addWidget(m_proxyPort, 1, 3);
    proxyGrid->addWidget(label("Label6", QStringLiteral("Proxy Username"), proxyFrame), 2, 0);
    proxyGrid->addWidget(m_proxyUsername, 2, 1);
    proxyGrid->addWidget(label("Label7", QStringLiteral("Proxy Password"), proxyFrame), 2, 2);
    proxyGrid->addWidget(m_proxyPassword, 2, 3);
    proxyGrid->setColumnStretch(1, 3);
    proxyGrid->setColumnStretch(3, 1);

    auto* grid = new QGridLayout(m_frame);
    grid->addWidget(label("Label1(4)", QStringLiteral("FTP server"), m_frame), 0, 0);
    grid->addWidget(m_host, 0, 1);
    grid->addWidget(label("Label2(4)", QStringLiteral("Port"), m_frame), 0, 2);
    grid->addWidget(m_port, 0, 3);
    grid->addWidget(label("Label2(5)", QStringLiteral("Server-Type"), m_frame), 1, 0);
    grid->addWidget(m_serverType, 1, 1);
    grid->addWidget(label("Label2(3)", QStringLiteral("Username"), m_frame), 2, 0);
    grid->addWidget(m_username, 2, 1);
    grid->addWidget(label("Label3(7)", QStringLiteral("Password"), m_frame), 3, 0);
    grid->addWidget(m_password, 3, 1);
    grid->addWidget(label("Label1(5)", QStringLiteral("Directory"), m_frame), 4, 0);
    grid->addWidget(m_directory, 4, 1, 1, 3);
    grid->addWidget(m_ftpXml, 5, 0, 1, 2);
    grid->addWidget(m_ftpGz, 6, 0, 1, 4);
    grid->addWidget(m_ftpActive, 7, 0, 1, 4);
    grid->addWidget(proxyFrame, 8, 0, 1, 4);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QGridLayout;
    QPushButton* test = addButton("cmdFtpTest", QStringLiteral("Upload a test XML file"));
    QPushButton* upload = addButton("cmdFtpUpload", QStringLiteral("Upload sitemap.xml/.gz now"));
    QPushButton* valid = addButton("cmdFtpValid", QStringLiteral("Create + Upload verification file"));
    QPushButton* validY = addButton("cmdFtpValidY", QStringLiteral("Make + upload Yahoo! verification file"));
    QPushButton* testFtp = addButton("cmdTestFTP", QStringLiteral("Test FTP settings (without upload)"));
    // Two buttons a row: three of these captions side by side are wider than the tab at the default size.
    buttons->addWidget(testFtp, 0, 0);
    buttons->addWidget(test, 0, 1);
    buttons->addWidget(upload, 1, 0);
    buttons->addWidget(valid, 1, 1);
    buttons->addWidget(validY, 2, 1);
    grid->setVerticalSpacing(4);
    grid->addLayout(buttons, 9, 0, 1, 4);
    // The test button sends SitemapUpload::TestFile; the upload button sends the project's own
    // files.
    connect(test, &QPushButton::clicked, this, [this] { uploadSitemaps(true); });
    connect(upload, &QPushButton::clicked, this, [this] { uploadSitemaps(false); });
    connect(valid, &QPushButton::clicked, this, [this] { uploadVerify(true); });
    connect(validY, &QPushButton::clicked, this, [this] { uploadVerify(false); });
    connect(testFtp, &QPushButton::clicked, this, &FtpTab::showFtpTest);

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_ftpOn);
    page->addWidget(m_frame);
    page->addStretch();

    connect(m_ftpOn, &QCheckBox::toggled, this, &FtpTab::controlChanged);
    connect(m_serverType, &CodeComboBox::Change, this, &FtpTab::controlChanged);
    // idToggled fires for the option that is switched off as well as for the one switched on.
    connect(m_proxyKinds, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // One repack per choice: the option that goes off is not a change of its own.
        if (checked)
            controlChanged();
    });
    // The check box starts unchecked, so the frame starts hidden.
    showFrame();
}

QLineEdit* FtpTab::addBox(const char* name)
{
    // The box is parented to the frame, and every text change repacks.
    auto* box = new QLineEdit(m_frame);
    box->setObjectName(QString::fromLatin1(name));
    connect(box, &QLineEdit::textChanged, this, &FtpTab::controlChanged);
    return box;
}

PasswordBox* FtpTab::addPasswordBox(const char* name, QWidget* parent)
{
    auto* box = new PasswordBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // PasswordBox reports changes through entryChanged, so its entry is read with entry() in
    // values.
    connect(box, &PasswordBox::entryChanged, this, &FtpTab::controlChanged);
    return box;
}

QCheckBox* FtpTab::addCheck(const char* name, const QString& caption)
{
    // Every toggle repacks, like the text boxes.
    auto* box = new QCheckBox(caption, m_frame);
    box->setObjectName(QString::fromLatin1(name));
    connect(box, &QCheckBox::toggled, this, &FtpTab::controlChanged);
    return box;
}

QPushButton* FtpTab::addButton(const char* name, const QString& caption)
{
    // No signal is connected here; the constructor connects each button to its command.
    auto* button = new QPushButton(caption, m_frame);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

void FtpTab::fill(const QString& serialText)
{
    // While toForm writes the controls, their signals only show or hide the frame and do not
    // repack.
    m_filling = true;
    const FtpFormResult result = FtpSettings::toForm(*this, serialText);
    m_filling = false;
    // The text from toForm replaces the stored one and is announced once, because setSettingsText
    // stays silent while m_filling is set.
    m_settingsText = result.serialText;
    emit settingsTextChanged(m_settingsText);
}

void FtpTab::showTexts()
{
    // Codes 0 to 2 are indexes into kServerTypeTexts. Clearing first keeps a second call from
    // adding the entries again.
    m_serverType->clear();
    for (int code = 0; code < 3; ++code)
        m_serverType->addCode(Translator::text(kServerTypeTexts[code]), code);
    m_serverType->setValue(0);
}

void FtpTab::repack()
{
    const FtpFormResult result = FtpSettings::fromForm(*this);
    // After a warning, m_passwordWarned stays set until controlChanged sees a change to one of the
    // two password boxes.
    if (result.passwordNotStored && !m_passwordWarned) {
        // Said once per typed password: the box keeps the text until the user changes it.
        m_passwordWarned = true;
        Prompt::message(Translator::text(kPasswordNotStoredText), {}, Prompt::Icon::Warning);
    }
}

void FtpTab::controlChanged()
{
    // The frame visibility is updated even during a fill, so it follows the check box that toForm
    // sets.
    showFrame();
    if (m_filling)
        return;
    // Only the password box that emitted the change re-arms the warning.
    if (sender() == m_password || sender() == m_proxyPassword)
        m_passwordWarned = false;
    repack();
}

void FtpTab::showFrame()
{
    m_frame->setVisible(m_ftpOn->isChecked());
}

FtpFormValues FtpTab::values() const
{
    FtpFormValues shown;
    shown.ftpOn = m_ftpOn->isChecked();
    shown.ftpXml = m_ftpXml->isChecked();
    shown.ftpGz = m_ftpGz->isChecked();
    shown.ftpActive = m_ftpActive->isChecked();
    shown.host = m_host->text();
    shown.port = m_port->text();
    shown.serverType = m_serverType->value();
    shown.username = m_username->text();
    shown.password = m_password->entry();
    shown.directory = m_directory->text();
    shown.proxyHost = m_proxyHost->text();
    shown.proxyPort = m_proxyPort->text();
    shown.proxyUsername = m_proxyUsername->text();
    shown.proxyPassword = m_proxyPassword->entry();
    const int kind = m_proxyKinds->checkedId();
    // Ids 0 to 3 map directly onto FtpProxyKind. Any other id becomes Site: id 4 (SITE PROXY), or
    // -1 when no option is checked.
    shown.proxyKind = kind >= 0 && kind <= 3 ? FtpProxyKind(kind) : FtpProxyKind::Site;
    return shown;
}

void FtpTab::show(const FtpFormValues& values)
{
    // The previous flag is restored at the end, so a call made inside fill leaves m_filling set
    // until fill itself ends.
    const bool filling = m_filling;
    m_filling = true;
    m_ftpOn->setChecked(values.ftpOn);
    m_ftpXml->setChecked(values.ftpXml);
    m_ftpGz->setChecked(values.ftpGz);
    m_ftpActive->setChecked(values.ftpActive);
    m_host->setText(values.host);
    m_port->setText(values.port);
    m_serverType->setValue(0);
    m_serverType->setValue(values.serverType);
    m_username->setText(values.username);
    m_password->setEntry(values.password);
    m_directory->setText(values.directory);
    m_proxyHost->setText(values.proxyHost);
    m_proxyUsername->setText(values.proxyUsername);
    m_proxyPassword->setEntry(values.proxyPassword);
    m_proxyPort->setText(values.proxyPort);
    // button() returns null for a kind with no matching id, and then the current option stays
    // checked.
    if (QAbstractButton* option = m_proxyKinds->button(int(values.proxyKind)))
        option->setChecked(true);
    m_filling = filling;
    // showFrame runs after the flag is restored, so the frame follows the ftpOn value just set.
    showFrame();
}

void FtpTab::setSettingsText(const QString& text)
{
    m_settingsText = text;
    // A fill announces its text once, when it has ended.
    if (!m_filling)
        emit settingsTextChanged(text);
}

bool FtpTab::commitFirst()
{
    // A command started while another commit's event loop is running returns false, so no FTP job
    // starts.
    if (m_busy)
        return false;
    m_busy = true;
    // The commit may run the event loop; if the tab is destroyed meanwhile, false is returned and
    // no member is touched.
    const QPointer<FtpTab> self(this);
    const bool stored = m_context.commit();
    if (!self)
        return false;
    m_busy = false;
    return stored;
}

void FtpTab::uploadSitemaps(bool testFile)
{
    if (!commitFirst())
        return;
    // The id is read after the commit, so the job gets the project as it stands now.
    if (m_actions)
        m_actions->uploadSitemaps(m_context.currentProjectId(),
                                  testFile ? SitemapUpload::TestFile : SitemapUpload::ProjectFiles);
}

void FtpTab::uploadVerify(bool google)
{
    if (!commitFirst())
        return;
    if (!m_actions)
        return;
    if (google)
        m_actions->uploadVerifyGoogle(m_context.currentProjectId());
    else
        m_actions->uploadVerifyYahoo(m_context.currentProjectId());
}

void FtpTab::showFtpTest()
{
    // The test window opens only after a successful commit and when actions are set.
    if (commitFirst() && m_actions)
        m_actions->showFtpTest();
}
