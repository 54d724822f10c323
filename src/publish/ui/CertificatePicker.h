#pragma once
#include <QDialog>
#include <QList>

#include "publish/ClientCertificates.h"
#include "publish/FtpClient.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

/// The "Certificates" picker: the client certificates of the machine's or the user's certificate
/// folder; OK (or a double click) opens the chosen one's key and hands certificate and key over.
class CertificatePicker final : public QDialog
{
    Q_OBJECT
public:
    explicit CertificatePicker(QWidget* parent = nullptr);

signals:
    /// The certificate to show the server; its passphrase is meant for the next log-in only.
    void chosen(const FtpClientCertificate& certificate);

private:
    void load(int tab);
    void onSelectionChanged();
    void onOk();

    QTabBar* m_tabs;
    QTreeWidget* m_list;
    QLabel* m_passphraseLabel;
    QLineEdit* m_passphrase;
    QLabel* m_problem;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QList<ClientCertificateEntry> m_entries;
};
