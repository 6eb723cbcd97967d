/*
 * Builds classic 3-D frames out of one-pixel rings in system colours. DrawEdge lays an outer and
 * an inner ring chosen by flag bits; DrawButtonFace uses it for the raised button but draws its
 * own rings for the pushed one. Line and Ring leave their pen set, so their callers here save and
 * restore the painter.
 */
#include "controls/themes/UnitClassicDraw.h"

#include <QImage>
#include <QPainter>

namespace UnitClassicDraw {

void Line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &c)
{
    p.setPen(c);
    p.drawLine(x1, y1, x2, y2);
}

// One ring of the edge: top-left in `tl`, bottom-right in `br`.
void Ring(QPainter &p, const QRect &r, const QColor &tl, const QColor &br)
{
    Line(p, r.left(), r.bottom(), r.left(), r.top(), tl);
    Line(p, r.left(), r.top(), r.right(), r.top(), tl);
    // Drawn after the top-left pair, so the top-right and bottom-left corner pixels end up in
    // `br`.
    Line(p, r.right(), r.top(), r.right(), r.bottom(), br);
    Line(p, r.left(), r.bottom(), r.right(), r.bottom(), br);
}

} // namespace UnitClassicDraw

QRect DrawEdge(QPainter &p, const QRect &r, unsigned edge, bool fillMiddle)
{
    using namespace UnitClassicDraw;
    p.save();
    p.setBrush(Qt::NoBrush);
    QRect inner = r;
    const QColor hi = ColorToRGB(clBtnHighlight), lt = ColorToRGB(cl3DLight), sh = ColorToRGB(clBtnShadow),
                 dk = ColorToRGB(cl3DDkShadow);
    // The raised bit wins if both bits of a pair are set. The rectangle shrinks by one pixel per
    // side for each ring, so 20 x 20 with EDGE_RAISED returns 16 x 16.
    if (edge & BDR_RAISEDOUTER)
        Ring(p, inner, lt, dk);
    else if (edge & BDR_SUNKENOUTER)
        Ring(p, inner, sh, hi);
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER))
        inner.adjust(1, 1, -1, -1);
    if (edge & BDR_RAISEDINNER)
        Ring(p, inner, hi, sh);
    else if (edge & BDR_SUNKENINNER)
        Ring(p, inner, dk, lt);
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER))
        inner.adjust(1, 1, -1, -1);
    if (fillMiddle)
        p.fillRect(inner, ColorToRGB(clBtnFace));
    p.restore();
    return inner;
}

QRect DrawButtonFace(QPainter &p, const QRect &r, bool pushed)
{
    // DrawEdge cannot draw this look: compared with EDGE_SUNKEN the two top-left shades swap
    // places, the darkest going outside.
    if (pushed) {
        p.save();
        UnitClassicDraw::Ring(p, r, ColorToRGB(cl3DDkShadow), ColorToRGB(clBtnHighlight));
        const QRect in = r.adjusted(1, 1, -1, -1);
        UnitClassicDraw::Ring(p, in, ColorToRGB(clBtnShadow), ColorToRGB(cl3DLight));
        p.fillRect(in.adjusted(1, 1, -1, -1), ColorToRGB(clBtnFace));
        p.restore();
        return in.adjusted(1, 1, -1, -1);
    }
    return DrawEdge(p, r, EDGE_RAISED, true);
}

void FrameRect(QPainter &p, const QRect &r, const QColor &color)
{
    p.save();
    p.setPen(color);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so it is
    // reduced to stay inside `r`.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

void DrawFocusRect(QPainter &p, const QRect &r)
{
    p.save();
    QPen pen(ColorToRGB(clWindowText));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

void FillDither(QPainter &p, const QRect &r, const QColor &a, const QColor &b)
{
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.setPixelColor(0, 0, a);
    pattern.setPixelColor(1, 1, a);
    pattern.setPixelColor(1, 0, b);
    pattern.setPixelColor(0, 1, b);
    p.fillRect(r, QBrush(pattern));
}
