#pragma once
#include <QWidget>

#include "publish/FtpForm.h"

class CodeComboBox;
class FtpTabActions;
class PasswordBox;
class ProjectContext;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

/// The FTP page of the Settings tab: the current project's FTP settings. Every change rebuilds the whole
/// settings text from the controls; a project change fills the controls from the stored text. The five
/// buttons commit the project and then start an FTP job.
class FtpTab final : public QWidget, public FtpForm
{
    Q_OBJECT
public:
    explicit FtpTab(ProjectContext& context, QWidget* parent = nullptr);

    /// The jobs behind the buttons (not owned); without them the buttons only commit.
    void setActions(FtpTabActions* actions) { m_actions = actions; }

    /// Shows a project's stored settings text; the text is rebuilt from the controls once at the end.
    void fill(const QString& serialText);

    /// Rebuilds the settings text from the controls.
    void repack();

    /// The texts of the translation table: the server types, the first one chosen.
    void showTexts();

    using QWidget::show;
    FtpFormValues values() const override;
    void show(const FtpFormValues& values) override;

    QString settingsText() const override { return m_settingsText; }

    void setSettingsText(const QString& text) override;

signals:
    /// The settings text was rebuilt (once per change of a control, once per fill).
    void settingsTextChanged(const QString& text);

private:
    QLineEdit* addBox(const char* name);
    PasswordBox* addPasswordBox(const char* name, QWidget* parent);
    QCheckBox* addCheck(const char* name, const QString& caption);
    QPushButton* addButton(const char* name, const QString& caption);
    void controlChanged();
    void showFrame();
    /// Commits the project; false when it could not be stored or the tab went meanwhile.
    bool commitFirst();
    void uploadSitemaps(bool testFile);
    void uploadVerify(bool google);
    void showFtpTest();

    ProjectContext& m_context;
    FtpTabActions* m_actions = nullptr;
    QString m_settingsText;
    bool m_filling = false;
    bool m_busy = false;
    bool m_passwordWarned = false;

    QCheckBox* m_ftpOn;
    QGroupBox* m_frame;
    QCheckBox* m_ftpXml = nullptr;
    QCheckBox* m_ftpGz = nullptr;
    QCheckBox* m_ftpActive = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    CodeComboBox* m_serverType = nullptr;
    QLineEdit* m_username = nullptr;
    PasswordBox* m_password = nullptr;
    QLineEdit* m_directory = nullptr;
    QLineEdit* m_proxyHost = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QLineEdit* m_proxyUsername = nullptr;
    PasswordBox* m_proxyPassword = nullptr;
    QButtonGroup* m_proxyKinds = nullptr;
};
