#pragma once
// Drawing helpers shared by the page and its items: Windows colour values,
// brush and pen styles of the property kinds, and rectangles with the
// target's pixel rules (right and bottom edges excluded).
#include "reports/pages/UnitPage.h"

#include <QColor>
#include <QPainter>

// 0x00BBGGRR.
QColor ColorFromRef(int colorRef);
int ColorToRef(const QColor &color);
// pkBrushStyle values: 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward
// diagonal, 5 backward diagonal, 6 cross, 7 diagonal cross.
Qt::BrushStyle BrushStyleOf(int style);
// pkPenStyle values: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot,
// 5 clear, 6 inside frame (drawn solid).
Qt::PenStyle PenStyleOf(int style);

// Fills the pixels Left..Right-1, Top..Bottom-1.
void FillPixelRect(QPainter &painter, const TPixelRect &r, const QBrush &brush);
// The outline of those pixels with the painter's pen (1 pixel), then the
// inside with its brush: a rectangle as the Windows canvas draws it.
void DrawPixelRectangle(QPainter &painter, const TPixelRect &r);
