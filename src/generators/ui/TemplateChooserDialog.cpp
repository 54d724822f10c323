/*
 * Builds a modal table of export templates with one row per entry of the list it was given,
 * showing the file name and the description each file gives in the current language. The model is
 * filled in list order and is never sorted or edited, so a row number is also an index into
 * m_templates. Moving the current row re-reads that file and shows its details below the table. OK
 * or a double click stores the current row's path before closing, and the static entry point runs
 * the dialog and returns that path.
 */
#include "generators/ui/TemplateChooserDialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/WindowTexts.h"

namespace {

// Reads the whole file as UTF-8; a file that cannot be opened gives empty text, and its row is
// still listed.
QString readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

TemplateChooserDialog::TemplateChooserDialog(const QList<TemplateFile>& templates, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_templates(templates)
    , m_label1(new QLabel(this))
    , m_grid(new QTableView(this))
    , m_model(new QStandardItemModel(0, 2, this))
    , m_info(new QLabel(this))
    , m_ok(new QPushButton(this))
    , m_cancel(new QPushButton(this))
{
    setObjectName(QLatin1String(kObjectName));
    setModal(true);
    setWindowTitle(QStringLiteral("Export formats"));

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label1->setText(QStringLiteral(
        "I found the following export templates, please choose the one which you wish to use:"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setText(QStringLiteral("&OK - export with this template"));
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setText(QStringLiteral("Cancel"));
    // The window's texts come before the list it fills.
    FormTranslation::translate(*this);

    // The language is read once here for every row's description; showInfo reads it again each
    // time it runs.
    const QString language = Translator::current().languageCode();
    m_model->setHorizontalHeaderLabels({WindowTexts::text(277, QStringLiteral("File")),
                                        WindowTexts::text(278, QStringLiteral("Description"))});
    // Rows follow the order of m_templates, so model row N is m_templates[N]; showInfo and accept
    // rely on this to turn the current index back into a path.
    for (const TemplateFile& entry : m_templates) {
        auto* name = new QStandardItem(entry.name);
        auto* description =
            new QStandardItem(TemplateExport::description(readTemplate(entry.path), language));
        name->setEditable(false);
        description->setEditable(false);
        m_model->appendRow({name, description});
    }
    m_grid->setObjectName(QStringLiteral("tdgTemplates"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 160);
    m_grid->setMinimumSize(520, 200);

    m_info->setObjectName(QStringLiteral("lblTempInfo"));
    // Plain text, so any markup in a template's description, author or version is shown as typed.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_info->setMinimumHeight(72);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_grid);
    layout->addWidget(m_info);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // SetFixedSize pins the window to the layout's size hint, to match the fixed-size window flag
    // passed to QDialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &TemplateChooserDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the same accept override as OK, which reads the current index
    // that the click has moved to that row.
    connect(m_grid, &QTableView::doubleClicked, this, &TemplateChooserDialog::accept);
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TemplateChooserDialog::showInfo);
    // The explicit showInfo call also covers an empty list, where nothing becomes current and no
    // signal fires.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    showInfo();
}

void TemplateChooserDialog::showInfo()
{
    const int row = m_grid->currentIndex().row();
    // An invalid index gives row -1; the upper bound keeps a row outside the list from being read.
    if (row < 0 || row >= m_templates.size()) {
        m_info->clear();
        return;
    }
    // Read again: the file may have changed since the list was filled.
    const TemplateFile& entry = m_templates[row];
    const QString text = readTemplate(entry.path);
    const QString blank = QStringLiteral(" ");
    const QStringList lines{WindowTexts::text(273, QStringLiteral("File name:")) + blank + entry.name,
                            WindowTexts::text(274, QStringLiteral("Description:")) + blank
                                + TemplateExport::description(text, Translator::current().languageCode()),
                            WindowTexts::text(275, QStringLiteral("Author:")) + blank
                                + Strings::templateBlock(text, QStringLiteral("author")),
                            WindowTexts::text(276, QStringLiteral("Version:")) + blank
                                + Strings::templateBlock(text, QStringLiteral("version"))};
    m_info->setText(lines.join(QLatin1Char('\n')));
}

void TemplateChooserDialog::accept()
{
    // OK with no current row closes as accepted but leaves m_choice empty; Cancel, Esc and the
    // close box go through reject and never touch it.
    const int row = m_grid->currentIndex().row();
    if (row >= 0 && row < m_templates.size())
        m_choice = m_templates[row].path;
    QDialog::accept();
}

QString TemplateChooserDialog::chooseTemplate(QWidget* parent)
{
    // Each call lists the templates afresh; exec's result is ignored because an empty choice
    // already means nothing was picked.
    TemplateChooserDialog dialog(TemplateExport::listTemplates(), parent);
    dialog.exec();
    return dialog.choice();
}
