#include "panelwright/UnitUIFont.h"

#include <QFontDatabase>
#include <QString>
#include <QWidget>

namespace Panelwright {

const QString &UIFontName()
{
    static const QString name = QFontDatabase::hasFamily(QStringLiteral("Segoe UI")) ? QStringLiteral("Segoe UI")
                                                                                     : QStringLiteral("Tahoma");
    return name;
}

void ApplyUIFont(QWidget &form)
{
    // Without the newer font the desktop's own stays: "Tahoma" is rarely
    // installed here and would only fall back to something else.
    if (UIFontName() == QLatin1String("Tahoma"))
        return;
    QFont font = form.font();
    font.setFamily(UIFontName());
    form.setFont(font);
}

} // namespace Panelwright
