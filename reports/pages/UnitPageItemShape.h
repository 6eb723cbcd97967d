/*
 * Declares a page item that keeps its look in the inherited property list instead of in members of
 * its own, so Draw follows the current values.
 */
#pragma once
// A rectangle or a straight line filling the item's rectangle.
#include "reports/pages/UnitPageItem.h"

inline constexpr TResStringRec SShapePrefix{30410, "SShapePrefix", "Shape"};
// These five are loaded in this order as the options of the Shape property.
inline constexpr TResStringRec SShapeRectangle{30411, "SShapeRectangle", "Rectangle"};
inline constexpr TResStringRec SShapeHorizontal{30412, "SShapeHorizontal", "Horizontal Line"};
inline constexpr TResStringRec SShapeVertical{30413, "SShapeVertical", "Vertical Line"};
inline constexpr TResStringRec SShapeDiagonal45{30414, "SShapeDiagonal45", "Diagonal 45 Degree Line"};
inline constexpr TResStringRec SShapeDiagonal135{30415, "SShapeDiagonal135", "Diagonal 135 Degree Line"};

class TPageItemShape : public TPageItem
{
public:
    explicit TPageItemShape(TPage &page);
    QString ClassName() const override { return QStringLiteral("TPageItemShape"); }
    void Draw() override;
};
