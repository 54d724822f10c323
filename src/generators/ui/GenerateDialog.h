#pragma once
#include <QDialog>

class GenerateHost;
class PublishingRun;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

/// The Generate dialog: makes the current project's sitemap and URL list in one step, each with its path
/// and whether to open its folder, upload it by FTP and announce it. Generate stores the paths in the
/// project, runs both publishing runs without their questions and ends by naming the files written, their
/// URL counts and how their upload and its check ended.
/// Cancel (or Esc) closes it without storing or running anything.
class GenerateDialog final : public QDialog
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmGenerate";

    GenerateDialog(GenerateHost& host, PublishingRun& runs, QWidget* parent = nullptr);

private:
    /// The controls of one file's group.
    struct Group
    {
        QCheckBox* make = nullptr;
        QLabel* label = nullptr;
        QLineEdit* path = nullptr;
        QPushButton* pick = nullptr;
        QCheckBox* open = nullptr;
        QCheckBox* upload = nullptr;
        QCheckBox* ping = nullptr;
        /// Why the announcement is off: no address is set for this file (shown only then).
        QLabel* noAnnounce = nullptr;
        /// Whether an announcement address is set for this file.
        bool canAnnounce = false;
    };

    Group makeGroup(const char* prefix, const char* labelName);
    void connectGroup(Group& group, bool sitemap);
    void groupRule(const Group& group);
    static void pingRule(const Group& group);
    void loadGroup(const Group& group, const QString& path);
    void pickFile(const Group& group, bool sitemap);
    void generate();

    GenerateHost& m_host;
    PublishingRun& m_runs;
    bool m_ftpOn = false;
    bool m_generating = false;
    Group m_sitemap;
    Group m_urllist;
    QPushButton* m_go = nullptr;
    QPushButton* m_cancel = nullptr;
};
