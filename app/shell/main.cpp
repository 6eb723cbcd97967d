#include "app/shell/UnitStartup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setOrganizationName(QStringLiteral("Vostrel"));
    QApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    int result = 0;
    {
        TTessalyProgram program;
        if (program.Start(QApplication::arguments().mid(1)))
            result = app.exec();
        program.Finish();
    }
    FinalizeProgramServices();
    return result;
}
