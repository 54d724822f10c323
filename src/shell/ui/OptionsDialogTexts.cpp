/*
 * Sets the options window's caption, tab titles, label texts, button captions and proxy frame
 * title from Translator::text, finding each control by its object name with findChild. The names
 * and text numbers match those that OptionsDialog gives its controls and that the kOptionsDialog
 * table in ShellWindowTexts uses.
 */
#include "shell/ui/OptionsDialogTexts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include "foundation/Translator.h"

namespace {

// Pairs a control's object name with the number passed to Translator::text.
struct NamedText
{
    const char* name;
    int textNr;
};

} // namespace

void retranslateOptionsDialog(QWidget& window)
{
    window.setWindowTitle(Translator::text(330));

    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("SSTab1"))) {
        const int kTabs[] = {372, 373, 374, 375};
        // Bounded by the tab count and by the four entries of kTabs, so a window with fewer tabs
        // gets only those titles and a fifth tab is left alone.
        for (int tab = 0; tab < tabs->count() && tab < 4; ++tab)
            tabs->setTabText(tab, Translator::text(kTabs[tab]));
    }

    const NamedText kLabels[] = {
        {"Label1(20)", 53},  {"Label1(0)", 331},  {"Label1(1)", 332},  {"Label1(2)", 333},
        {"Label1(3)", 334},  {"Label1(4)", 335},  {"Label1(5)", 336},  {"Label1(6)", 337},
        {"Label1(7)", 338},  {"Label1(8)", 339},  {"Label1(28)", 366}, {"Label1(29)", 250},
        {"Label1(14)", 341}, {"Label1(16)", 342}, {"Label1(15)", 343}, {"Label1(17)", 344},
        {"Label1(19)", 345}, {"Label1(18)", 346}, {"Label1(21)", 356}, {"Label1(9)", 347},
        {"Label1(22)", 357}, {"Label1(23)", 358}, {"Label1(24)", 359}, {"Label1(25)", 360},
        {"Label1(26)", 361}, {"Label1(10)", 350}, {"Label1(11)", 351}, {"Label1(12)", 352},
        {"Label1(13)", 353},
    };
    for (const NamedText& label : kLabels) {
        if (auto* control = window.findChild<QLabel*>(QLatin1String(label.name)))
            control->setText(Translator::text(label.textNr));
    }

    const NamedText kButtons[] = {{"chkCrawlerOnStart", 340},
                                  {"chkUseStyleSheet", 348},
                                  {"chkCleanUrl", 348},
                                  {"chkProxy", 348},
                                  {"cmdCancel", 76},
                                  {"cmdOK", 75}};
    // QAbstractButton covers the check boxes as well as the push buttons, so this one loop sets
    // every caption.
    for (const NamedText& button : kButtons) {
        if (auto* control = window.findChild<QAbstractButton*>(QLatin1String(button.name)))
            control->setText(Translator::text(button.textNr));
    }

    if (auto* frame = window.findChild<QGroupBox*>(QStringLiteral("fraProxy")))
        frame->setTitle(Translator::text(349));
}
