/*
 * Runs the desktop program: heap policy and log handler first, then Qt, then the program object
 * around the event loop, and the exit code last.
 */
#include "app/shell/UnitScreenProbe.h"
#include "app/shell/UnitStartup.h"
#include "platform/UnitHeapPolicy.h"
#include "platform/UnitLogFile.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    KeepHeapForReuse();
    // First, so that what Qt reports while starting is kept too.
    InstallLogHandler(std::make_shared<TLogFile>(DefaultLogFilePath()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setOrganizationName(QStringLiteral("Vostrel"));
    QApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    int result = 0;
    {
        // Leaving this block destroys the program first and the probe second, both before
        // FinalizeProgramServices and while the QApplication still exists.
        const std::unique_ptr<TScreenProbe> probe = TScreenProbe::FromEnvironment();
        TTessalyProgram program;
        // When Start returns false the event loop is skipped, Finish still runs and the exit code
        // stays 0.
        if (program.Start(QApplication::arguments().mid(1)))
            result = app.exec();
        program.Finish();
    }
    FinalizeProgramServices();
    return result;
}
