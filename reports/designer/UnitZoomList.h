#pragma once
// The zoom list of the page design window and the report preview: "Page
// Width", "Full Page", then percentages from 500% down to 10%.
#include "platform/UnitResString.h"

#include <QStringList>

class TPageDesigner;

inline constexpr TResStringRec SZoomPageWidth{14100, "SZoomPageWidth", "Page Width"};
inline constexpr TResStringRec SZoomFullPage{14101, "SZoomFullPage", "Full Page"};
inline constexpr TResStringRec SZoomLabel{14102, "SZoomLabel", "Zoom:"};
inline constexpr TResStringRec SZoomMenu{14103, "SZoomMenu", "Zoom"};

inline constexpr int ZoomListCount = 10;

// The ten entry texts, by index.
QStringList ZoomListTexts();
// Index 0 page width, 1 full page, 2..9 a percentage; any other index
// changes nothing.
void ApplyZoomIndex(TPageDesigner &designer, int index);
