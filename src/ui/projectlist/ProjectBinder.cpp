/*
 * Keeps the Project and Settings tabs' controls in step with one row of the Projects table. kBoxes
 * and kFlags pair each control, through a member pointer into ProjectFieldControls, with its
 * column; load fills the controls from the row while m_filling is set, and the change signals
 * connected in bindControls record the user's later edits in m_pending. writeRow turns m_pending
 * into one UPDATE, run when the project list moves to another row and on commit, which also asks
 * each registered view to write its own rows.
 */
#include "ui/projectlist/ProjectBinder.h"

#include <optional>

#include <QCheckBox>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "foundation/AppInfo.h"
#include "foundation/BusyPointer.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/SqlValues.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "store/Connections.h"
#include "store/StartupRepair.h"
#include "ui/project/MainUrl.h"
#include "ui/project/ProjectView.h"
#include "ui/tabs/FtpTab.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/SettingsTab.h"

namespace {

using Controls = ProjectFieldControls;

/// A text box and its field; the crawl priority is a number.
struct BoxField
{
    QLineEdit* Controls::*control;
    const char* field;
    // Marks a box whose text is stored through numberValue rather than as text.
    bool number = false;
};

const BoxField kBoxes[] = {
    {&Controls::name, "ProjectName"},
    {&Controls::mainUrl, "MainUrl"},
    {&Controls::crawlExtensions, "ExtentionList"},
    {&Controls::checkExtensions, "ExtentionCheckList"},
    {&Controls::custom404, "Custom404"},
    {&Controls::projectPath, "ProjectPath"},
    {&Controls::sitemapFile, "SitemapFile"},
    {&Controls::urllistFile, "UrllistFile"},
    {&Controls::crawlPriority, "CrawlPriority", true},
    {&Controls::autoEndCommand, "AutoEndCommand"},
};

/// A check box and its yes/no or flag field.
struct FlagField
{
    QCheckBox* Controls::*control;
    const char* field;
};

const FlagField kFlags[] = {
    {&Controls::urlCase, "CaseSensitive"},
    {&Controls::removeSlash, "RemoveSlash"},
    {&Controls::sitemapDate, "Sitemap_DateInclude"},
    {&Controls::sitemapPriority, "Sitemap_PriorityInclude"},
    {&Controls::sitemapFrequency, "Sitemap_FrequencyInclude"},
    {&Controls::removeHtmlComments, "RemoveHtmlComments"},
    {&Controls::automate, "SimpleAutomation"},
    {&Controls::autoYahoo, "SimpleAutomationY"},
};

const QString kAction404Field = QStringLiteral("ActionError404");
const QString kFtpField = QStringLiteral("FtpSettings");

/// "The project's changes could not be saved: %1%".
constexpr int kNotSavedText = 6131;

/// The value a number box writes: Null when empty, the whole number typed; nothing for other text.
std::optional<QVariant> numberValue(const QString& text)
{
    // Whitespace-only text counts as empty and stores Null; a text that typedPriority does not
    // accept gives nothing.
    if (text.trimmed().isEmpty())
        return QVariant();
    if (const std::optional<int> number = SettingsTab::typedPriority(text))
        return QVariant(*number);
    return std::nullopt;
}

} // namespace

ProjectBinder::ProjectBinder(ProjectTab& projectTab, SettingsTab& settingsTab, QObject* parent)
    : QObject(parent)
    , m_settingsTab(settingsTab)
{
    // Both tabs fill m_controls before bindControls dereferences its member pointers.
    projectTab.addFieldControls(m_controls);
    settingsTab.addFieldControls(m_controls);
    bindControls();
}

void ProjectBinder::bindControls()
{
    for (const BoxField& bound : kBoxes) {
        QLineEdit* box = m_controls.*bound.control;
        const QString field = QString::fromLatin1(bound.field);
        const bool number = bound.number;
        connect(box, &QLineEdit::textChanged, this, [this, field, number](const QString& text) {
            // load sets text through the same signal; m_filling keeps those fills out of
            // m_pending.
            if (m_filling)
                return;
            if (!number) {
                edited(field, text);
                return;
            }
            // A text that is no number is not written; the stored value stays.
            if (const std::optional<QVariant> value = numberValue(text))
                edited(field, *value);
            else
                m_pending.remove(field);
        });
    }
    for (const FlagField& bound : kFlags) {
        QCheckBox* box = m_controls.*bound.control;
        const QString field = QString::fromLatin1(bound.field);
        connect(box, &QCheckBox::toggled, this, [this, field](bool ticked) {
            if (!m_filling)
                edited(field, flagValue(ticked));
        });
    }
    CodeComboBox* action404 = m_controls.action404;
    connect(action404, &CodeComboBox::Change, this, [this, action404] {
        if (!m_filling)
            edited(kAction404Field, action404->value());
    });
    // Not guarded by m_filling: ftpEdited compares with m_storedFtpSettings instead, which load
    // sets before filling the FTP tab.
    connect(&m_settingsTab.ftpTab(), &FtpTab::settingsTextChanged, this, &ProjectBinder::ftpEdited);
}

void ProjectBinder::addView(ProjectView* view)
{
    addView(view, ViewKind::Rows);
}

void ProjectBinder::addView(ProjectView* view, ViewKind kind)
{
    m_views.append({view, kind});
}

bool ProjectBinder::isTicked(const QVariant& field)
{
    // Any nonzero whole number ticks.
    return SqlValues::nzLong(field) != 0;
}

int ProjectBinder::action404Code(const QVariant& field)
{
    // The "0" prefix makes an empty or blank field read as "0"; " 3 " becomes "03", code 3.
    return SqlValues::nzLong(QStringLiteral("0") + SqlValues::nzString(field).trimmed());
}

void ProjectBinder::edited(const QString& field, const QVariant& value)
{
    m_pending.insert(field, value);
}

void ProjectBinder::ftpEdited(const QString& text)
{
    // A stored text that the controls rebuild differently (an older form, missing keys) is stored anew.
    if (text != m_storedFtpSettings)
        m_pending.insert(kFtpField, text);
    else
        m_pending.remove(kFtpField);
}

void ProjectBinder::reposition(qint32 projectId)
{
    show(projectId, projectId != m_projectId);
}

void ProjectBinder::reshow(qint32 projectId)
{
    show(projectId, true);
}

void ProjectBinder::show(qint32 projectId, bool changed)
{
    const BusyPointer busy;
    // The edits belong to the row that is being left.
    (void)writeRow();
    m_projectId = projectId;
    load();

    // In an unattended run only Report views follow the project; Rows views keep what they showed.
    if (!AppInfo::isAutomated()) {
        for (const BoundView& bound : std::as_const(m_views)) {
            if (bound.kind == ViewKind::Rows)
                bound.view->showProject(projectId, changed);
        }
    }
    for (const BoundView& bound : std::as_const(m_views)) {
        if (bound.kind == ViewKind::Report)
            bound.view->showProject(projectId, changed);
    }
}

void ProjectBinder::load()
{
    QSqlRecord row;
    // A project id of 0 or below reads no row, so every box is emptied, every check box unticked
    // and the 404 code set to 0.
    if (m_projectId > 0) {
        QSqlQuery query =
            Connections::query(Connections::main(),
                               QStringLiteral("SELECT * FROM [TAB]Projects WHERE ProjectId = ?"),
                               {m_projectId});
        // A missing row also leaves the record empty; only a query that failed to run is logged.
        if (query.next())
            row = query.record();
        else if (!query.isActive())
            Log::write(QStringLiteral("ProjectBinder"), query.lastError().text());
    }

    m_filling = true;
    for (const BoxField& bound : kBoxes)
        (m_controls.*bound.control)
            ->setText(SqlValues::nzString(row.value(QString::fromLatin1(bound.field))));
    for (const FlagField& bound : kFlags)
        (m_controls.*bound.control)->setChecked(isTicked(row.value(QString::fromLatin1(bound.field))));
    m_controls.action404->setValue(action404Code(row.value(kAction404Field)));
    m_filling = false;
    // Cleared after the controls are filled but before the FTP tab is, so an FTP text that
    // ftpEdited marks pending during that fill survives.
    m_pending.clear();

    m_storedFtpSettings = SqlValues::nzString(row.value(kFtpField));
    m_settingsTab.ftpTab().fill(m_storedFtpSettings);
}

bool ProjectBinder::writeRow()
{
    // No project or nothing to write: leftover edits are dropped and the write counts as done.
    if (m_projectId <= 0 || m_pending.isEmpty()) {
        m_pending.clear();
        return true;
    }
    QStringList fields = m_pending.keys();
    // Sorted so that assignments and values share one order and the same fields always give the
    // same statement text.
    fields.sort();
    QStringList assignments;
    QVariantList values;
    for (const QString& field : std::as_const(fields)) {
        // The names come from the binder's own tables, never from input.
        assignments << field + QStringLiteral(" = ?");
        values << m_pending.value(field);
    }
    // The id comes last, for the WHERE clause's placeholder.
    values << m_projectId;
    const Result<int> written = Connections::write(Connections::main(),
                                                   QStringLiteral("UPDATE [TAB]Projects SET ")
                                                       + assignments.join(QStringLiteral(", "))
                                                       + QStringLiteral(" WHERE ProjectId = ?"),
                                                   values);
    if (!written) {
        Log::write(QStringLiteral("ProjectBinder"), written.error().detail);
        Prompt::message(Strings::replaceParams(Translator::text(kNotSavedText), written.error().detail),
                        {},
                        Prompt::Icon::Critical);
        return false;
    }
    // After a successful write the stored FTP text becomes the written one, so an unchanged FTP
    // text is no longer seen as an edit.
    if (const auto ftp = m_pending.constFind(kFtpField); ftp != m_pending.constEnd())
        m_storedFtpSettings = ftp->toString();
    m_pending.clear();
    return true;
}

bool ProjectBinder::commit()
{
    const BusyPointer busy;
    if (m_projectId > 0) {
        QLineEdit* mainUrl = m_controls.mainUrl;
        const QString normalized = MainUrl::normalize(mainUrl->text());
        // setText fires textChanged while m_filling is false, so the normalized URL enters
        // m_pending before writeRow.
        if (normalized != mainUrl->text())
            mainUrl->setText(normalized);
        // repack runs before writeRow, so that any FTP text it reports through settingsTextChanged
        // is among the edits written.
        m_settingsTab.ftpTab().repack();
    }

    bool stored = writeRow();
    for (const BoundView& bound : std::as_const(m_views))
        stored = bound.view->writePending() && stored;
    // Rows typed into the URL grid get their hash.
    StartupRepair::rehashUrls();
    return stored;
}
