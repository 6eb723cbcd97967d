#pragma once
// The colour map of the "Windows XP Style" action bars: system colours only,
// so menus and tool bars follow the desktop's colour scheme.
#include "controls/actionbars/UnitActionBars.h"

class TWinXPColorMap : public TCustomActionBarColorMap
{
public:
    TWinXPColorMap();
    void UpdateColors() override;

    TColor BtnSelectedFont = clHighlightText;
};
