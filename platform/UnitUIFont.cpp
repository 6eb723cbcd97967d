/*
 * Keeps two interface font names in function-local statics, read through the getters and replaced
 * together by SetUIFontNames. No lock guards them, and a reference already handed out shows a
 * later change.
 */
#include "platform/UnitUIFont.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace UnitUIFontImpl {

QString &FontName()
{
    static QString name = QStringLiteral("Tahoma");
    return name;
}

QString &AltFontName()
{
    static QString name = QStringLiteral("Tahoma");
    return name;
}

} // namespace UnitUIFontImpl

const QString &UIFontName()
{
    return UnitUIFontImpl::FontName();
}

const QString &UIAltFontName()
{
    return UnitUIFontImpl::AltFontName();
}

void SetUIFontNames(const QString &fontName, const QString &altFontName)
{
    UnitUIFontImpl::FontName() = fontName;
    UnitUIFontImpl::AltFontName() = altFontName;
}

void InitUIFontNames()
{
    // QFontDatabase needs a QGuiApplication; under a plain QCoreApplication, or none, the cast
    // gives null and the names stay.
    if (!IsWindows5OrLater() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QStringList families = QFontDatabase::families();
    const auto has = [&families](const char *name) {
        return families.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    // Each name falls back alone: without Calibri, only the alternative name keeps its present
    // value.
    const QString font = has("Segoe UI") ? QStringLiteral("Segoe UI") : UIFontName();
    const QString alt = has("Calibri") ? QStringLiteral("Calibri") : UIAltFontName();
    SetUIFontNames(font, alt);
}

bool IsWindows5OrLater()
{
    return true;
}
