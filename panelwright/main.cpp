#include "panelwright/UnitFormMain.h"
#include "panelwright/UnitLanguage.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Panelwright"));
    const QStringList arguments = QApplication::arguments().mid(1);
    Panelwright::InitializeLanguage(arguments, Panelwright::LanguageFolder());
    // Run once by an installer to set the language up; no window.
    if (Panelwright::HasSwitch(arguments, QStringLiteral("LANGINIT")))
        return 0;
    Panelwright::TFormMain window(Panelwright::ImageSizeFromArguments(arguments));
    window.show();
    return app.exec();
}
