#include "ui/tabs/ProjectTab.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/Translator.h"
#include "ui/project/ProjectContext.h"

ProjectTab::ProjectTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_name(new QLineEdit(this))
    , m_mainUrl(new QLineEdit(this))
{
    m_name->setObjectName(QStringLiteral("Text1"));
    m_mainUrl->setObjectName(QStringLiteral("Text2"));
    auto* nameLabel = new QLabel(QStringLiteral("Project Name:"), this);
    nameLabel->setObjectName(QStringLiteral("Label1(2)"));
    auto* urlLabel = new QLabel(QStringLiteral("Main URL:"), this);
    urlLabel->setObjectName(QStringLiteral("Label1(3)"));
    auto* addUrl = new QPushButton(QStringLiteral("Add to list"), this);
    addUrl->setObjectName(QStringLiteral("cmdMainAddUrl"));
    // Kept for the URL-index check; nothing shows it.
    auto* urlCheck = new QPushButton(QStringLiteral("Google URL checkup"), this);
    urlCheck->setObjectName(QStringLiteral("cmdGoogleCheck"));
    urlCheck->setVisible(false);
    // Four texts in a line, then the steps, each on its own indented line.
    const auto t = [](int number) { return Translator::text(number); };
    auto* info = new QLabel(t(436) + QLatin1Char(' ') + t(437) + QLatin1Char(' ') + t(438) + QLatin1Char(' ')
                                + t(439) + QStringLiteral("\n\n") + t(440) + QStringLiteral("\n   ") + t(441)
                                + QStringLiteral("\n   ") + t(442) + QStringLiteral("\n   ") + t(443)
                                + QStringLiteral("\n   ") + t(444),
                            this);
    info->setObjectName(QStringLiteral("lblInfoMain"));
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(urlLabel, 1, 0);
    grid->addWidget(m_mainUrl, 1, 1);
    grid->addWidget(addUrl, 1, 2);
    grid->addWidget(urlCheck, 2, 2);
    grid->addWidget(info, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}
