/*
 * Builds the Settings tab from three pages, each wrapped in a scroll area: General, the FtpTab and
 * Automation. The General and Automation pages store their project-field controls in m_fields, and
 * addFieldControls merges those with the Project tab's name and URL boxes. The General page also
 * has buttons that fill in the default extensions, and a crawler priority box with step arrows and
 * a Set button that writes to the crawler queue. On the Automation page, the automation check box
 * enables or disables its dependent controls. showTexts refreshes the translated texts, including
 * the FtpTab's, and needs the pages to exist.
 */
#include "ui/tabs/SettingsTab.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/SqlValues.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "store/CrawlerQueue.h"
#include "ui/project/ProjectContext.h"
#include "ui/tabs/FtpTab.h"

namespace {

/// Text boxes of project fields that hold at most 249 characters.
constexpr int kFieldLength = 249;

/// The 404 actions with their text numbers: nothing, delete the URL, exclude it.
constexpr int kAction404Texts[] = {597, 598, 599};

// Amount each arrow button adds or subtracts; stepPriority keeps the result between kPriorityMin
// and kPriorityMax.
constexpr int kPriorityStep = 5;
constexpr int kPriorityMin = 0;
constexpr int kPriorityMax = 200;

// Unlike FtpTab's helper, this label wraps its text, because the General page's captions are long.
QLabel* label(const char* name, const QString& caption, QWidget* parent)
{
    auto* item = new QLabel(caption, parent);
    item->setObjectName(QString::fromLatin1(name));
    item->setWordWrap(true);
    return item;
}

/// The page in a scroll area: below the default size the window can shrink to, its rows scroll instead
/// of being cut at the bottom.
QScrollArea* scrolled(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

// A maxLength of 0 or less sets no limit here and keeps QLineEdit's default.
QLineEdit* box(const char* name, int maxLength, QWidget* parent)
{
    auto* item = new QLineEdit(parent);
    item->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        item->setMaxLength(maxLength);
    return item;
}

QCheckBox* check(const char* name, const QString& caption, QWidget* parent)
{
    auto* item = new QCheckBox(caption, parent);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* item = new QPushButton(caption, parent);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

} // namespace

// The Defaults buttons write this comma list into the crawl-extensions box.
const QString SettingsTab::kDefaultCrawlExtensions =
    QStringLiteral("asp,aspx,cfm,cgi,do,htm,html,jsp,mv,mvc,php,php5,phtml,pl,py,shtml");
const QString SettingsTab::kDefaultCheckExtensions = QStringLiteral(
    "asx,avi,dnl,doc,gif,jpg,jpeg,log,lwp,mid,mp3,mpeg,mov,pdf,png,ppt,ram,rtf,swf,spl,tif,txt,wav,"
    "wks,wma,wmv,wri,xls,xml,xpdf");

// The FtpTab is created without a parent; QScrollArea::setWidget in scrolled reparents it.
SettingsTab::SettingsTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_pages(new QTabWidget(this))
    , m_ftpTab(new FtpTab(context, nullptr))
{
    m_pages->setObjectName(QStringLiteral("SSTab3"));
    // The scroll areas have no parent of their own; addTab reparents them into the tab widget.
    m_pages->addTab(scrolled(makeGeneralPage()), QStringLiteral("General"));
    m_pages->addTab(scrolled(m_ftpTab), QStringLiteral("FTP"));
    m_pages->addTab(scrolled(makeAutomationPage()), QStringLiteral("Automation"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // showTexts runs last because it uses action404 and m_automationInfo, which exist only after
    // both pages are built.
    showTexts();
}

void SettingsTab::addFieldControls(ProjectFieldControls& controls) const
{
    // Every field except name and mainUrl is taken from this tab. Since the caller's name and
    // mainUrl are kept, the two tabs can be added in either order.
    ProjectFieldControls own = m_fields;
    own.name = controls.name;
    own.mainUrl = controls.mainUrl;
    controls = own;
}

void SettingsTab::showTexts()
{
    // Codes 0 to 2 index kAction404Texts; the box is cleared first so a repeated call does not add
    // entries again.
    m_fields.action404->clear();
    for (int code = 0; code < 3; ++code)
        m_fields.action404->addCode(Translator::text(kAction404Texts[code]), code);
    m_fields.action404->setValue(0);
    // Texts 601 to 603 are joined by spaces, followed by a space, a blank line and text 604.
    m_automationInfo->setText(Translator::text(601) + QLatin1Char(' ') + Translator::text(602)
                              + QLatin1Char(' ') + Translator::text(603) + QStringLiteral(" \n\n")
                              + Translator::text(604));
    m_ftpTab->showTexts();
}

QWidget* SettingsTab::makeGeneralPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;

    m_fields.urlCase =
        check("chkUrlCase", QStringLiteral("URLs are case sensitive (Unix/Linux-Servers)"), page);
    m_fields.removeSlash =
        check("chkRemoveSlash", QStringLiteral("Remove trailing slash on folder names"), page);
    m_fields.removeHtmlComments =
        check("chkRHC", QStringLiteral("Remove HTML Comments before parsing pages"), page);
    // Each of the three options fills a whole row across all three columns.
    for (QCheckBox* option : {m_fields.urlCase, m_fields.removeSlash, m_fields.removeHtmlComments})
        grid->addWidget(option, row++, 0, 1, 3);

    m_fields.crawlExtensions = box("Text3", kFieldLength, page);
    m_fields.checkExtensions = box("Text5", kFieldLength, page);
    QPushButton* crawlDefaults = button("cmdExtentionDefault", QStringLiteral("Defaults"), page);
    QPushButton* checkDefaults = button("cmdExtentionCheckDefault", QStringLiteral("Defaults"), page);
    connect(crawlDefaults, &QPushButton::clicked, this, &SettingsTab::setDefaultCrawlExtensions);
    connect(checkDefaults, &QPushButton::clicked, this, &SettingsTab::setDefaultCheckExtensions);
    grid->addWidget(label("Label1(0)", QStringLiteral("File extentions to follow:"), page), row, 0);
    grid->addWidget(m_fields.crawlExtensions, row, 1);
    grid->addWidget(crawlDefaults, row++, 2);
    grid->addWidget(
        label("Label1(9)", QStringLiteral("File extentions to check (not to follow):"), page), row, 0);
    grid->addWidget(m_fields.checkExtensions, row, 1);
    grid->addWidget(checkDefaults, row++, 2);

    grid->addWidget(label("Label1(7)",
                          QStringLiteral("HTML Code/Text on a custom 404-Error Page (\"file not found\")"),
                          page),
                    row,
                    0);
    m_fields.custom404 = box("Text4", kFieldLength, page);
    grid->addWidget(m_fields.custom404, row++, 1, 1, 2);
    m_fields.action404 = new CodeComboBox(page);
    m_fields.action404->setObjectName(QStringLiteral("spcAction404"));
    grid->addWidget(
        label("Label1(10)", QStringLiteral("Action on Error 404 (file not found):"), page), row, 0);
    grid->addWidget(m_fields.action404, row++, 1, 1, 2);

    // The sitemap options stand under their label across the page: beside it, the widest of them would
    // squeeze the label column until the longer labels need four lines.
    grid->addWidget(label("Label1(8)", QStringLiteral("Sitemap file options:"), page), row++, 0, 1, 3);
    auto* sitemapOptions = new QVBoxLayout;
    sitemapOptions->setContentsMargins(20, 0, 0, 0);
    m_fields.sitemapDate = check(
        "chkSiteDate", QStringLiteral("Include date last modified of the URL according to the server"), page);
    m_fields.sitemapPriority = check("chkSitePrio", QStringLiteral("Include priority setting"), page);
    m_fields.sitemapFrequency = check("chkSiteFreq", QStringLiteral("Include frequency setting"), page);
    for (QCheckBox* option : {m_fields.sitemapDate, m_fields.sitemapPriority, m_fields.sitemapFrequency})
        sitemapOptions->addWidget(option);
    grid->addLayout(sitemapOptions, row++, 0, 1, 3);

    // No length limit is set; the box is only narrowed to 80 pixels.
    m_fields.crawlPriority = box("txtCrawlPriority", 0, page);
    m_fields.crawlPriority->setMaximumWidth(80);
    auto* upDown = new QWidget(page);
    upDown->setObjectName(QStringLiteral("UpDown1"));
    auto* upDownLayout = new QVBoxLayout(upDown);
    upDownLayout->setContentsMargins(0, 0, 0, 0);
    upDownLayout->setSpacing(0);
    // The up arrow adds kPriorityStep and the down arrow subtracts it. Auto-repeat keeps stepping
    // while a button is held down.
    for (const auto& [arrow, step] :
         {std::pair{Qt::UpArrow, kPriorityStep}, {Qt::DownArrow, -kPriorityStep}}) {
        auto* stepButton = new QToolButton(upDown);
        stepButton->setArrowType(arrow);
        stepButton->setAutoRepeat(true);
        stepButton->setFixedSize(18, 12);
        upDownLayout->addWidget(stepButton);
        // The init-capture copies the step value for each button.
        connect(stepButton, &QToolButton::clicked, this, [this, step = step] { stepPriority(step); });
    }
    QPushButton* prioritySet = button("cmdCrawlPrioritySet", QStringLiteral("Set"), page);
    connect(prioritySet, &QPushButton::clicked, this, &SettingsTab::setQueuePriority);
    auto* priorityRow = new QHBoxLayout;
    priorityRow->addWidget(m_fields.crawlPriority);
    priorityRow->addWidget(upDown);
    priorityRow->addWidget(prioritySet);
    priorityRow->addStretch();
    grid->addWidget(
        label("Label1(12)", QStringLiteral("Priority for this project in the crawler:"), page), row, 0);
    grid->addLayout(priorityRow, row++, 1, 1, 2);

    grid->addWidget(
        label("Label1(13)",
              QStringLiteral("Location of project files: (default: in the local projects-folder)"),
              page),
        row,
        0);
    m_fields.projectPath = box("Text6", kFieldLength, page);
    grid->addWidget(m_fields.projectPath, row++, 1, 1, 2);
    m_fields.sitemapFile = box("txtSitemapFile", kFieldLength, page);
    grid->addWidget(label("Label1(14)",
                          QStringLiteral("Location and name of the sitemap file (default: sitemap.xml in the "
                                         "project file folder)"),
                          page),
                    row,
                    0);
    grid->addWidget(m_fields.sitemapFile, row++, 1, 1, 2);
    m_fields.urllistFile = box("txtUrllistFile", kFieldLength, page);
    grid->addWidget(
        label("Label1(15)",
              QStringLiteral("Location and name of the Yahoo! urllist file (default: urllist.txt in "
                             "the project file folder)"),
              page),
        row,
        0);
    grid->addWidget(m_fields.urllistFile, row++, 1, 1, 2);

    // Labels of two lines at most keep every row within the tab at the window's default size.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(4);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* SettingsTab::makeAutomationPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_fields.automate = check("chkAutomate", QStringLiteral("Enable simple automation"), page);
    layout->addWidget(m_fields.automate);
    // The explanation speaks of "the command below": it stands above the command box.
    m_automationInfo = label("lblInfoAuto", {}, page);
    layout->addWidget(m_automationInfo);
    layout->addWidget(label(
        "Label1(11)", QStringLiteral("Command to execute after running automation for this site:"), page));
    m_fields.autoEndCommand = box("txtAutoEndCommand", kFieldLength, page);
    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(m_fields.autoEndCommand);
    m_testAutoEnd = button("cmdTestAutoEndCommand", QStringLiteral("Test"), page);
    commandRow->addWidget(m_testAutoEnd);
    layout->addLayout(commandRow);
    m_fields.autoYahoo =
        check("chkAutoYahoo", QStringLiteral("Include Yahoo! urllist + notification?"), page);
    layout->addWidget(m_fields.autoYahoo);
    layout->addStretch();
    connect(m_fields.automate, &QCheckBox::toggled, this, &SettingsTab::enableAutomation);
    enableAutomation();
    return page;
}

void SettingsTab::setDefaultCrawlExtensions()
{
    m_fields.crawlExtensions->setText(kDefaultCrawlExtensions);
}

void SettingsTab::setDefaultCheckExtensions()
{
    m_fields.checkExtensions->setText(kDefaultCheckExtensions);
}

std::optional<int> SettingsTab::typedPriority(const QString& text)
{
    bool isNumber = false;
    const double typed = text.trimmed().toDouble(&isNumber);
    // Text that is not a number, or that is infinite or NaN, gives no priority.
    if (!isNumber || !std::isfinite(typed))
        return std::nullopt;
    // Halves to even, as the number conversion of the stored fields does.
    const double rounded = std::nearbyint(typed);
    // Only values within the signed 16-bit range pass. Examples: "12.5" becomes 12, "13.5" becomes
    // 14, and "40000" gives no priority.
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return int(rounded);
}

void SettingsTab::setQueuePriority()
{
    const std::optional<int> priority = typedPriority(m_fields.crawlPriority->text());
    const qint32 projectId = m_context.currentProjectId();
    // Nothing is written without a valid number and a project id above 0.
    if (priority && projectId > 0)
        CrawlerQueue::setPriority(projectId, *priority);
}

void SettingsTab::stepPriority(int step)
{
    // The current value is clamped to 0 to 200 before stepping. Example: a box showing 300 steps
    // down to 195, and 198 steps up to 200.
    const int now =
        std::clamp(SqlValues::nzLong(m_fields.crawlPriority->text().trimmed()), kPriorityMin, kPriorityMax);
    m_fields.crawlPriority->setText(QString::number(std::clamp(now + step, kPriorityMin, kPriorityMax)));
}

void SettingsTab::enableAutomation()
{
    // The constructor calls this once, so the dependent controls match the check box from the
    // start.
    const bool on = m_fields.automate->isChecked();
    m_fields.autoEndCommand->setEnabled(on);
    m_fields.autoYahoo->setEnabled(on);
}
