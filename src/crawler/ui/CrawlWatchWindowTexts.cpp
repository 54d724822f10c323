#include "crawler/ui/CrawlWatchWindowTexts.h"

#include <initializer_list>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <QWidget>

#include "foundation/Translator.h"

namespace {

struct NamedText
{
    const char* name;
    int textNr;
};

void setGridColumns(QWidget& window, const char* gridName, std::initializer_list<int> textNrs)
{
    auto* grid = window.findChild<QTableWidget*>(QLatin1String(gridName));
    if (!grid)
        return;
    int column = 0;
    for (int textNr : textNrs) {
        if (column < grid->columnCount())
            grid->setHorizontalHeaderItem(column, new QTableWidgetItem(Translator::text(textNr)));
        ++column;
    }
}

} // namespace

void retranslateCrawlWatchWindow(QWidget& window)
{
    window.setWindowTitle(Translator::text(202));

    const NamedText kLabels[] = {
        {"Label1(0)", 203}, {"Label1(1)", 218}, {"Label1(2)", 217}, {"Label1(3)", 242}};
    for (const NamedText& label : kLabels) {
        if (auto* control = window.findChild<QLabel*>(QLatin1String(label.name)))
            control->setText(Translator::text(label.textNr));
    }

    const NamedText kButtons[] = {{"cmdPause", 204},
                                  {"cmdRestart", 205},
                                  {"cmdClearQueue", 207},
                                  {"cmdHide", 208},
                                  {"cmdAbortReport", 241}};
    for (const NamedText& button : kButtons) {
        if (auto* control = window.findChild<QAbstractButton*>(QLatin1String(button.name)))
            control->setText(Translator::text(button.textNr));
    }

    const NamedText kMenu[] = {{"mnuCtxAbort(1)", 243}, {"mnuCtxAbort(2)", 244}};
    for (const NamedText& entry : kMenu) {
        if (auto* action = window.findChild<QAction*>(QLatin1String(entry.name)))
            action->setText(Translator::text(entry.textNr));
    }

    setGridColumns(window, "tdgCrawlers", {209, 210});
    setGridColumns(window, "tgbQueue", {211, 212, 213});
    setGridColumns(window, "tgbAbort", {214, 215, 216});
}
