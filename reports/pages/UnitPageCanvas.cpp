/*
 * Converts between stored colour numbers and Qt colours, maps stored style numbers to Qt styles,
 * and draws rectangles whose right and bottom edges lie just outside the painted pixels. The style
 * functions fall back to solid for numbers outside their tables. The rectangle functions draw
 * nothing when the rectangle is empty or inverted.
 */
#include "reports/pages/UnitPageCanvas.h"

QColor ColorFromRef(int colorRef)
{
    // Red sits in the lowest byte and the top byte is dropped: 0x00FF8000 gives red 0, green 128,
    // blue 255.
    const auto v = static_cast<unsigned>(colorRef);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

int ColorToRef(const QColor &color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

Qt::BrushStyle BrushStyleOf(int style)
{
    switch (style) {
    case 0: return Qt::SolidPattern;
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

Qt::PenStyle PenStyleOf(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

void FillPixelRect(QPainter &painter, const TPixelRect &r, const QBrush &brush)
{
    if (r.Right > r.Left && r.Bottom > r.Top)
        painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), brush);
}

void DrawPixelRectangle(QPainter &painter, const TPixelRect &r)
{
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    const QBrush brush = painter.brush();
    // The fill goes first, since it covers the edge pixels too and would paint over the outline.
    if (brush.style() != Qt::NoBrush)
        FillPixelRect(painter, r, brush);
    if (painter.pen().style() == Qt::NoPen)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A 1-pixel rectangle outline drawn from (L,T) to (R-1,B-1) covers those pixels.
    painter.drawRect(QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1));
    painter.restore();
}
