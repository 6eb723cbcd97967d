#pragma once
// Classic (unthemed) drawing of edges, push-button faces and focus frames,
// in the system colours, for controls whose themed path is off.
#include "controls/themes/UnitGraphicsColors.h"

#include <QRect>

class QPainter;

enum TEdgeFlag : unsigned {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
};

// Draws a two-line 3-D edge inside `r`; `fillMiddle` fills the inside with
// clBtnFace. Returns the rectangle inside the edge.
QRect DrawEdge(QPainter &p, const QRect &r, unsigned edge, bool fillMiddle = false);
// A push-button face with its frame, pushed in when `pushed`.
QRect DrawButtonFace(QPainter &p, const QRect &r, bool pushed);
// One-pixel frame in `color`.
void FrameRect(QPainter &p, const QRect &r, const QColor &color);
// The dotted focus frame.
void DrawFocusRect(QPainter &p, const QRect &r);
// Fills with the checkerboard of `a` and `b` (stuck-down button faces).
void FillDither(QPainter &p, const QRect &r, const QColor &a, const QColor &b);
