/*
 * Builds the Project tab: the name and main-URL boxes, the "Add to list" button, a hidden
 * URL-check button and an explanation label. The tab connects none of these itself. It hands the
 * widgets out through its getters and addFieldControls, so that other code can fill the boxes and
 * run the buttons. showTexts builds the explanation from numbered translation texts and can be
 * called again to refresh it.
 */
#include "ui/tabs/ProjectTab.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/Translator.h"
#include "ui/project/ProjectContext.h"
#include "ui/tabs/ProjectFieldControls.h"

ProjectTab::ProjectTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_name(new QLineEdit(this))
    , m_mainUrl(new QLineEdit(this))
    , m_addToList(new QPushButton(QStringLiteral("Add to list"), this))
    , m_urlCheck(new QPushButton(QStringLiteral("Google URL checkup"), this))
    , m_info(new QLabel(this))
{
    m_name->setObjectName(QStringLiteral("Text1"));
    m_mainUrl->setObjectName(QStringLiteral("Text2"));
    auto* nameLabel = new QLabel(QStringLiteral("Project Name:"), this);
    nameLabel->setObjectName(QStringLiteral("Label1(2)"));
    auto* urlLabel = new QLabel(QStringLiteral("Main URL:"), this);
    urlLabel->setObjectName(QStringLiteral("Label1(3)"));
    m_addToList->setObjectName(QStringLiteral("cmdMainAddUrl"));
    // Kept for the URL-index check; nothing shows it.
    m_urlCheck->setObjectName(QStringLiteral("cmdGoogleCheck"));
    // Hidden at creation; it stays in the grid and remains reachable through urlCheckButton.
    m_urlCheck->setVisible(false);
    m_info->setObjectName(QStringLiteral("lblInfoMain"));
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The label gets its text before the layout is built, so its first size comes from the full
    // text.
    showTexts();

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    // The name box spans columns 1 and 2; the URL box uses only column 1 because "Add to list"
    // takes column 2.
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(urlLabel, 1, 0);
    grid->addWidget(m_mainUrl, 1, 1);
    grid->addWidget(m_addToList, 1, 2);
    grid->addWidget(m_urlCheck, 2, 2);
    grid->addWidget(m_info, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}

// Only name and mainUrl are set; every other field of controls is left as it was.
void ProjectTab::addFieldControls(ProjectFieldControls& controls) const
{
    controls.name = m_name;
    controls.mainUrl = m_mainUrl;
}

void ProjectTab::showTexts()
{
    // Four texts in a line, then the steps, each on its own indented line.
    const auto t = [](int number) { return Translator::text(number); };
    const QString blank = QStringLiteral(" ");
    const QString indent = QStringLiteral("\n   ");
    // Texts 436 to 439 are joined by spaces, followed by a blank line and text 440. Texts 441 to
    // 444 each follow a newline and three spaces.
    m_info->setText(t(436) + blank + t(437) + blank + t(438) + blank + t(439) + blank + QStringLiteral("\n\n")
                    + t(440) + blank + indent + t(441) + indent + t(442) + indent + t(443) + indent + t(444)
                    + QStringLiteral("\n"));
}
