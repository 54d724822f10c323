#pragma once
#include <map>

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class StepBox;

/// The options dialog: the program-wide settings that belong to no project (language, crawler behaviour,
/// sitemap split limits, style sheet, ban-list matching, compaction, proxy). It reads the settings when it
/// opens; OK stores them within their limits, switches the language, saves the settings file and shows a
/// short notice. Not modal; one at a time.
class OptionsDialog final : public QDialog
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmOptions";

    /// languageFolder: where the language files are listed; empty means the program's resource folder.
    explicit OptionsDialog(const QString& languageFolder = QString(), QWidget* owner = nullptr);

    /// Shows the one options dialog, not modal; when it is open already it comes to the front.
    static OptionsDialog* showOptions(QWidget* owner = nullptr);

    /// The entries of the language list: code, a blank, display name; at most 100.
    static QStringList languageEntries(const QString& folder = QString());

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildGeneralTab();
    QWidget* buildCrawlersTab();
    QWidget* buildSitemapTab();
    QWidget* buildConnectionTab();
    QLabel* label(int index);
    void fillControls();
    void saveControls();
    void confirm();

    QString m_languageFolder;
    std::map<int, QLabel*> m_labels;
    QTabWidget* m_tabs;
    QComboBox* m_cboLanguage;
    QCheckBox* m_chkCrawlerOnStart;
    StepBox* m_upDown4;
    QLineEdit* m_txtUrlCount;
    QCheckBox* m_chkCleanUrl;
    QComboBox* m_cboPatternUrl;
    QComboBox* m_cboCompress;
    StepBox* m_upDown1;
    StepBox* m_upDown2;
    StepBox* m_upDown3;
    QComboBox* m_cboUserAgent;
    QLineEdit* m_txtMaxPageSizeKb;
    QLineEdit* m_txtSplitUrlCount;
    QLineEdit* m_txtSplitKByte;
    QCheckBox* m_chkUseStyleSheet;
    QCheckBox* m_chkProxy;
    QGroupBox* m_fraProxy;
    QLineEdit* m_txtProxyServer;
    QLineEdit* m_txtProxyLoginUser;
    QLineEdit* m_txtProxyLoginPass;
    QLineEdit* m_txtProxyBypass;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdCancel;
};
