#include "ui/wizard/NewSiteWizardTexts.h"

#include <QCheckBox>
#include <QWidget>
#include <QWizard>

#include "foundation/Translator.h"
#include "ui/wizard/NewSiteWizard.h"
#include "ui/wizard/NewSiteWizardRules.h"

namespace NewSiteWizardTexts {

namespace {

using namespace FormTranslation;

constexpr Assignment kWizard[] = {
    windowTitle(390),
    wizardButton("", QWizard::BackButton, 391),
    wizardButton("", QWizard::NextButton, 392),
    wizardButton("", QWizard::FinishButton, 393),
    wizardButton("", QWizard::CancelButton, 394),
    // Address and name.
    text("lblSetting(1)", 395),
    text("lblSetting(0)", 396),
    text("chkSkipCheck", 492),
    // Options.
    text("chkCaseSensitive", 398),
    text("chkFilterSession", 399),
    text("lblSetting(4)", 400),
    text("lblSetting(13)", 493),
    // FTP, with the numbers of the main window's FTP tab.
    text("chkFtpOn", 401),
    text("fraFTP", 402),
    text("chkFtpXml", 403),
    text("chkFtpGz", 404),
    text("Label1(7)", 405),
    text("Label2(0)", 815),
    text("Label2(5)", 816),
    text("Label2(3)", 406),
    text("Label3(7)", 407),
    text("Label1(6)", 408),
    text("cmdTestFTP", 409),
    text("Frame1", 410),
    text("optFtpNoProxy", 411),
    text("optFtpUserProxy", 412),
    text("optFtpLoginProxy", 413),
    text("optFtpOpenProxy", 414),
    text("optFtpSiteProxy", 415),
    text("Label4", 416),
    text("Label5", 417),
    text("Label6", 418),
    text("Label7(2)", 419),
    text("cmdFtpValid", 659),
    text("cmdFtpValidY", 664),
    // First steps.
    text("optRobotsTxt", 420),
    text("optCustom404", 421),
    text("optGoogleImport", 422),
    text("optScanNow", 423),
    text("optWait", 424),
    // Custom not-found page.
    text("lblIntro(5)", 425),
    text("lbl404a", 426),
    text("cmd404OK", 75),
};

/// The names of the extension groups' texts, one per group in group order, each followed by ": " and the
/// group's extensions.
constexpr int kCheckGroupTexts[NewSiteWizardRules::kCheckGroups] = {494, 495, 496, 497};

/// The group captions, as a table for the list of numbers the language file holds.
constexpr Assignment kCheckGroupCaptions[] = {
    text("chkCheckExt(0)", kCheckGroupTexts[0]),
    text("chkCheckExt(1)", kCheckGroupTexts[1]),
    text("chkCheckExt(2)", kCheckGroupTexts[2]),
    text("chkCheckExt(3)", kCheckGroupTexts[3]),
};

void translateWizard(QWidget& window)
{
    apply(window, kWizard);
    // Texts first, so that a missing box is noted; then the caption with its list.
    apply(window, kCheckGroupCaptions);
    for (int group = 0; group < NewSiteWizardRules::kCheckGroups; ++group) {
        auto* box = window.findChild<QCheckBox*>(QLatin1String(kCheckGroupCaptions[group].object));
        if (box != nullptr)
            box->setText(Translator::text(kCheckGroupTexts[group]) + QStringLiteral(": ")
                         + NewSiteWizardRules::checkGroupExtensions(group));
    }
}

} // namespace

QList<WindowProcedure> procedures()
{
    noteTable(kWizard);
    noteTable(kCheckGroupCaptions);
    return {{QLatin1String(NewSiteWizard::kObjectName), translateWizard}};
}

} // namespace NewSiteWizardTexts
