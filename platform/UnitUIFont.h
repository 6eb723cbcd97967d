#pragma once
// The user-interface font names that forms apply to their controls.
#include <QString>

// Both "Tahoma" until InitUIFontNames runs (once at start-up, after the
// application object exists and before other threads start); then
// UIFontName is "Segoe UI" and UIAltFontName "Calibri", each when the font
// list holds it. Forms keep their own font while UIFontName is "Tahoma".
const QString &UIFontName();
const QString &UIAltFontName();
void InitUIFontNames();
void SetUIFontNames(const QString &fontName, const QString &altFontName);

// The program always takes the paths of Windows 5 and later.
bool IsWindows5OrLater();
