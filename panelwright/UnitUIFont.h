#pragma once
// The user-interface font: "Segoe UI" when installed, else the form keeps
// its own (the main program's choice, copied: Panelwright links nothing of it).
class QWidget;
class QString;

namespace Panelwright {

const QString &UIFontName();
void ApplyUIFont(QWidget &form);

} // namespace Panelwright
