#include "reports/UnitReportPrinter.h"
#include "reports/pages/UnitReport.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setOrganizationName(QStringLiteral("Vostrel"));
    RegisterReportFileModel(); // folder entries open ".tsr" files through the report model
    RegisterPrinterInfo();     // paper sizes of pages follow the current printer
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tessaly"));
    auto *label = new QLabel(QStringLiteral("Tessaly"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
