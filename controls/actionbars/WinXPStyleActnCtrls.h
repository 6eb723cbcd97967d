#pragma once
// The "Windows XP Style" action-bar style: its colour map, the item control
// chosen for each kind of bar and item, and its registration as the default
// style.
#include "controls/actionbars/UnitActionBars.h"

inline constexpr const char *WinXPStyleName = "Windows XP Style";

class TWinXPStyleActionBars : public TActionBarStyleEx
{
public:
    QString GetStyleName() const override;
    std::unique_ptr<TCustomActionBarColorMap> CreateColorMap() const override;
    TItemControlClass GetControlClass(TActionBarKind bar, const TActionClientItem &item) const override;
    TCustomActionControl *CreateControl(TCustomActionBar *bar, TActionClientItem *item) const override;
};

// Registers the style once and makes it the default; later calls do nothing.
void InitWinXPStyle();
// The registered style object.
TWinXPStyleActionBars *WinXPStyle();
