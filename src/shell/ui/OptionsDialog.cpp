/*
 * Builds the four-tab options window, fills it from the current settings and, on OK, writes the
 * edited values back, each limited to its setting's range. The constructor creates every control
 * with an object name. It then runs FormTranslation::translate, which finds controls by those
 * names, and only after that fillControls, so the list items come in the active language.
 * saveControls reads every control, clamps the numbers, keeps a setting whenever its list has no
 * selection, and saves the settings file. confirm wraps saveControls with a notice and then closes
 * the window, and showOptions reuses a single instance while it lives.
 */
#include "shell/ui/OptionsDialog.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/SqlValues.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/NoticeWindow.h"
#include "shell/ui/StepBox.h"

namespace {

// The duration argument given to NoticeWindow::showNotice after OK.
constexpr int kNoticeSeconds = 10;
// "The new number of crawlers takes effect at the next start".
constexpr int kTextCrawlersAfterRestart = 6475;

// Applies the lower bound first, then the upper: clamped(150, 1, 100) gives 100 and clamped(-3, 1,
// 100) gives 1; with lower above upper the result is upper.
double clamped(double value, double lower, double upper)
{
    return std::min(std::max(value, lower), upper);
}

/// A number box's text without the group separators of the user's number format, wherever they stand:
/// "2,5" reads 25 under an English format, "1.000" 1000 under a German one.
QString withoutGroupSeparators(const QString& text)
{
    QString digits = text;
    // QLocale() is the default locale, and every occurrence of its group separator is removed,
    // wherever it stands.
    digits.remove(QLocale().groupSeparator());
    return digits;
}

/// A decimal box: read in the user's number format (no number counts as 0), limited to the bounds.
double decimalValue(const QString& text, double lower, double upper)
{
    // After the separators are gone, the text is read by SqlValues::nzDouble and then bounded: a
    // reading of 250 with bounds 1 and 100 comes back as 100.
    return clamped(SqlValues::nzDouble(withoutGroupSeparators(text)), lower, upper);
}

/// A whole-number box: read and rounded (halves to even; no number or beyond 32 bits counts as 0), limited
/// to the bounds.
qint32 wholeValue(const QString& text, int lower, int upper)
{
    // The reading is clamped as a double and only then cast, so the cast sees a value inside the
    // two int bounds.
    return static_cast<qint32>(clamped(SqlValues::nzLong(withoutGroupSeparators(text)), lower, upper));
}

/// A decimal value rounded to a whole number, halves to even.
qint16 rounded16(double value)
{
    // std::nearbyint follows the current floating-point rounding mode, which by default is to
    // nearest with ties to even: 2.5 gives 2 and 3.5 gives 4. The callers pass values that are
    // already clamped.
    return static_cast<qint16>(std::nearbyint(value));
}

// A plain line edit for a number, capped in width; it does no validation of its own, and reading
// and limiting happen in saveControls.
QLineEdit* numberBox(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaximumWidth(110);
    return box;
}

// The caption is set later by the translation step, which finds the box by this object name.
QCheckBox* checkBox(const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// AdjustToContents lets the list grow to its widest item, so translated entries are not cut off.
QComboBox* comboBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

/// The list position of a stored value; -1 (no selection) outside the list.
int listPosition(int value, const QComboBox& list)
{
    // With three items, 2 stays 2, while 3 or -1 both become -1; with no selection, saveControls
    // keeps the stored setting.
    return value >= 0 && value < list.count() ? value : -1;
}

} // namespace

OptionsDialog::OptionsDialog(const QString& languageFolder, QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_languageFolder(languageFolder)
    , m_tabs(new QTabWidget(this))
    , m_cmdOK(new QPushButton(this))
    , m_cmdCancel(new QPushButton(this))
{
    // Set before translate runs at the end, which looks up this window's table by the name.
    setObjectName(QLatin1String(kObjectName));
    // Not modal: the owner window stays usable while the options are open.
    setModal(false);
    // SSTab1 is the name that the tab-title entries of the text tables refer to.
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // Titles start empty and are filled by tab position 0 to 3, so this order must match the text
    // tables.
    m_tabs->addTab(buildGeneralTab(), QString());
    m_tabs->addTab(buildCrawlersTab(), QString());
    m_tabs->addTab(buildSitemapTab(), QString());
    m_tabs->addTab(buildConnectionTab(), QString());

    // Neither button answers Enter or Esc: a key press must not confirm or drop the edits.
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* button : {m_cmdOK, m_cmdCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(100);
    }
    // OK goes through confirm; Cancel only closes the window, so nothing is written.
    connect(m_cmdOK, &QPushButton::clicked, this, &OptionsDialog::confirm);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // SetFixedSize pins the window to the layout's size hint, so it cannot be resized but still
    // follows the length of translated texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Order matters: translate sets captions by object name, so every control must exist first,
    // and fillControls runs afterwards to fill the lists with Translator::text.
    FormTranslation::translate(*this);
    fillControls();
}

OptionsDialog* OptionsDialog::showOptions(QWidget* owner)
{
    // A QPointer turns null when its dialog is deleted. With WA_DeleteOnClose that happens on
    // close, so the next call builds a new dialog that reads the settings afresh. While one is
    // open, a later owner argument is not used.
    static QPointer<OptionsDialog> open;
    if (!open) {
        open = new OptionsDialog(QString(), owner);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

QStringList OptionsDialog::languageEntries(const QString& folder)
{
    // fillControls relies on each entry beginning with a two-letter language code.
    return FormTranslation::languageList(folder);
}

void OptionsDialog::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter are consumed, so QDialog never presses a default button with them; every
    // other key goes to QDialog.
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc is Cancel: the dialog closes and stores nothing.
        event->accept();
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The label is made without a parent and is reparented to the page when a layout takes it. Its
// index becomes part of the object name Label1(n), which the text tables map to texts. The map
// entry lets later code reach the label by index, and reusing an index would overwrite the entry.
QLabel* OptionsDialog::label(int index)
{
    auto* made = new QLabel;
    made->setObjectName(QStringLiteral("Label1(%1)").arg(index));
    made->setTextFormat(Qt::PlainText);
    m_labels[index] = made;
    return made;
}

// Captions go in column 0, controls in column 1 and unit labels in column 2; the last column
// stretches so the others stay packed to the left.
QWidget* OptionsDialog::buildGeneralTab()
{
    auto* page = new QWidget;
    m_cboLanguage = comboBox("cboLanguage", page);
    m_chkCrawlerOnStart = checkBox("chkCrawlerOnStart", page);
    // The step box gets the same SettingsRange bounds that saveControls clamps this value to
    // later.
    m_upDown4 = new StepBox(QStringLiteral("UpDown4"),
                            QStringLiteral("txtCrawlerRefresh"),
                            {SettingsRange::CrawlerWatchRefreshMin, SettingsRange::CrawlerWatchRefreshMax, 1},
                            page);
    m_upDown4->setMaximumWidth(110);
    m_txtUrlCount = numberBox("txtUrlCount", page);
    m_chkCleanUrl = checkBox("chkCleanUrl", page);
    m_cboPatternUrl = comboBox("cboPatternUrl", page);
    m_cboCompress = comboBox("cboCompress", page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(20), 0, 0);
    grid->addWidget(m_cboLanguage, 0, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(label(8), 1, 0);
    grid->addWidget(m_chkCrawlerOnStart, 1, 1, 1, 2);
    grid->addWidget(label(22), 2, 0);
    grid->addWidget(m_upDown4, 2, 1);
    grid->addWidget(label(23), 2, 2);
    grid->addWidget(label(24), 3, 0);
    grid->addWidget(m_txtUrlCount, 3, 1);
    grid->addWidget(label(25), 3, 2);
    grid->addWidget(label(26), 4, 0);
    grid->addWidget(m_chkCleanUrl, 4, 1, 1, 2);
    grid->addWidget(label(28), 5, 0);
    grid->addWidget(m_cboPatternUrl, 5, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(label(29), 6, 0);
    grid->addWidget(m_cboCompress, 6, 1, 1, 2, Qt::AlignLeft);
    // The empty row 7 takes the spare height, which presses the rows to the top.
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* OptionsDialog::buildCrawlersTab()
{
    auto* page = new QWidget;
    // Each step box carries the SettingsRange bounds that saveControls uses for its value; the
    // timeout box's third value is 5, where the others have 1.
    m_upDown1 = new StepBox(QStringLiteral("UpDown1"),
                            QStringLiteral("txtCrawlers"),
                            {SettingsRange::NumberCrawlersMin, SettingsRange::NumberCrawlersMax, 1},
                            page);
    m_upDown2 = new StepBox(QStringLiteral("UpDown2"),
                            QStringLiteral("txtTimeout"),
                            {SettingsRange::TimeoutSecMin, SettingsRange::TimeoutSecMax, 5},
                            page);
    m_upDown3 = new StepBox(QStringLiteral("UpDown3"),
                            QStringLiteral("txtWaitTime"),
                            {SettingsRange::AverageWaitMin, SettingsRange::AverageWaitMax, 1},
                            page);
    for (StepBox* box : {m_upDown1, m_upDown2, m_upDown3})
        box->setMaximumWidth(110);
    m_cboUserAgent = comboBox("cboUserAgent", page);
    // Editable so that a new agent can be typed in. NoInsert keeps typed text out of the list, and
    // saveControls hands that text to Settings::addUserAgent instead.
    m_cboUserAgent->setEditable(true);
    m_cboUserAgent->setInsertPolicy(QComboBox::NoInsert);
    m_cboUserAgent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width follows a minimum of 48 characters rather than the items, so a long agent string
    // does not widen the whole window.
    m_cboUserAgent->setMinimumContentsLength(48);
    m_txtMaxPageSizeKb = numberBox("txtMaxPageSizeKb", page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(0), 0, 0);
    grid->addWidget(m_upDown1, 0, 1);
    grid->addWidget(label(1), 0, 2);
    grid->addWidget(label(2), 1, 0);
    grid->addWidget(m_upDown2, 1, 1);
    grid->addWidget(label(3), 1, 2);
    grid->addWidget(label(4), 2, 0);
    grid->addWidget(m_upDown3, 2, 1);
    grid->addWidget(label(5), 2, 2);
    // Labels 6 and 7 span all three columns, above and below the agent box.
    grid->addWidget(label(6), 3, 0, 1, 3);
    grid->addWidget(m_cboUserAgent, 4, 0, 1, 3);
    grid->addWidget(label(7), 5, 0, 1, 3);
    grid->addWidget(label(19), 6, 0);
    grid->addWidget(m_txtMaxPageSizeKb, 6, 1);
    grid->addWidget(label(18), 6, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* OptionsDialog::buildSitemapTab()
{
    auto* page = new QWidget;
    m_txtSplitUrlCount = numberBox("txtSplitUrlCount", page);
    m_txtSplitKByte = numberBox("txtSplitKByte", page);
    m_chkUseStyleSheet = checkBox("chkUseStyleSheet", page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(14), 0, 0);
    grid->addWidget(m_txtSplitUrlCount, 0, 1);
    grid->addWidget(label(16), 0, 2);
    grid->addWidget(label(15), 1, 0);
    grid->addWidget(m_txtSplitKByte, 1, 1);
    grid->addWidget(label(17), 1, 2);
    grid->addWidget(label(21), 2, 0);
    // The check box spans columns 1 and 2, like the check boxes on the general tab.
    grid->addWidget(m_chkUseStyleSheet, 2, 1, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* OptionsDialog::buildConnectionTab()
{
    auto* page = new QWidget;
    m_chkProxy = checkBox("chkProxy", page);
    // The frame is parented to the page, and the proxy edits to the frame, so hiding the frame
    // hides all of them.
    m_fraProxy = new QGroupBox(page);
    m_fraProxy->setObjectName(QStringLiteral("fraProxy"));
    m_txtProxyServer = new QLineEdit(m_fraProxy);
    m_txtProxyServer->setObjectName(QStringLiteral("txtProxyServer"));
    m_txtProxyLoginUser = new QLineEdit(m_fraProxy);
    m_txtProxyLoginUser->setObjectName(QStringLiteral("txtProxyLoginUser"));
    m_txtProxyLoginPass = new QLineEdit(m_fraProxy);
    m_txtProxyLoginPass->setObjectName(QStringLiteral("txtProxyLoginPass"));
    m_txtProxyLoginPass->setEchoMode(QLineEdit::Password);
    m_txtProxyBypass = new QLineEdit(m_fraProxy);
    m_txtProxyBypass->setObjectName(QStringLiteral("txtProxyBypass"));

    auto* frame = new QGridLayout(m_fraProxy);
    frame->addWidget(label(10), 0, 0);
    frame->addWidget(m_txtProxyServer, 0, 1);
    frame->addWidget(label(11), 1, 0);
    frame->addWidget(m_txtProxyLoginUser, 1, 1);
    frame->addWidget(label(12), 2, 0);
    frame->addWidget(m_txtProxyLoginPass, 2, 1);
    frame->addWidget(label(13), 3, 0);
    frame->addWidget(m_txtProxyBypass, 3, 1);
    // Labels 10 and 13 were created just above, so the map lookups find them.
    for (int index : {10, 13})
        m_labels[index]->setWordWrap(true);

    auto* grid = new QGridLayout(page);
    grid->addWidget(label(9), 0, 0);
    grid->addWidget(m_chkProxy, 0, 1);
    grid->addWidget(m_fraProxy, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    // The frame follows the check box from here on. fillControls also sets the visibility
    // directly, because setChecked emits toggled only when the state changes.
    connect(m_chkProxy, &QCheckBox::toggled, m_fraProxy, &QWidget::setVisible);
    return page;
}

void OptionsDialog::fillControls()
{
    const Settings& settings = Settings::current();

    m_cboLanguage->clear();
    int language = -1;
    // The first two characters of each entry are compared with LanguageCode, and when several
    // entries match, the last one is selected. With no match the index stays -1, which
    // saveControls treats as keeping the language.
    for (const QString& entry : languageEntries(m_languageFolder)) {
        m_cboLanguage->addItem(entry);
        if (entry.left(2) == settings.LanguageCode)
            language = m_cboLanguage->count() - 1;
    }
    m_cboLanguage->setCurrentIndex(language);

    m_cboPatternUrl->clear();
    // Item position is the stored value: position 0 holds the first text number, and listPosition
    // reads it back while saveControls stores the index.
    for (int textNr : {367, 368, 369})
        m_cboPatternUrl->addItem(Translator::text(textNr));
    m_cboCompress->clear();
    // Same rule for the compaction modes; the order of these text numbers fixes which index each
    // mode is saved as.
    for (int textNr : {252, 251, 253})
        m_cboCompress->addItem(Translator::text(textNr));

    m_cboUserAgent->clear();
    // Slots 1 to 10 of UserAgentLast are listed and empty slots are skipped; slot 0 is not read
    // here.
    for (int entry = 1; entry <= 10; ++entry) {
        if (!settings.UserAgentLast[static_cast<size_t>(entry)].isEmpty())
            m_cboUserAgent->addItem(settings.UserAgentLast[static_cast<size_t>(entry)]);
    }

    m_upDown1->setBoxText(QString::number(settings.NumberCrawlers));
    m_upDown2->setBoxText(QString::number(settings.TimeoutSec));
    // A fractional wait is shown with its fraction, so that an unrelated OK keeps it.
    m_upDown3->setBoxText(StepBox::numberText(settings.AverageWait));
    // Set after the items, so the current agent shows in the edit field even when it is not among
    // them.
    m_cboUserAgent->setEditText(settings.UserAgent);

    m_chkCrawlerOnStart->setChecked(settings.CrawlerOnStart);
    m_chkUseStyleSheet->setChecked(settings.UseStyleSheet);
    m_chkProxy->setChecked(settings.ProxyOn);
    m_fraProxy->setVisible(settings.ProxyOn);

    m_txtProxyServer->setText(settings.ProxyServer);
    m_txtProxyLoginUser->setText(settings.ProxyUsername);
    m_txtProxyLoginPass->setText(settings.ProxyPassword);
    m_txtProxyBypass->setText(settings.ProxyBypass);

    m_txtSplitUrlCount->setText(QString::number(settings.SplitUrlCount));
    m_txtSplitKByte->setText(QString::number(settings.SplitKByte));
    m_txtMaxPageSizeKb->setText(QString::number(settings.MaxPageSizeKB));
    m_upDown4->setBoxText(QString::number(settings.CrawlerWatchRefresh));
    m_txtUrlCount->setText(QString::number(settings.UrlShowCount));

    m_chkCleanUrl->setChecked(settings.CrawlerCleanUrl);

    // A stored mode outside the three items leaves the list without a selection.
    m_cboPatternUrl->setCurrentIndex(listPosition(settings.PatternMatchMode, *m_cboPatternUrl));
    m_cboCompress->setCurrentIndex(listPosition(settings.CompressMode, *m_cboCompress));
}

void OptionsDialog::saveControls()
{
    using namespace SettingsRange;
    Settings& settings = Settings::current();

    // A list left without a selection keeps its setting.
    if (m_cboLanguage->currentIndex() >= 0) {
        // As in fillControls, the code is the first two characters of the entry; the Translator
        // then switches to it and reloads its cache right away.
        settings.LanguageCode = m_cboLanguage->currentText().left(2);
        Translator::current().setLanguageCode(settings.LanguageCode);
        Translator::current().loadCache();
    }

    // An emptied agent box keeps the agent in use.
    const QString agent = m_cboUserAgent->currentText();
    // Text made only of blanks counts as empty; otherwise the text goes to addUserAgent untrimmed.
    if (!agent.trimmed().isEmpty())
        Settings::addUserAgent(agent);

    // Example: "4.5" reads 4.5, lies inside the bounds and rounds to 4, while "5.5" rounds to 6.
    // Text that reads as no number becomes 0 before the clamp.
    settings.NumberCrawlers =
        rounded16(decimalValue(m_upDown1->text(), NumberCrawlersMin, NumberCrawlersMax));
    settings.TimeoutSec = rounded16(decimalValue(m_upDown2->text(), TimeoutSecMin, TimeoutSecMax));
    // Only AverageWait keeps its fraction, which matches the fractional display in fillControls.
    settings.AverageWait = decimalValue(m_upDown3->text(), AverageWaitMin, AverageWaitMax);

    settings.CrawlerOnStart = m_chkCrawlerOnStart->isChecked();
    settings.UseStyleSheet = m_chkUseStyleSheet->isChecked();
    settings.ProxyOn = m_chkProxy->isChecked();

    settings.ProxyServer = m_txtProxyServer->text();
    settings.ProxyUsername = m_txtProxyLoginUser->text();
    settings.ProxyPassword = m_txtProxyLoginPass->text();
    settings.ProxyBypass = m_txtProxyBypass->text();

    // The split limits and page size are whole numbers clamped to their SettingsRange bounds; any
    // fraction is rounded by wholeValue.
    settings.SplitKByte = wholeValue(m_txtSplitKByte->text(), SplitKByteMin, SplitKByteMax);
    settings.SplitUrlCount = wholeValue(m_txtSplitUrlCount->text(), SplitUrlCountMin, SplitUrlCountMax);
    settings.MaxPageSizeKB = wholeValue(m_txtMaxPageSizeKb->text(), MaxPageSizeKBMin, MaxPageSizeKBMax);
    // Clamped to the refresh bounds first, then narrowed to the 16-bit field.
    settings.CrawlerWatchRefresh =
        static_cast<qint16>(wholeValue(m_upDown4->text(), CrawlerWatchRefreshMin, CrawlerWatchRefreshMax));

    settings.CrawlerCleanUrl = m_chkCleanUrl->isChecked();

    settings.UrlShowCount = wholeValue(m_txtUrlCount->text(), UrlShowCountMin, UrlShowCountMax);

    // Index -1 means no selection, and the stored mode is left as it was.
    if (m_cboPatternUrl->currentIndex() >= 0)
        settings.PatternMatchMode = static_cast<qint16>(m_cboPatternUrl->currentIndex());
    if (m_cboCompress->currentIndex() >= 0)
        settings.CompressMode = static_cast<qint16>(m_cboCompress->currentIndex());

    // A failed save is only logged, at level 2: the settings in memory keep the new values, and
    // confirm still shows its notice.
    if (!Settings::save())
        Log::write(QStringLiteral("Options"), QStringLiteral("Settings could not be saved"), 2);
}

void OptionsDialog::confirm()
{
    // Read before saveControls can change it, so the change of the crawler count can be detected.
    const qint16 crawlersBefore = Settings::current().NumberCrawlers;
    saveControls();
    // Fetched after the language switch: the notice comes in the new language. The workers are made at
    // start-up, so a new number of them waits for the next start too.
    QString notice = Translator::text(355);
    if (Settings::current().NumberCrawlers != crawlersBefore)
        notice += QLatin1Char('\n') + Translator::text(kTextCrawlersAfterRestart);
    NoticeWindow::showNotice(Translator::text(354), notice, kNoticeSeconds);
    // When the dialog came from showOptions, WA_DeleteOnClose makes this close delete it as well.
    close();
}
