/*
 * Shows, makes and opens the current project's statistics text files. The chosen type in the list
 * and the current project decide a path, which `showFile` keeps in the hidden label `m_fileName`;
 * `fileName`, `make` and `view` all read that label. `make` commits pending edits, writes the
 * chosen report through the report writers, and reloads the text from that label's path. A project
 * change or type change reaches `showFile`, which also enables Make for every type except aborted
 * URLs, since `makeReport` has no writer for that type.
 */
#include "ui/tabs/StatisticsTab.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "foundation/BusyPointer.h"
#include "foundation/Files.h"
#include "foundation/Prompter.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "foundation/ui/DesktopOpen.h"
#include "generators/DuplicateContentReport.h"
#include "generators/SpeedReport.h"
#include "generators/StatisticsReport.h"
#include "sources/RobotsTxtImport.h"
#include "store/ProjectRecord.h"
#include "ui/project/ProjectContext.h"

namespace {

constexpr int kNoFileText = 634;
constexpr int kFileNotWrittenText = 739;
constexpr int kNoReportToOpenText = 6524;

/// The file of a type, never creating the project folder; empty for an unknown type.
QString pathOfType(const ProjectRecord& project, StatisticsTab::StatType type)
{
    switch (type) {
    case StatisticsTab::StatType::General:
        return project.statFileName(true);
    case StatisticsTab::StatType::Aborted:
        return project.abortedFileName(true);
    case StatisticsTab::StatType::Robots:
        return project.robotsFileName(true);
    case StatisticsTab::StatType::Speed:
        return project.generalFileName(QStringLiteral("StatSpeed.txt"), true);
    case StatisticsTab::StatType::Duplicates:
        return project.generalFileName(QStringLiteral("StatDup.txt"), true);
    default:
        return {};
    }
}

/// Writes the report of the type; the failure of a written file is shown.
void makeReport(qint32 projectId, StatisticsTab::StatType type)
{
    // Only General, Speed and Duplicates fill this. Robots returns early and every other type
    // returns from `default`, so only a written report is checked for failure below.
    WriteResult written;
    switch (type) {
    case StatisticsTab::StatType::General: {
        // The busy pointer lives for the scope of this case, so it shows only while the report is
        // written.
        const BusyPointer busy;
        written = StatisticsReport::write(projectId);
        break;
    }
    case StatisticsTab::StatType::Speed: {
        const BusyPointer busy;
        written = SpeedReport::write(projectId);
        break;
    }
    case StatisticsTab::StatType::Duplicates:
        // Asks first whether to switch the duplicates off.
        written = DuplicateContentReport::write(projectId, DuplicateSwitchOff::Ask);
        break;
    case StatisticsTab::StatType::Robots: {
        // Asks for the address and tells a failed fetch itself; the ban list stays as it is.
        RobotsTxtOptions options;
        options.saveOnly = true;
        // The outcome is dropped because the import tells the user about a failed fetch itself,
        // and nothing follows it here.
        [[maybe_unused]] const ImportOutcome outcome = RobotsTxtImport::run(projectId, options);
        return;
    }
    default:
        return;
    }
    // Only a failed write is reported; its detail replaces the parameter in the translated text.
    if (written.status == WriteStatus::WriteFailed)
        Prompt::message(Strings::replaceParams(Translator::text(kFileNotWrittenText), written.detail),
                        {},
                        Prompt::Icon::Critical);
}

} // namespace

StatisticsTab::StatisticsTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_type(new CodeComboBox(this))
    , m_text(new QPlainTextEdit(this))
    , m_date(new QLabel(this))
    , m_fileName(new QLabel(this))
    , m_make(new QPushButton(QStringLiteral("Make statistics"), this))
{
    auto* typeLabel = new QLabel(QStringLiteral("Type:"), this);
    typeLabel->setObjectName(QStringLiteral("Label1(6)"));
    m_type->setObjectName(QStringLiteral("spcStatType"));
    // The list is filled before its size hint is read, so the minimum width below is twice the
    // width the filled list asks for.
    fillTypes();
    m_type->setMinimumWidth(m_type->sizeHint().width() * 2);

    m_date->setObjectName(QStringLiteral("lblStatDate"));
    m_fileName->setObjectName(QStringLiteral("lblStatFilename"));
    // The label stays hidden and only holds the path of the shown file, which `fileName` returns.
    m_fileName->hide();

    m_text->setObjectName(QStringLiteral("txtStat"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setPlainText(Translator::text(kNoFileText));

    m_make->setObjectName(QStringLiteral("cmdStatMake"));
    auto* viewButton = new QPushButton(QStringLiteral("Open in Notepad"), this);
    viewButton->setObjectName(QStringLiteral("cmdStatView"));

    // Any change of the list shows the file of the new type for the project that is current at
    // that moment.
    connect(m_type, &CodeComboBox::Change, this, [this] { showFile(m_context.currentProjectId()); });
    connect(m_make, &QPushButton::clicked, this, &StatisticsTab::make);
    connect(viewButton, &QPushButton::clicked, this, &StatisticsTab::view);

    auto* top = new QHBoxLayout;
    top->addWidget(typeLabel);
    top->addWidget(m_type);
    top->addSpacing(24);
    top->addWidget(m_date);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_make);
    buttons->addWidget(viewButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
}

void StatisticsTab::showProject(qint32 projectId, bool projectChanged)
{
    // The chosen type is kept across projects, so a project change is handled like any other
    // refresh.
    Q_UNUSED(projectChanged);
    showFile(projectId);
}

bool StatisticsTab::writePending()
{
    // Nothing on this tab is stored.
    return true;
}

void StatisticsTab::fillTypes()
{
    // The list is cleared first so that refilling it, as `showTexts` does, leaves each type once.
    // Afterwards General is chosen again.
    m_type->clear();
    m_type->addCode(Translator::text(630), int(StatType::General));
    m_type->addCode(Translator::text(631), int(StatType::Aborted));
    m_type->addCode(Translator::text(632), int(StatType::Robots));
    m_type->addCode(Translator::text(649), int(StatType::Speed));
    m_type->addCode(Translator::text(652), int(StatType::Duplicates));
    m_type->setValue(int(StatType::General));
}

void StatisticsTab::showTexts()
{
    fillTypes();
    m_date->clear();
    // The file name label is left as it is, so `fileName` still returns the last path shown.
    m_text->setPlainText(Translator::text(kNoFileText));
}

void StatisticsTab::showType(StatType type)
{
    // When the type is already chosen, the file is shown directly; otherwise setting the value
    // goes through the list's change.
    if (m_type->value() == int(type))
        showFile(m_context.currentProjectId());
    else
        m_type->setValue(int(type)); // shows the file through the list's change
}

void StatisticsTab::make()
{
    // A second click while a question, fetch or report is still running is ignored.
    if (m_busy)
        return;
    // The tab may be destroyed while the event loop runs inside commit or the report. The guarded
    // pointer turns null then, and the code after the report touches no member.
    QPointer<StatisticsTab> self(this);
    m_busy = true;
    // A failed commit, or no current project (id 0), writes nothing, but the text below is still
    // reloaded.
    if (m_context.commit()) {
        const qint32 projectId = m_context.currentProjectId();
        if (projectId != 0)
            makeReport(projectId, StatType(m_type->value()));
    }
    if (!self)
        return;
    m_busy = false;
    // The date follows with the next change of type or project.
    m_text->setPlainText(Files::exists(fileName()) ? Files::readAll(fileName()) : QString());
}

void StatisticsTab::view()
{
    // A desktop without a program for the file says so.
    if (Files::exists(fileName()))
        DesktopOpen::openOrTell(fileName());
    else
        Prompt::message(Translator::text(kNoReportToOpenText));
}

QString StatisticsTab::fileName() const
{
    return m_fileName->text();
}

QString StatisticsTab::dateText(const QDateTime& modified)
{
    // A default-constructed locale, so the format follows the application's default locale.
    const QLocale locale;
    return locale.toString(modified.date(), QLocale::ShortFormat) + QStringLiteral("  ")
           + locale.toString(modified.time(), QLocale::ShortFormat);
}

void StatisticsTab::showFile(qint32 projectId)
{
    // Without a project the stand-in's folder is asked for, which holds no file.
    const ProjectRecord project = ProjectRecord::orStandIn(projectId);
    const auto type = StatType(m_type->value());
    // Aborted URLs only have a file to show; `makeReport` writes nothing for them.
    m_make->setEnabled(type != StatType::Aborted);
    const QString path = pathOfType(project, type);
    // An empty path, for an unknown type, leaves the previous path in the label, and the rest of
    // the method uses that path.
    if (!path.isEmpty())
        m_fileName->setText(path);
    if (Files::exists(fileName())) {
        m_text->setPlainText(Files::readAll(fileName()));
        m_date->setText(dateText(QFileInfo(fileName()).lastModified()));
    } else {
        m_text->setPlainText(Translator::text(kNoFileText));
        m_date->clear();
    }
}
