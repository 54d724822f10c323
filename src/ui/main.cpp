#include <QApplication>
#include <QMainWindow>

#include "foundation/AppGlobals.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarrimondel"));
    Version_Init();
    g_blnAutomated = CommandLine_IsAutomated(QApplication::arguments());

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Quarrimondel ") + g_strVersion);
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
