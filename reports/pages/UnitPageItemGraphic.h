#pragma once
// A picture fitted into the item's rectangle: the item's own picture or the
// picture of the batch the item shows.
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageItem.h"

inline constexpr TResStringRec SGraphicPrefix{30416, "SGraphicPrefix", "Graphic"};
inline constexpr TResStringRec SAspectTrue{30417, "SAspectTrue", "True"};
inline constexpr TResStringRec SAspectFalse{30418, "SAspectFalse", "False"};
inline constexpr TResStringRec SGraphicCustom{30419, "SGraphicCustom", "Custom"};
inline constexpr TResStringRec SGraphicBatch{30421, "SGraphicBatch", "Batch"};

class TVostGraphic;

class TPageItemGraphic : public TPageItem
{
public:
    explicit TPageItemGraphic(TPage &page);
    QString ClassName() const override { return QStringLiteral("TPageItemGraphic"); }
    void Draw() override;
    // The picture drawing would show, or null.
    const TVostGraphic *Picture() const;
};

// Fits a w x h picture into bounds keeping its aspect ratio, placed at
// alignment 0..8 (PlaceRectInAnchor).
TPixelRect FitKeepingAspect(const TPixelRect &bounds, int w, int h, int alignment);
