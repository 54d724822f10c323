/*
 * Runs the new-site wizard through seven pages: welcome, site address, server check, crawl
 * options, FTP, start-up steps and a finish page that does the work. Page changes go through
 * onPageChanged. Moving forward onto the check page starts an asynchronous fetch whose answer sets
 * the case-sensitivity box and moves on or back. Moving onto the finish page schedules runFinish,
 * which writes the project rows through NewSiteRows and then runs the chosen imports, the
 * not-found detection and the crawl start in order, letting events run between steps. reject and
 * cancelRequested let a cancel end the not-found wait without cutting the finish short, and the
 * FTP page's buttons read its settings before handing over to NewSiteFtpActions.
 */
#include "ui/wizard/NewSiteWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "crawler/CrawlDriver.h"
#include "crawler/FetchOptions.h"
#include "crawler/PageFetcher.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/ProgressWindow.h"
#include "publish/FtpSettings.h"
#include "sources/RobotsTxtImport.h"
#include "sources/SiteSearchImport.h"
#include "store/CrawlerQueue.h"
#include "ui/wizard/NewSiteFtpActions.h"
#include "ui/wizard/NewSiteFtpPage.h"
#include "ui/wizard/NewSiteRows.h"
#include "ui/wizard/NewSiteWizardRules.h"

namespace {

// Seconds that the server check and the not-found probe may each wait for a page.
constexpr int kFetchTimeoutSec = 60;
// How often, in milliseconds, the finish page copies the selection of the not-found page into the
// marker box.
constexpr int kSelectIntervalMs = 250;
constexpr int kTextNoSearchEngine = 6473; // no search engine set: no known pages to import
// Log source of the finish steps: the wizard's object name.
const QString kLog = QLatin1String(NewSiteWizard::kObjectName);

/// A page the user cannot leave by Next: the server check and the finish move on by themselves.
class BusyPage final : public QWizardPage
{
public:
    using QWizardPage::QWizardPage;

    // Always incomplete, so the wizard's own Next stays disabled; only next() and back() called by
    // the code leave these pages.
    bool isComplete() const override { return false; }
};

template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QString arrayName(const char* name, int index)
{
    // Object name with an index: ("lblSetting", 5) gives lblSetting(5).
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QLabel* helpLabel(QWidget* parent, const QString& name)
{
    auto* label = named(new QLabel(parent), name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

/// The texts joined by one blank each.
QString joined(std::initializer_list<int> textNrs)
{
    QStringList texts;
    for (const int textNr : textNrs)
        texts << Translator::text(textNr);
    return texts.join(QLatin1Char(' '));
}

/// The proxy of the settings with a minute's time-out; agent and size limit stay the fetcher's own.
FetchOptions probeOptions()
{
    FetchOptions options = FetchOptions::proxyFromSettings();
    options.TimeoutSec = kFetchTimeoutSec;
    return options;
}

/// Lets waiting events run, so that a status text shows before a long step.
void letEventsRun()
{
    QCoreApplication::processEvents();
}

} // namespace

// The pages are built before the texts and defaults, because setTexts and setDefaults reach the
// members that the page builders create.
NewSiteWizard::NewSiteWizard(NewSiteFtpActions& ftpActions, QWidget* parent)
    : QWizard(parent)
    , m_ftpActions(ftpActions)
{
    setObjectName(QLatin1String(kObjectName));
    setWindowTitle(QStringLiteral("Quarrimondel - New Site Wizard"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage);

    setPage(IntroPage, makeIntroPage());
    setPage(AddressPage, makeAddressPage());
    setPage(CheckPage, makeCheckPage());
    setPage(OptionsPage, makeOptionsPage());
    m_ftpPage = new NewSiteFtpPage(this);
    setPage(FtpPage, m_ftpPage);
    setPage(StepsPage, makeStepsPage());
    setPage(FinishPage, makeFinishPage());
    setStartId(IntroPage);

    // The name follows every change of the address, also the program's own.
    connect(m_url, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_projectName->setText(NewSiteWizardRules::projectName(text));
    });

    // 8900 x 7500 twips, widened for the FTP page's captions.
    resize(660, 560);
    // The captions of the window's table first, then the texts its set-up composes.
    FormTranslation::translate(*this);
    // Runs after the address connection above, so the defaults written next already derive the
    // project name.
    setTexts();
    setDefaults();

    connect(this, &QWizard::currentIdChanged, this, &NewSiteWizard::onPageChanged);
    // Watches the address box so that losing the focus normalises the address (see eventFilter).
    m_url->installEventFilter(this);
    connect(m_extensionsDefault, &QPushButton::clicked, this, [this] {
        m_extensions->setText(QString::fromLatin1(NewSiteWizardRules::kDefaultExtensions));
    });
    connect(m_ftpPage, &NewSiteFtpPage::testRequested, this, &NewSiteWizard::testFtpSettings);
    connect(m_ftpPage, &NewSiteFtpPage::verificationRequested, this, &NewSiteWizard::uploadVerification);
    connect(m_selectTimer, &QTimer::timeout, this, &NewSiteWizard::copySelection);
    // The flag stays set until detectNotFoundPage reads it after its wait.
    connect(m_notFoundOkButton, &QPushButton::clicked, this, [this] { m_notFoundOk = true; });
}

// Gives back the wait cursor if the wizard is destroyed while a server check runs.
NewSiteWizard::~NewSiteWizard()
{
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

QWizardPage* NewSiteWizard::makeIntroPage()
{
    auto* page = named(new QWizardPage(this), QStringLiteral("apIntro"));
    m_intro[0] = helpLabel(page, arrayName("lblIntro", 0));
    QFont heading = m_intro[0]->font();
    heading.setBold(true);
    // The heading is bold and 1.3 times the label's point size.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    m_intro[0]->setFont(heading);
    m_intro[1] = helpLabel(page, arrayName("lblIntro", 1));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_intro[0]);
    layout->addSpacing(12);
    layout->addWidget(m_intro[1]);
    layout->addStretch(1);
    return page;
}

QWizardPage* NewSiteWizard::makeAddressPage()
{
    auto* page = named(new QWizardPage(this), arrayName("apSetting", 0));
    m_setting[1] = helpLabel(page, arrayName("lblSetting", 1));
    m_url = named(new QLineEdit(page), QStringLiteral("inURL"));
    m_setting[2] = helpLabel(page, arrayName("lblSetting", 2));
    m_setting[0] = helpLabel(page, arrayName("lblSetting", 0));
    m_projectName = named(new QLineEdit(page), QStringLiteral("inProjectName"));
    m_setting[3] = helpLabel(page, arrayName("lblSetting", 3));
    m_skipCheck =
        named(new QCheckBox(QStringLiteral("Skip server check?"), page), QStringLiteral("chkSkipCheck"));
    m_setting[1]->setText(QStringLiteral("Main address of your website (directory):"));
    m_setting[0]->setText(QStringLiteral("Name for this project:"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_setting[1]);
    layout->addWidget(m_url);
    layout->addWidget(m_setting[2]);
    layout->addSpacing(8);
    layout->addWidget(m_setting[0]);
    layout->addWidget(m_projectName);
    layout->addWidget(m_setting[3]);
    layout->addStretch(1);
    layout->addWidget(m_skipCheck);
    return page;
}

QWizardPage* NewSiteWizard::makeCheckPage()
{
    // A BusyPage: the check moves the wizard on or back by itself.
    auto* page = named(new BusyPage(this), arrayName("apSetting", 5));
    m_intro[4] = helpLabel(page, arrayName("lblIntro", 4));
    m_intro[4]->setAlignment(Qt::AlignCenter);
    m_checkTarget = named(new QLabel(page), QStringLiteral("lblCheckTarget"));
    m_checkTarget->setTextFormat(Qt::PlainText);
    m_checkTarget->setAlignment(Qt::AlignCenter);
    m_checkTarget->setWordWrap(true);
    // A bar without steps: the server gives no measure of how long its answer takes.
    m_checkBusy = named(new QProgressBar(page), QStringLiteral("pbCheck"));
    m_checkBusy->setRange(0, 0);
    m_checkBusy->setTextVisible(false);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(m_intro[4]);
    layout->addWidget(m_checkTarget);
    layout->addWidget(m_checkBusy);
    layout->addStretch(1);
    return page;
}

QWizardPage* NewSiteWizard::makeOptionsPage()
{
    auto* page = named(new QWizardPage(this), arrayName("apSetting", 1));
    m_caseSensitive =
        named(new QCheckBox(QStringLiteral("URLs are case-sensitive (Linux/Unix-Servers)"), page),
              QStringLiteral("chkCaseSensitive"));
    m_setting[5] = helpLabel(page, arrayName("lblSetting", 5));
    m_filterSession =
        named(new QCheckBox(QStringLiteral("Include default filters for Session-IDs? (phpsessid, "
                                           "phpsessionid, sessionid, session, etc.)"),
                            page),
              QStringLiteral("chkFilterSession"));
    m_setting[6] = helpLabel(page, arrayName("lblSetting", 6));
    m_setting[4] = helpLabel(page, arrayName("lblSetting", 4));
    m_extensions = named(new QLineEdit(page), QStringLiteral("inExtentions"));
    // Fixed English in every language.
    m_extensionsDefault =
        named(new QPushButton(QStringLiteral("Reset to default"), page), QStringLiteral("cmdExtentDefault"));
    m_setting[7] = helpLabel(page, arrayName("lblSetting", 7));
    m_setting[13] = helpLabel(page, arrayName("lblSetting", 13));
    m_setting[4]->setText(QStringLiteral("List of file-extentions to check:"));
    m_setting[13]->setText(QStringLiteral("Other file-extensions to list (not crawlable):"));
    // One caption per check group; the array must hold at least kCheckGroups names.
    const char* const groupNames[] = {"Images", "Videos", "Office files", "Others"};
    for (int group = 0; group < NewSiteWizardRules::kCheckGroups; ++group) {
        const QString caption = QLatin1String(groupNames[group]) + QStringLiteral(": ")
                                + NewSiteWizardRules::checkGroupExtensions(group);
        m_checkGroups[std::size_t(group)] =
            named(new QCheckBox(caption, page), arrayName("chkCheckExt", group));
    }

    auto* extensions = new QHBoxLayout;
    extensions->addWidget(m_extensions, 1);
    extensions->addWidget(m_extensionsDefault);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_caseSensitive);
    layout->addWidget(m_setting[5]);
    layout->addWidget(m_filterSession);
    layout->addWidget(m_setting[6]);
    layout->addWidget(m_setting[4]);
    layout->addLayout(extensions);
    layout->addWidget(m_setting[7]);
    layout->addWidget(m_setting[13]);
    for (QCheckBox* group : m_checkGroups)
        layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWizardPage* NewSiteWizard::makeStepsPage()
{
    auto* page = named(new QWizardPage(this), arrayName("apSetting", 3));
    m_robotsTxt =
        named(new QCheckBox(QStringLiteral("Read ROBOTS.TXT"), page), QStringLiteral("optRobotsTxt"));
    m_custom404 = named(new QCheckBox(QStringLiteral("Check for custom file-not-found error pages"), page),
                        QStringLiteral("optCustom404"));
    m_searchImport = named(new QCheckBox(QStringLiteral("Import known pages from Google"), page),
                           QStringLiteral("optGoogleImport"));
    m_scanNow =
        named(new QCheckBox(QStringLiteral("Scan your website now"), page), QStringLiteral("optScanNow"));
    m_wait = named(new QCheckBox(QStringLiteral("Wait for scan to complete and upload file"), page),
                   QStringLiteral("optWait"));
    auto* layout = new QGridLayout(page);
    const std::array<QCheckBox*, 5> steps = {m_robotsTxt, m_custom404, m_searchImport, m_scanNow, m_wait};
    // Box i takes row 2i across both columns and its help label takes row 2i+1 in column 1,
    // indented by column 0's 20 pixels. For i = 4 that gives rows 8 and 9, so row 10 is the
    // stretch below.
    for (int i = 0; i < int(steps.size()); ++i) {
        // The help labels use m_setting indices 8 to 12, one under each box.
        m_setting[std::size_t(8 + i)] = helpLabel(page, arrayName("lblSetting", 8 + i));
        layout->addWidget(steps[std::size_t(i)], 2 * i, 0, 1, 2);
        layout->addWidget(m_setting[std::size_t(8 + i)], 2 * i + 1, 1);
    }
    layout->setColumnMinimumWidth(0, 20);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(10, 1);
    return page;
}

QWizardPage* NewSiteWizard::makeFinishPage()
{
    // A BusyPage: the finish accepts the wizard itself when its work is done.
    auto* page = named(new BusyPage(this), arrayName("apSetting", 6));
    m_intro[5] = helpLabel(page, arrayName("lblIntro", 5));
    m_intro[6] = helpLabel(page, arrayName("lblIntro", 6));
    m_selectLabel = helpLabel(page, QStringLiteral("lbl404a"));
    m_notFoundPage = named(new QPlainTextEdit(page), QStringLiteral("txt404Tot"));
    m_notFoundPage->setReadOnly(true);
    m_notFoundPage->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_notFoundText = named(new QLineEdit(page), QStringLiteral("txt404Text"));
    m_notFoundOkButton = named(new QPushButton(QStringLiteral("&OK"), page), QStringLiteral("cmd404OK"));
    m_intro[5]->setText(QStringLiteral("Just a moment ..."));
    m_selectLabel->setText(
        QStringLiteral("Please select a section of the error page to use as a check for errors "
                       "(must be something special in this page)"));
    // The timer belongs to the page and runs only while the not-found selection is shown.
    m_selectTimer = named(new QTimer(page), QStringLiteral("tiSelect404"));
    m_selectTimer->setInterval(kSelectIntervalMs);

    auto* selected = new QHBoxLayout;
    selected->addWidget(m_notFoundText, 1);
    selected->addWidget(m_notFoundOkButton);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_intro[5]);
    layout->addWidget(m_intro[6]);
    layout->addWidget(m_selectLabel);
    layout->addWidget(m_notFoundPage, 1);
    layout->addLayout(selected);
    layout->addStretch(0);
    return page;
}

void NewSiteWizard::setTexts()
{
    const QString blank = QStringLiteral(" ");
    const QString lineBreak = QStringLiteral("\n");
    auto text = [](int textNr) { return Translator::text(textNr); };

    // The last page before the finish moves on with the Finish wording.
    page(StepsPage)->setButtonText(QWizard::NextButton, text(393));
    // The FTP page's own header and server-type list.
    m_ftpPage->setTexts();

    // The composed texts and the page headers.
    m_intro[0]->setText(text(427));
    m_intro[1]->setText(text(428) + blank + lineBreak + lineBreak + text(429) + blank + text(430) + blank
                        + lineBreak + lineBreak + text(431) + blank + text(432) + blank);
    // The address help is built in three parts: four entries each followed by a blank, then a
    // blank line and a lead entry, then four entries on their own lines with three spaces in
    // front.
    QString addressHelp;
    for (const int textNr : {436, 437, 438, 439})
        addressHelp += text(textNr) + blank;
    addressHelp += lineBreak + lineBreak + text(440) + blank + lineBreak;
    for (const int textNr : {441, 442, 443, 444})
        addressHelp += QStringLiteral("   ") + text(textNr) + lineBreak;
    m_setting[2]->setText(addressHelp);
    m_setting[3]->setText(text(445) + blank + text(446));
    m_intro[4]->setText(text(447) + lineBreak + lineBreak + text(448) + lineBreak + text(449));
    m_setting[5]->setText(text(453) + blank + text(454));
    m_setting[6]->setText(joined({455, 456, 457, 458}));
    m_setting[7]->setText(joined({459, 460, 461}));
    m_setting[8]->setText(joined({467, 468, 469}));
    m_setting[9]->setText(joined({470, 471, 472}));
    // When no search engine is set, the import's help shows the reason instead, matching the
    // disabled box in setDefaults.
    m_setting[10]->setText(SiteSearchImport::engineIsSet() ? joined({473, 474, 475})
                                                           : Translator::text(kTextNoSearchEngine));
    m_setting[11]->setText(text(476) + blank + text(477));
    m_setting[12]->setText(joined({478, 479, 480}));
    page(AddressPage)->setTitle(text(433));
    page(AddressPage)->setSubTitle(joined({434, 435}));
    page(OptionsPage)->setTitle(text(450));
    page(OptionsPage)->setSubTitle(joined({451, 452}));
    page(StepsPage)->setTitle(text(464));
    page(StepsPage)->setSubTitle(joined({465, 466}));
}

void NewSiteWizard::setDefaults()
{
    // Setting the address fires the name's connection, and the clear that follows empties the name
    // again. With nothing usable on the clipboard the name therefore starts empty.
    m_url->setText(QStringLiteral("http://"));
    m_projectName->clear();
    m_skipCheck->setChecked(false);
    m_caseSensitive->setChecked(false);
    m_filterSession->setChecked(true);
    m_extensions->setText(QString::fromLatin1(NewSiteWizardRules::kDefaultExtensions));
    for (QCheckBox* group : m_checkGroups)
        group->setChecked(true);
    m_ftpPage->setDefaults();
    // All five steps start on; the import is adjusted just below and the wait when the steps page
    // is reached.
    for (QCheckBox* step : {m_robotsTxt, m_custom404, m_searchImport, m_scanNow, m_wait})
        step->setChecked(true);
    // Without a search engine the import is offered disabled; its help line gives the reason.
    m_searchImport->setEnabled(SiteSearchImport::engineIsSet());
    m_searchImport->setChecked(SiteSearchImport::engineIsSet());
    m_intro[6]->clear();
    m_selectLabel->hide();
    m_notFoundPage->clear();
    m_notFoundPage->hide();
    m_notFoundText->clear();
    m_notFoundText->hide();
    m_notFoundOkButton->hide();
    m_selectTimer->stop();
    // A fresh run: no cancel and no OK pressed yet.
    m_cancelled = false;
    m_notFoundOk = false;

    // The name is derived at once; the address is normalised when its box loses the focus.
    const QString clipboard = NewSiteWizardRules::clipboardAddress(QApplication::clipboard()->text());
    if (!clipboard.isEmpty())
        m_url->setText(clipboard);
}

bool NewSiteWizard::eventFilter(QObject* watched, QEvent* event)
{
    // Normalises on focus loss and still passes the event on, so the box handles its own focus
    // change.
    if (watched == m_url && event->type() == QEvent::FocusOut)
        normalizeAddress();
    return QWizard::eventFilter(watched, event);
}

void NewSiteWizard::normalizeAddress()
{
    const QString normalized = NewSiteWizardRules::normalizeAddress(m_url->text());
    // Only a changed address is written back, so an unchanged one fires no textChanged and the
    // name is not derived again.
    if (normalized != m_url->text())
        m_url->setText(normalized);
}

bool NewSiteWizard::validateCurrentPage()
{
    // Only the address page is checked here; the other pages keep QWizard's own test.
    if (currentId() != AddressPage)
        return QWizard::validateCurrentPage();
    // Enter in the address box moves on without the box losing the focus first.
    normalizeAddress();
    // A missing address keeps the wizard on this page.
    if (NewSiteWizardRules::isMissingAddress(m_url->text())) {
        refuseMissingAddress();
        return false;
    }
    return true;
}

void NewSiteWizard::refuseMissingAddress()
{
    // The guard lets the box be left untouched if the wizard no longer exists after the message.
    QPointer<NewSiteWizard> self(this);
    Prompt::message(Translator::text(485), windowTitle(), Prompt::Icon::Information);
    if (!self)
        return;
    // The box keeps its colour for the rest of the wizard.
    QPalette palette = m_url->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 192));
    m_url->setPalette(palette);
    m_url->setFocus();
}

void NewSiteWizard::onPageChanged(int to)
{
    // m_shownPage keeps the page being left, since currentIdChanged gives only the new id; a
    // higher id counts as a forward move.
    const int from = m_shownPage;
    m_shownPage = to;
    if (to > from) {
        switch (to) {
        case AddressPage:
            m_url->setFocus();
            m_url->deselect();
            m_url->end(false);
            break;
        case CheckPage:
            startServerCheck();
            break;
        case StepsPage:
            // Publishing after the crawl is only offered with FTP upload on.
            m_wait->setChecked(m_ftpPage->uploadOn());
            m_wait->setEnabled(m_ftpPage->uploadOn());
            break;
        case FinishPage:
            // All three buttons are off on the finish page; runFinish starts from the event loop
            // once the page change has completed.
            button(QWizard::BackButton)->setEnabled(false);
            button(QWizard::NextButton)->setEnabled(false);
            button(QWizard::FinishButton)->setEnabled(false);
            QTimer::singleShot(0, this, &NewSiteWizard::runFinish);
            break;
        default:
            break;
        }
    } else if (to == CheckPage) {
        // The check page shows only while the check runs.
        back();
    }
}

void NewSiteWizard::startServerCheck()
{
    // Back and Next stay off while the check runs; the answer moves the wizard on or back.
    button(QWizard::BackButton)->setEnabled(false);
    button(QWizard::NextButton)->setEnabled(false);
    if (m_skipCheck->isChecked()) {
        // A skipped check counts as passed and moves on at once, leaving the case-sensitivity box
        // as it is.
        emit serverCheckEnded(true);
        next();
        return;
    }

    // m_waitCursor records the override, so every restore path gives it back exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
    m_checkTarget->setText(m_url->text());
    m_checkProgress = new ProgressWindow(this);
    m_checkProgress->setWindowTitle(Translator::text(425));
    m_checkProgress->lblInfo()->setText(Translator::text(486) + QLatin1Char('\n') + m_url->text());
    // A range of 0 to 0 makes the window's bar a busy indicator.
    m_checkProgress->pbStatus()->setRange(0, 0);
    m_checkProgress->show();

    m_checkFetcher = new PageFetcher(this);
    m_checkFetcher->setOptions(probeOptions());
    connect(m_checkFetcher, &PageFetcher::finished, this, &NewSiteWizard::onServerAnswered);
    if (!m_checkFetcher->start(FetchRequest{m_url->text()})) {
        // Never left waiting on the check page.
        FetchResult notStarted;
        // Any negative code fails the check, so this goes down the failure path: a message, then a
        // step back.
        notStarted.code = -102;
        notStarted.url = m_url->text();
        notStarted.errorText = QStringLiteral("The check could not be started");
        onServerAnswered(notStarted);
    }
}

void NewSiteWizard::onServerAnswered(const FetchResult& result)
{
    QPointer<NewSiteWizard> self(this);
    // Any code of 0 or above passes the check.
    const bool passed = result.code >= 0;
    if (!passed) {
        // The cursor is given back before the message, so the message shows with the normal
        // cursor.
        if (m_waitCursor) {
            QApplication::restoreOverrideCursor();
            m_waitCursor = false;
        }
        const QString blankLine = QStringLiteral("\n\n");
        Prompt::message(Translator::text(487) + blankLine + Translator::text(488) + QLatin1Char(' ')
                            + result.url + QLatin1Char('\n') + Translator::text(489) + QLatin1Char(' ')
                            + result.errorText + blankLine + Translator::text(490),
                        windowTitle(),
                        Prompt::Icon::Critical);
        if (!self)
            return;
    } else {
        // The case box is checked unless the rules find from the answer's headers that the server
        // ignores case.
        m_caseSensitive->setChecked(!NewSiteWizardRules::serverIgnoresCase(result.headers));
    }
    // The fetcher and the progress window are released before serverCheckEnded is raised.
    endServerCheck();
    emit serverCheckEnded(passed);
    // The wizard moves only if it still exists and still shows the check page: on after a pass,
    // back to the address page after a failure.
    if (!self || currentId() != CheckPage)
        return;
    if (passed)
        next();
    else
        back();
}

void NewSiteWizard::endServerCheck()
{
    if (m_checkFetcher) {
        // Disconnecting first keeps a late finished signal from reaching onServerAnswered;
        // deleteLater removes the fetcher once control returns to the event loop.
        m_checkFetcher->disconnect(this);
        m_checkFetcher->deleteLater();
    }
    if (m_checkProgress) {
        m_checkProgress->hide();
        m_checkProgress->deleteLater();
    }
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void NewSiteWizard::reject()
{
    // Set first, so the not-found wait and its checks see the cancel.
    m_cancelled = true;
    if (m_finishing) {
        // The finish runs to its end and closes the window itself.
        emit cancelRequested();
        return;
    }
    // A running check's answer is dropped.
    endServerCheck();
    QWizard::reject();
}

void NewSiteWizard::setStatus(int textNr)
{
    // Every status shows in the finish page's second intro label. The event run that follows lets
    // it paint, but it may also close the wizard, so every call is followed by a check of self.
    m_intro[6]->setText(Translator::text(textNr));
    letEventsRun();
}

void NewSiteWizard::runFinish()
{
    // Guards against a second run while one is in progress, since the status updates let events
    // run.
    if (m_finishing)
        return;
    m_finishing = true;
    QPointer<NewSiteWizard> self(this);

    setStatus(481);
    if (!self)
        return;
    // The project record is gathered from the pages: the check-only list comes from the group
    // boxes and only the serial text of the FTP settings is kept.
    NewSiteProject project;
    project.projectName = m_projectName->text();
    project.mainUrl = m_url->text();
    project.caseSensitive = m_caseSensitive->isChecked();
    project.extensions = m_extensions->text();
    std::array<bool, NewSiteWizardRules::kCheckGroups> groups{};
    for (std::size_t group = 0; group < groups.size(); ++group)
        groups[group] = m_checkGroups[group]->isChecked();
    project.checkExtensions = NewSiteWizardRules::checkOnlyList(groups);
    project.ftpSettings = FtpSettings::fromForm(*m_ftpPage).serialText;
    const qint32 projectId = NewSiteRows::createProject(project);
    if (projectId == 0)
        Log::write(kLog + QStringLiteral(":Finish"), QStringLiteral("No project row made"), 2);

    if (Result<void> added = NewSiteRows::addMainUrl(projectId, project.mainUrl, project.caseSensitive);
        !added)
        Log::write(kLog + QStringLiteral(":Finish"),
                   QStringLiteral("Main URL not added: ") + added.error().detail,
                   2);
    // Session filters are added only when the box is checked; a failure is logged and the finish
    // goes on.
    if (m_filterSession->isChecked()) {
        if (Result<void> added = NewSiteRows::addSessionFilters(projectId); !added)
            Log::write(kLog + QStringLiteral(":Finish"),
                       QStringLiteral("Session filters not added: ") + added.error().detail,
                       2);
    }
    if (m_robotsTxt->isChecked()) {
        setStatus(482);
        if (!self)
            return;
        // The import's outcome is not used; the finish goes on whatever it reports.
        const ImportOutcome robots = RobotsTxtImport::run(projectId, RobotsTxtOptions{false, true});
        if (!self)
            return;
        Q_UNUSED(robots);
    }
    if (m_custom404->isChecked()) {
        setStatus(483);
        if (!self)
            return;
        // May wait for the user's marker choice in a nested event loop, which a cancel ends.
        detectNotFoundPage(projectId);
        if (!self)
            return;
    }

    CrawlDriver::pause();
    // Waiting for the crawl needs the queue filled as well: without it the crawl would end at once and
    // publish a sitemap of the main URL alone.
    if (m_scanNow->isChecked() || m_wait->isChecked())
        CrawlDriver::startProject(projectId, true);
    // The search import comes after the crawl start and, like the other steps, shows its status
    // first.
    if (m_searchImport->isChecked()) {
        setStatus(484);
        if (!self)
            return;
        const ImportOutcome found = SiteSearchImport::run(projectId, true);
        if (!self)
            return;
        Q_UNUSED(found);
    }
    if (m_wait->isChecked()) {
        // Adds the project to the publish-after-crawl list in the form ,id,; project 7 adds ",7,",
        // so the number is delimited on both sides.
        CrawlerQueue::publishAfterCrawl() += QStringLiteral(",%1,").arg(projectId);
        // Both the wait and the scan ask the caller, through m_outcome, to start the crawl.
        m_outcome.startCrawl = true;
    }
    if (m_scanNow->isChecked())
        m_outcome.startCrawl = true;

    m_outcome.newProjectId = projectId;
    m_outcome.finished = true;
    // Cleared before finishDone, so a reject from this point on closes the wizard normally.
    m_finishing = false;
    emit finishDone();
    // A listener of finishDone may have closed the wizard, so accept runs only if it still exists.
    if (self)
        accept();
}

void NewSiteWizard::detectNotFoundPage(qint32 projectId)
{
    QPointer<NewSiteWizard> self(this);
    // An injected generator is used when one is set, otherwise the global one.
    QRandomGenerator* random = m_random ? m_random : QRandomGenerator::global();
    // The probe is the address with a random page name and .htm appended, so the request asks for
    // a page that should not exist on the site.
    const QString probe = m_url->text() + NewSiteWizardRules::probeName(*random) + QStringLiteral(".htm");
    PageFetcher fetcher;
    fetcher.setOptions(probeOptions());
    const FetchResult answer = fetcher.getPage(FetchRequest{probe});
    // There is nothing to ask when the fetch failed, when the page has fewer than 3 characters, or
    // when the user has cancelled.
    if (!self || answer.code < 0 || answer.contents.size() < 3 || m_cancelled)
        return;

    // The server answered a page that cannot exist: the user picks a text that marks such pages.
    m_intro[5]->hide();
    m_intro[6]->setText(Translator::text(491));
    m_selectLabel->show();
    m_notFoundPage->setPlainText(answer.contents);
    m_notFoundPage->show();
    m_notFoundText->clear();
    m_notFoundText->show();
    m_notFoundOkButton->show();
    m_notFoundOk = false;

    // A nested loop keeps runFinish waiting here until OK, a cancel request or the wizard's
    // destruction quits it; meanwhile the timer copies the selection into the marker box.
    QEventLoop wait;
    connect(m_notFoundOkButton, &QPushButton::clicked, &wait, &QEventLoop::quit);
    connect(this, &NewSiteWizard::cancelRequested, &wait, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
    m_selectTimer->start();
    emit notFoundSelectionShown();
    // A listener of notFoundSelectionShown may already have pressed OK or cancelled; the loop is
    // skipped then, because its quit has already passed.
    if (self && !m_notFoundOk && !m_cancelled)
        wait.exec();
    if (!self)
        return;

    m_selectTimer->stop();
    m_intro[5]->show();
    m_selectLabel->hide();
    m_notFoundPage->hide();
    m_notFoundText->hide();
    m_notFoundOkButton->hide();
    // Only OK stores a marker; a cancel or a closed wait stores nothing.
    if (!m_notFoundOk)
        return;
    const QString marker = m_notFoundText->text();
    // A marker edited so that it no longer appears in the page text is dropped.
    if (!m_notFoundPage->toPlainText().contains(marker))
        return;
    if (Result<void> saved = NewSiteRows::saveCustom404(projectId, marker); !saved)
        Log::write(kLog + QStringLiteral(":Detect404"),
                   QStringLiteral("Custom404 not stored: ") + saved.error().detail,
                   2);
}

void NewSiteWizard::copySelection()
{
    const QTextCursor cursor = m_notFoundPage->textCursor();
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    // NewSiteWizardRules::selectionIsCopied decides from the start and length whether to copy;
    // otherwise the box keeps its text.
    if (!NewSiteWizardRules::selectionIsCopied(start, length))
        return;
    QString selected = cursor.selectedText();
    // QTextCursor::selectedText marks line ends with U+2029; they become plain line breaks so the
    // marker can match toPlainText later.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Written only on change, so a timer tick with an unchanged selection leaves the box's cursor
    // and undo history alone.
    if (m_notFoundText->text() != selected)
        m_notFoundText->setText(selected);
}

void NewSiteWizard::takeFtpSettings()
{
    // Runs before either button's action, which works with the settings the page has just made
    // current; a password that could not be protected is only logged.
    const FtpFormResult taken = FtpSettings::fromForm(*m_ftpPage);
    if (taken.passwordNotStored)
        Log::write(kLog, QStringLiteral("FTP password not protected, so not kept"), 2);
}

void NewSiteWizard::testFtpSettings()
{
    takeFtpSettings();
    m_ftpActions.testSettings(this);
}

void NewSiteWizard::uploadVerification(VerificationEngine engine)
{
    takeFtpSettings();
    m_ftpActions.uploadVerification(engine, this);
}
