/*
 * Fills the XP style's colour map, mostly with symbolic system colours.
 */
#include "controls/actionbars/WinXpActnColorMaps.h"

// A virtual call in a constructor runs this class's version, so the map is filled before its first
// use.
TWinXPColorMap::TWinXPColorMap()
{
    UpdateColors();
}

void TWinXPColorMap::UpdateColors()
{
    // The base goes first, so that the values below win over whatever it sets.
    TCustomActionBarColorMap::UpdateColors();
    Color = clBtnFace;
    MenuColor = clWindow;
    BtnFrameColor = clHighlight;
    BtnSelectedColor = clHighlightText;
    BtnSelectedFont = clHighlightText;
    DisabledColor = clGray;
    DisabledFontColor = clGrayText;
    DisabledFontShadow = clBtnHighlight;
    FontColor = clWindowText;
    FrameTopLeftInner = clWhite;
    FrameBottomRightInner = clWhite;
    FrameTopLeftOuter = clBtnShadow;
    FrameBottomRightOuter = clBtnShadow;
    HighlightColor = clHighlight;
    HotColor = clDefault;
    HotFontColor = clDefault;
    SelectedColor = clHighlight;
    SelectedFontColor = clHighlightText;
    ShadowColor = cl3DDkShadow;
    UnusedColor = clHighlight;
}
