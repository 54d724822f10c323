#include <QApplication>
#include <QMainWindow>

#include "foundation/AppInfo.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarrimondel"));
    AppInfo::initVersion();
    AppInfo::setAutomated(AppInfo::commandLineIsAutomated(QApplication::arguments()));

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Quarrimondel ") + AppInfo::version());
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
