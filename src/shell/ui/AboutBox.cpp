/*
 * Builds the about dialog and starts a system information program from it. The constructor creates
 * every widget as a child of the box, sets their default texts and object names, and runs the form
 * translation. It then sets the version, disclaimer and rights lines from the program date and the
 * translator, lays everything out at a fixed size and connects the two buttons. `showAbout` makes
 * a box that deletes itself on close and dates it from the program file. `startSysInfo` looks up
 * the first installed program from a list and starts it through a replaceable starter, falling
 * back to a message.
 */
#include "shell/ui/AboutBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"

namespace {

/// System information programs of the common desktops, in the order they are tried.
const QStringList kSysInfoPrograms = {QStringLiteral("hardinfo2"),
                                      QStringLiteral("hardinfo"),
                                      QStringLiteral("kinfocenter"),
                                      QStringLiteral("gnome-system-monitor"),
                                      QStringLiteral("xfce4-taskmanager")};

// The logo is drawn in code: a 64 by 64 transparent picture holding a rounded square inset 2
// pixels on each side, with a bold 40-pixel "Q" centred in the same rectangle.
QPixmap logo()
{
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2b, 0x5d, 0x8c));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(QRectF(2, 2, 60, 60), Qt::AlignCenter, QStringLiteral("Q"));
    return picture;
}

// A sunken horizontal rule with the given object name, owned by the parent.
QFrame* line(const char* name, QWidget* parent)
{
    auto* made = new QFrame(parent);
    made->setObjectName(QLatin1String(name));
    made->setFrameShape(QFrame::HLine);
    made->setFrameShadow(QFrame::Sunken);
    return made;
}

} // namespace

AboutBox::AboutBox(const QDate& programDate, QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_image1(new QLabel(this))
    , m_lblTitle(new QLabel(this))
    , m_lblVersion(new QLabel(this))
    , m_lblCopy(new QLabel(this))
    , m_lblDisclaimer(new QLabel(this))
    , m_cmdOK(new QPushButton(this))
    , m_cmdSysInfo(new QPushButton(this))
    , m_starter([](const QString& program) { return QProcess::startDetached(program, {}); })
{
    setObjectName(QLatin1String(kObjectName));
    setModal(false);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setPixmap(logo());
    m_image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblTitle->setText(QStringLiteral("Quarrimondel"));
    QFont title = m_lblTitle->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.6);
    m_lblTitle->setFont(title);
    // Plain text, so characters in translated or version text that look like markup are shown as
    // written.
    for (QLabel* label : {m_lblTitle, m_lblVersion, m_lblCopy, m_lblDisclaimer})
        label->setTextFormat(Qt::PlainText);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblCopy->setObjectName(QStringLiteral("lblCopy"));
    m_lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    m_lblDisclaimer->setWordWrap(true);
    // The fixed width with word wrap makes a long disclaimer grow in lines rather than widen the
    // box.
    m_lblDisclaimer->setFixedWidth(420);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    for (QPushButton* button : {m_cmdOK, m_cmdSysInfo})
        button->setMinimumWidth(120);
    m_cmdOK->setDefault(true);

    setWindowTitle(QStringLiteral("Info"));
    m_cmdOK->setText(QStringLiteral("&OK"));
    m_cmdSysInfo->setText(QStringLiteral("&System-Info..."));
    // The texts set above are defaults for the translation. The version, disclaimer and rights
    // lines are set after it, so they replace anything it put there.
    FormTranslation::translate(*this);
    const QString blank = QStringLiteral(" ");
    m_lblVersion->setText(Translator::text(1) + blank + AppInfo::version() + QStringLiteral(" / ")
                          + dateText(programDate) + blank);
    m_lblDisclaimer->setText(Translator::text(101) + blank + Translator::text(102) + blank
                             + Translator::text(103) + blank);
    m_lblCopy->setText(
        QStringLiteral("Copyright \u00A9 %1 Kestavonwerk. All rights reserved.").arg(programDate.year()));

    auto* heading = new QVBoxLayout;
    heading->addWidget(m_lblTitle);
    heading->addWidget(m_lblVersion);
    heading->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_image1);
    top->addSpacing(8);
    top->addLayout(heading, 1);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(line("Line1(0)", this));
    lines->addWidget(line("Line1(1)", this));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdSysInfo);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lblDisclaimer, 1, Qt::AlignTop);
    bottom->addSpacing(8);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_lblCopy);
    layout->addLayout(lines);
    layout->addLayout(bottom);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // After `showAbout`, closing also deletes the box, because it set WA_DeleteOnClose.
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &AboutBox::startSysInfo);
}

AboutBox* AboutBox::showAbout(QWidget* owner)
{
    auto* box = new AboutBox(programFileDate(), owner);
    // The returned pointer is only good until the user closes the box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

QDate AboutBox::programFileDate()
{
    const QDateTime changed = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    // A fixed fallback date stands in when the file time cannot be read.
    return changed.isValid() ? changed.date() : QDate(1899, 12, 30);
}

QString AboutBox::dateText(const QDate& date)
{
    // The separator is the first character of the locale's short date form that belongs to no field.
    QChar separator = QLatin1Char('/');
    // For a short form such as "dd.MM.yy", the first character that is neither letter nor space is
    // '.', so the result reads "dd.MM.yyyy". A form made only of letters and spaces keeps "/". The
    // field order and the four-digit year never follow the locale.
    for (const QChar c : QLocale().dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && !c.isSpace()) {
            separator = c;
            break;
        }
    }
    return date.toString(QStringLiteral("dd/MM/yyyy")).replace(QLatin1Char('/'), separator);
}

void AboutBox::setProgramStarter(ProgramStarter starter)
{
    m_starter = std::move(starter);
}

void AboutBox::startSysInfo()
{
    const QString program = AppPaths::findProgram(kSysInfoPrograms);
    // A found program that starts ends here quietly. An empty starter counts as a failure.
    if (!program.isEmpty() && m_starter && m_starter(program))
        return;
    // Only a found program that failed to start is logged. No program at all, or a failed one,
    // both end in message 87.
    if (!program.isEmpty())
        Log::write(QStringLiteral("About"), QStringLiteral("Could not start ") + program, 2);
    Prompt::message(Translator::text(87), {}, Prompt::Icon::None);
}
