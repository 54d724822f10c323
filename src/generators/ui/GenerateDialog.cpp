/*
 * Builds the Generate dialog from two identical control groups, one for the sitemap and one for
 * the URL list. Object names are set in code because the window's text table finds each control by
 * name. Two slots keep each group consistent: groupRule (on the make box) and pingRule (on the
 * upload box). loadGroup ticks each group on open, and those toggles go through the same slots.
 * generate reads the choices and stores the paths. It commits the project, then runs the
 * publishing runs for the ticked groups. It guards every event-pumping step with a QPointer,
 * because the dialog may be deleted while events run.
 */
#include "generators/ui/GenerateDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/BusyPointer.h"
#include "foundation/KeyedList.h"
#include "foundation/Prompter.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "generators/PublishCheck.h"
#include "generators/PublishingRun.h"
#include "generators/ui/GenerateHost.h"
#include "store/ProjectFiles.h"
#include "store/ProjectRecord.h"
#include "store/StoreHost.h"

namespace {

// Interface texts (with their designed wording).
constexpr int kTextAllFiles = 134;
constexpr int kTextXmlFiles = 160;
// Why an announcement box is disabled: no ping / no notification address is set.
constexpr int kTextNoPingAddress = 6471;
constexpr int kTextNoNotifyAddress = 6472;
constexpr int kTextWritten = 161; // "These files were written:"

// For example, ("chk", "Sitemap") gives "chkSitemap"; these names must match the entries of the
// Generate dialog's text table.
QString named(const char* prefix, const char* suffix)
{
    return QLatin1String(prefix) + QLatin1String(suffix);
}

} // namespace

GenerateDialog::GenerateDialog(GenerateHost& host, PublishingRun& runs, QWidget* parent)
    : QDialog(parent)
    , m_host(host)
    , m_runs(runs)
{
    // The object name is set first; the text table and the saved window place are found by it.
    setObjectName(QLatin1String(kObjectName));
    // A fixed-size dialog with a title bar and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    m_sitemap = makeGroup("Sitemap", "Label1");
    m_urllist = makeGroup("Urllist", "Label2");
    m_go = new QPushButton(this);
    m_go->setObjectName(QStringLiteral("cmdGo"));
    m_go->setAutoDefault(false);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    // Each group is a grid: the make box spans three columns, then label, path and pick button,
    // then the option boxes and the note under columns 1 and 2.
    for (const Group* group : {&m_sitemap, &m_urllist}) {
        auto* grid = new QGridLayout;
        grid->addWidget(group->make, 0, 0, 1, 3);
        grid->addWidget(group->label, 1, 0);
        grid->addWidget(group->path, 1, 1);
        grid->addWidget(group->pick, 1, 2);
        grid->addWidget(group->open, 2, 1, 1, 2);
        grid->addWidget(group->upload, 3, 1, 1, 2);
        grid->addWidget(group->ping, 4, 1, 1, 2);
        grid->addWidget(group->noAnnounce, 5, 1, 1, 2);
        grid->setColumnMinimumWidth(0, 150);
        grid->setColumnStretch(1, 1);
        grid->setContentsMargins(0, 0, 0, 0);
        // The labels stand indented under their group box.
        group->label->setContentsMargins(20, 0, 0, 0);
        layout->addLayout(grid);
        layout->addSpacing(12);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_go);
    bottom->addWidget(m_cancel);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    setMinimumWidth(663); // 9945 twips

    // The designed English; the window's text table then puts the chosen language over it.
    setWindowTitle(QStringLiteral("Generate files"));
    m_sitemap.make->setText(QStringLiteral("Generate Google Sitemap file"));
    m_urllist.make->setText(QStringLiteral("Generate Yahoo! urllist file"));
    for (const Group* group : {&m_sitemap, &m_urllist}) {
        group->label->setText(QStringLiteral("Local file name:"));
        group->open->setText(QStringLiteral("Open this directory for a manual check / upload afterwards?"));
        group->upload->setText(QStringLiteral("Upload to server with FTP"));
        group->pick->setText(QStringLiteral("..."));
    }
    m_sitemap.pick->setToolTip(QStringLiteral("Pick a location and file name"));
    m_sitemap.ping->setText(QStringLiteral("Notify Google about changes to the sitemap file (\"ping\")"));
    m_urllist.ping->setText(QStringLiteral("Notify Yahoo! about changes to the sitemap file"));
    m_go->setText(QStringLiteral("Generate (and upload) files"));
    m_cancel->setText(QStringLiteral("Cancel"));
    // Translation runs after the English texts so the table can replace them; the notes below are
    // set afterwards, straight from Translator.
    FormTranslation::translate(*this);
    // An empty endpoint means no announcement address; canAnnounce must be set before loadGroup,
    // since pingRule reads it.
    m_sitemap.canAnnounce = !PublishCheck::endpoint(PublishKind::Sitemap).isEmpty();
    m_urllist.canAnnounce = !PublishCheck::endpoint(PublishKind::UrlList).isEmpty();
    // An announcement without an address stays off; the line under its box says why.
    m_sitemap.noAnnounce->setText(Translator::text(kTextNoPingAddress));
    m_urllist.noAnnounce->setText(Translator::text(kTextNoNotifyAddress));
    for (const Group* group : {&m_sitemap, &m_urllist})
        group->noAnnounce->setVisible(!group->canAnnounce);

    // Connected before loading, so loadGroup's setChecked calls run groupRule and pingRule through
    // the signals.
    connectGroup(m_sitemap, true);
    connectGroup(m_urllist, false);
    connect(m_go, &QPushButton::clicked, this, &GenerateDialog::generate);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Load: the project's FTP switch, then both groups ticked with the project's paths.
    const ProjectRecord project = ProjectRecord::orStandIn(m_host.projectId());
    // Must be set before loadGroup: ticking the make box runs groupRule, which enables the upload
    // box from m_ftpOn.
    m_ftpOn = ProjectRecord::ftpFlag(project.ftpSettings(), ProjectRecord::kFtpOnKey);
    loadGroup(m_sitemap, project.sitemapFile());
    loadGroup(m_urllist, project.urllistFile());
    // The dialog is laid out once and then fixed at that size.
    adjustSize();
    setFixedSize(size());
}

GenerateDialog::Group GenerateDialog::makeGroup(const char* prefix, const char* labelName)
{
    Group group;
    const auto box = [this](const QString& name) {
        auto* check = new QCheckBox(this);
        check->setObjectName(name);
        return check;
    };
    group.make = box(named("chk", prefix));
    group.label = new QLabel(this);
    group.label->setObjectName(QLatin1String(labelName));
    group.path = new QLineEdit(this);
    group.path->setObjectName(named("txt", prefix) + QStringLiteral("File"));
    group.pick = new QPushButton(this);
    group.pick->setObjectName(named("btn", prefix) + QStringLiteral("File"));
    group.pick->setAutoDefault(false);
    group.pick->setFixedWidth(32);
    // With prefix "Urllist", these are "chkUrllistOpen", "chkUrllistFtp" and "chkUrllistPing", as
    // the text table expects.
    group.open = box(named("chk", prefix) + QStringLiteral("Open"));
    group.upload = box(named("chk", prefix) + QStringLiteral("Ftp"));
    group.ping = box(named("chk", prefix) + QStringLiteral("Ping"));
    group.noAnnounce = new QLabel(this);
    group.noAnnounce->setObjectName(named("lbl", prefix) + QStringLiteral("PingOff"));
    group.noAnnounce->setTextFormat(Qt::PlainText);
    group.noAnnounce->setWordWrap(true);
    // Indented as the text of the box above it.
    group.noAnnounce->setContentsMargins(20, 0, 0, 0);
    group.noAnnounce->setEnabled(false);
    // At design every box is clear and enabled; the group rule sets the rest on load.
    group.path->setEnabled(false);
    group.pick->setEnabled(false);
    group.open->setEnabled(false);
    group.upload->setEnabled(false);
    group.ping->setEnabled(false);
    return group;
}

void GenerateDialog::connectGroup(Group& group, bool sitemap)
{
    // The lambdas hold a pointer to the member group, which lives as long as the dialog that owns
    // the connections.
    const Group* self = &group;
    connect(group.make, &QCheckBox::toggled, this, [this, self] { groupRule(*self); });
    connect(group.upload, &QCheckBox::toggled, this, [self] { pingRule(*self); });
    connect(group.pick, &QPushButton::clicked, this, [this, self, sitemap] { pickFile(*self, sitemap); });
}

void GenerateDialog::groupRule(const Group& group)
{
    // Turning the group off disables its controls but leaves their ticks; generate reads ticks
    // only for a ticked group.
    const bool on = group.make->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(group.path),
                            static_cast<QWidget*>(group.pick),
                            static_cast<QWidget*>(group.open),
                            static_cast<QWidget*>(group.upload),
                            static_cast<QWidget*>(group.ping)})
        widget->setEnabled(on);
    if (!on)
        return;
    // When on, upload is enabled only if the project's FTP switch is on; its tick is left as it
    // is.
    group.upload->setEnabled(m_ftpOn);
    pingRule(group);
}

void GenerateDialog::pingRule(const Group& group)
{
    // An announcement is offered only together with an upload, and only to a set address.
    const bool offered = group.canAnnounce && group.upload->isChecked();
    // The ping tick follows the offer both ways: ticking upload with an address set ticks ping,
    // and clearing upload clears it.
    group.ping->setEnabled(offered);
    group.ping->setChecked(offered);
}

void GenerateDialog::loadGroup(const Group& group, const QString& path)
{
    // When the box was clear, this toggles it and so runs groupRule.
    group.make->setChecked(true);
    group.path->setText(path);
    // Upload starts ticked exactly when the project's FTP switch is on.
    group.upload->setEnabled(m_ftpOn);
    group.upload->setChecked(m_ftpOn);
    pingRule(group);
}

void GenerateDialog::pickFile(const Group& group, bool sitemap)
{
    // Filter entries are "caption (pattern)|pattern" pairs; for the sitemap the XML pair is placed
    // before the all-files pair.
    QString filter = Translator::text(kTextAllFiles) + QStringLiteral(" (*.*)|*.*");
    if (sitemap)
        filter = Translator::text(kTextXmlFiles) + QStringLiteral(" (*.xml)|*.xml|") + filter;
    // A target the run would refuse is taken without a question whether to replace it; the run refuses it.
    const qint32 projectId = m_host.projectId();
    const QString chosen =
        StoreHost::current().pickSaveTarget(group.path->text(), filter, [projectId](const QString& path) {
            return !ProjectFiles::mayWriteFor(projectId, path);
        });
    // An empty answer leaves the path box unchanged.
    if (!chosen.isEmpty())
        group.path->setText(chosen);
}

void GenerateDialog::generate()
{
    // Guards against a second run while processEvents below could deliver another click; the flag
    // is never cleared.
    if (m_generating)
        return;
    m_generating = true;
    // Each processEvents may delete the dialog; self turns null then, and the method returns
    // without touching members.
    const QPointer<GenerateDialog> self(this);
    hide();
    BusyPointer busy;
    m_go->setEnabled(false);
    QApplication::processEvents();
    if (!self)
        return;

    // All choices are read now, before committing the project and running, which may pump events.
    const bool makeSitemap = m_sitemap.make->isChecked();
    const bool makeUrllist = m_urllist.make->isChecked();
    const auto flagsOf = [](const Group& group) {
        SitemapGenerateFlags flags;
        flags.silent = true;
        flags.useOptions = true;
        flags.openFolder = group.open->isChecked();
        flags.upload = group.upload->isChecked();
        flags.ping = group.ping->isChecked();
        return flags;
    };
    const SitemapGenerateFlags sitemapFlags = flagsOf(m_sitemap);
    const SitemapGenerateFlags urllistFlags = flagsOf(m_urllist);

    {
        ProjectRecord project;
        // A missing project gives the stand-in's folder, which is never the typed path's.
        const bool found = project.load(m_host.projectId());
        // An empty folder makes stored() keep every path as typed.
        const QString folder = found ? project.projectPath() : QString();
        // An unchanged default path is stored as "" so that the file keeps following the project folder.
        const auto stored = [&folder](const QString& path, const char* defaultName) {
            // For example, with folder "/p", the path "/p/sitemap.xml" is stored as "" and
            // "/p/other.xml" is kept.
            return !folder.isEmpty() && path == folder + QLatin1Char('/') + QLatin1String(defaultName)
                       ? QString()
                       : path;
        };
        if (makeSitemap)
            m_host.setSitemapFile(stored(m_sitemap.path->text(), "sitemap.xml"));
        if (makeUrllist)
            m_host.setUrllistFile(stored(m_urllist.path->text(), "urllist.txt"));
    }
    // The commit follows both setters, because the runs load the project again and read the stored
    // paths.
    m_host.commitProject();
    // The busy pointer ends before the runs, which may show their own progress.
    busy.release();
    QApplication::processEvents();
    if (!self)
        return;

    // The runs load the project again and take the paths stored above.
    PublishingRun& runs = m_runs;
    (void)runs.takeReports();
    // runs is a reference to the caller's object, so it can be used after the dialog is gone; the
    // earlier takeReports discarded old reports so only this run's are shown.
    if (makeSitemap)
        runs.generateSitemap(m_host.projectId(), sitemapFlags);
    // The URL list runs only if the dialog survived the sitemap run.
    if (makeUrllist && self)
        runs.generateUrllist(m_host.projectId(), urllistFlags);
    // Accepted only if still alive; the report below uses no dialog members.
    if (self)
        accept();
    // A file that could not be written has been reported by its writer; the rest are named here with
    // their counts and how their upload ended.
    const QStringList reports = runs.takeReports();
    // Reports are separated by blank lines under the "written" heading.
    if (!reports.isEmpty())
        Prompt::message(Translator::text(kTextWritten) + QLatin1Char('\n')
                        + reports.join(QStringLiteral("\n\n")));
}
