/*
 * Paints each button picture in code on a transparent 16 by 16 image and hands the image back by
 * value. One switch picks the drawing; glyphs that differ only in a colour, a direction or a strip
 * share a case and test the value again inside it. The painter's pen and brush carry on from one
 * call to the next, so each case sets what it draws with.
 */
#include "app/viewer/UnitViewerGlyphs.h"

#include <QPainter>
#include <QPainterPath>

QImage ViewerGlyph(TViewerGlyph which)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so without this fill the unpainted parts would
    // show garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dark(0x30, 0x30, 0x30);
    const QColor green(0x10, 0x90, 0x20);
    const QColor red(0xC0, 0x10, 0x10);
    const QColor blue(0x10, 0x40, 0xB0);
    switch (which) {
    case TViewerGlyph::Gauge:
    case TViewerGlyph::Climate:
        p.setPen(QPen(dark, 1));
        p.setBrush(which == TViewerGlyph::Gauge ? QColor(0xF0, 0xC0, 0x30) : QColor(0x60, 0xB0, 0xE0));
        // Edges on half pixels centre the pen of width 1 on a pixel row or column, which keeps the
        // outline sharp under antialiasing.
        p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 2, 2);
        p.setBrush(QColor(0xD8, 0xF0, 0xD8));
        p.drawRect(QRectF(5, 3.5, 6, 4));
        p.setBrush(dark);
        p.drawEllipse(QPointF(8, 11), 1.5, 1.5);
        break;
    case TViewerGlyph::Connect:
        p.setPen(QPen(green, 2));
        p.drawLine(QPointF(2, 8), QPointF(6, 8));
        p.drawLine(QPointF(10, 8), QPointF(14, 8));
        p.setBrush(green);
        p.drawRect(QRectF(6, 5, 4, 6));
        break;
    case TViewerGlyph::Disconnect:
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(2, 8), QPointF(5, 8));
        p.drawLine(QPointF(11, 8), QPointF(14, 8));
        p.setBrush(red);
        // The pen of width 2 adds 1 on each side, so the halves end at 7.5 and start at 8.5: a gap
        // of one pixel.
        p.drawRect(QRectF(4, 5, 2.5, 6));
        p.drawRect(QRectF(9.5, 5, 2.5, 6));
        break;
    case TViewerGlyph::StartLogging:
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
        break;
    case TViewerGlyph::StopLogging:
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
        break;
    case TViewerGlyph::Back:
    case TViewerGlyph::Forward: {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        const bool back = which == TViewerGlyph::Back;
        // Back has its tip at x = 5 and its base at 11; Forward swaps the two, which mirrors the
        // arrow about x = 8.
        QPolygonF arrow({QPointF(back ? 11 : 5, 3), QPointF(back ? 5 : 11, 8), QPointF(back ? 11 : 5, 13)});
        p.drawPolygon(arrow);
        break;
    }
    case TViewerGlyph::Reorder:
        p.setPen(QPen(blue, 1.5));
        p.drawLine(QPointF(5, 2), QPointF(5, 14));
        p.drawLine(QPointF(5, 14), QPointF(2.5, 11));
        p.drawLine(QPointF(5, 14), QPointF(7.5, 11));
        p.drawLine(QPointF(11, 14), QPointF(11, 2));
        p.drawLine(QPointF(11, 2), QPointF(8.5, 5));
        p.drawLine(QPointF(11, 2), QPointF(13.5, 5));
        break;
    case TViewerGlyph::ToggleShown:
    case TViewerGlyph::ToggleHidden:
        p.setPen(QPen(dark, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(0xA0, 0xC0, 0xE8));
        // Same frame for both states: a strip 5 wide down the left side, or one 3 high along the
        // top.
        if (which == TViewerGlyph::ToggleShown)
            p.drawRect(QRectF(1.5, 2.5, 5, 11));
        else
            p.drawRect(QRectF(1.5, 2.5, 13, 3));
        break;
    case TViewerGlyph::Advanced:
        p.setPen(Qt::NoPen);
        p.setBrush(dark);
        p.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)}));
        break;
    }
    return image;
}
