/*
 * Lists the client certificates of one of two certificate folders, chosen by tab, and opens the
 * selected one's key when OK is pressed or a row is activated. load rebuilds m_entries and the
 * tree rows together, so a row's index is its entry's index; onSelectionChanged and onOk both map
 * the selected row back that way. A failed open keeps the dialog up with the error shown, while a
 * successful one emits chosen and then closes the dialog as accepted.
 */
#include "publish/ui/CertificatePicker.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/AppPaths.h"

CertificatePicker::CertificatePicker(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_tabs(new QTabBar(this))
    , m_list(new QTreeWidget(this))
    , m_passphraseLabel(new QLabel(QStringLiteral("Passphrase of the key:"), this))
    , m_passphrase(new QLineEdit(this))
    , m_problem(new QLabel(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmFtpCert"));
    setWindowTitle(QStringLiteral("Certificates"));
    setModal(true);

    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->addTab(QStringLiteral("Local Machine Store"));
    m_tabs->addTab(QStringLiteral("Current User Store"));
    m_tabs->setExpanding(false);

    m_list->setObjectName(QStringLiteral("CertificateList1"));
    m_list->setHeaderLabels(
        {QStringLiteral("Issued to"), QStringLiteral("Issued by"), QStringLiteral("Expires")});
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(true);

    m_passphraseLabel->setObjectName(QStringLiteral("lblPassphrase"));
    m_passphrase->setObjectName(QStringLiteral("txtPassphrase"));
    m_passphrase->setEchoMode(QLineEdit::Password);
    m_passphraseLabel->setBuddy(m_passphrase);
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setWordWrap(true);
    QPalette palette = m_problem->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    m_problem->setPalette(palette);

    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    // OK stays off until a row is selected; onSelectionChanged switches it.
    m_ok->setEnabled(false);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* passphraseRow = new QHBoxLayout;
    passphraseRow->addWidget(m_passphraseLabel);
    passphraseRow->addWidget(m_passphrase, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_problem, 1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list, 1);
    layout->addLayout(passphraseRow);
    layout->addLayout(buttons);
    resize(382, 244);

    // The tabs were added before this connection, so their switch to the first tab was not caught;
    // the constructor therefore loads tab 0 itself at the end.
    connect(m_tabs, &QTabBar::currentChanged, this, &CertificatePicker::load);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CertificatePicker::onSelectionChanged);
    connect(m_list, &QTreeWidget::itemActivated, this, &CertificatePicker::onOk);
    connect(m_ok, &QPushButton::clicked, this, &CertificatePicker::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The first tab's folder is listed at once.
    load(0);
}

void CertificatePicker::load(int tab)
{
    const QString folder = tab == 0 ? AppPaths::machineCertificatesDir() : AppPaths::userCertificatesDir();
    m_entries = ClientCertificates::inFolder(folder);
    m_list->clear();
    for (const ClientCertificateEntry& entry : std::as_const(m_entries)) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, entry.name);
        item->setText(1, entry.issuer);
        // An entry without a valid expiry date shows an empty Expires cell instead of a date.
        item->setText(2,
                      entry.notAfter.isValid() ? entry.notAfter.toLocalTime().date().toString(Qt::ISODate)
                                               : QString());
        // The certificate's file appears only as a tooltip on the first column.
        item->setToolTip(0, entry.certificateFile);
    }
    // Names are read whole; a long one scrolls rather than being cut.
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    m_problem->clear();
    onSelectionChanged();
}

void CertificatePicker::onSelectionChanged()
{
    // A current item that is not selected counts as no selection (row -1), and so does a row
    // beyond m_entries.
    const int row = m_list->currentItem() && m_list->currentItem()->isSelected()
                        ? m_list->indexOfTopLevelItem(m_list->currentItem())
                        : -1;
    const bool selected = row >= 0 && row < m_entries.size();
    m_ok->setEnabled(selected);
    const bool protectedKey = selected && m_entries.at(row).keyProtected;
    // The passphrase box is usable only for a key marked protected, and any selection change
    // empties it.
    m_passphrase->setEnabled(protectedKey);
    m_passphraseLabel->setEnabled(protectedKey);
    m_passphrase->clear();
    m_problem->clear();
}

void CertificatePicker::onOk()
{
    QTreeWidgetItem* item = m_list->currentItem();
    // This is checked again because row activation reaches here without going through OK's enabled
    // state.
    const int row = item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= m_entries.size())
        return;
    const Result<FtpClientCertificate> opened =
        ClientCertificates::open(m_entries.at(row), m_passphrase->text());
    // The typed passphrase is emptied whether or not opening worked, so a retry needs it typed
    // again.
    m_passphrase->clear();
    if (!opened) {
        m_problem->setText(opened.error().detail);
        return;
    }
    // Emitted before accept, so receivers get the certificate while the dialog is still open.
    emit chosen(*opened);
    accept();
}
