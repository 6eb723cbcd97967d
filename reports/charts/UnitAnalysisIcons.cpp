/*
 * Paints each tool button picture with QPainter on a transparent square, using one set of
 * coordinates on a 16 by 16 grid for every size. AnalysisIcon calls Draw once per size and gathers
 * the results in one QIcon, from which Qt picks the pixmap that suits the place it is shown.
 * Nothing is cached here, so each call paints anew.
 */
#include "reports/charts/UnitAnalysisIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace AnalysisIconsImpl {

QPixmap Draw(TAnalysisIcon which, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths and font sizes scale along with the shapes: at 24 pixels the factor is 1.5, so a
    // pen of 1 becomes 1.5 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    const QColor navy(0x00, 0x00, 0x80);
    const QColor frame(0x40, 0x40, 0x40);
    switch (which) {
    case TAnalysisIcon::Measurements:
        // A pen of width 1 centred on a half coordinate such as 1.5 covers exactly 1 to 2, which
        // keeps the lines sharp at 16 pixels despite antialiasing.
        p.setPen(QPen(frame, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        // The grey band begins at 2, inside the frame, and is painted before the grid lines so
        // that it covers none of them.
        p.fillRect(QRectF(2, 2, 12, 3), QColor(0xC0, 0xC0, 0xC0));
        for (double y : {5.5, 8.5, 11.5})
            p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        p.drawLine(QPointF(5.5, 1.5), QPointF(5.5, 14.5));
        break;
    case TAnalysisIcon::Histogram:
        p.setPen(QPen(frame, 1));
        p.setBrush(navy);
        // Y grows downwards, so each bar's top and height add up to the common base of 14.5, as in
        // 9.5 + 5.
        p.drawRect(QRectF(1.5, 9.5, 3, 5));
        p.drawRect(QRectF(4.5, 4.5, 3, 10));
        p.drawRect(QRectF(7.5, 2.5, 3, 12));
        p.drawRect(QRectF(10.5, 7.5, 3, 7));
        break;
    case TAnalysisIcon::RunChart:
        p.setPen(QPen(frame, 1));
        p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
        p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
        p.setPen(QPen(QColor(0xD0, 0x00, 0x00), 1.5));
        p.drawPolyline(QPolygonF({QPointF(2, 11), QPointF(5, 6), QPointF(8, 9), QPointF(11, 3), QPointF(14, 7)}));
        break;
    case TAnalysisIcon::LogNormal:
        p.setPen(QPen(frame, 1));
        p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
        p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
        p.setPen(QPen(QColor(0x00, 0x80, 0x00), 1));
        // The line runs where x + y = 16; the dots lie on it or half a unit off, as (4, 11.5)
        // does.
        p.drawLine(QPointF(3, 13), QPointF(14, 2));
        p.setPen(Qt::NoPen);
        p.setBrush(navy);
        for (QPointF c : {QPointF(4, 11.5), QPointF(7, 9), QPointF(9.5, 6), QPointF(12.5, 3.5)})
            p.drawEllipse(c, 1.5, 1.5);
        break;
    case TAnalysisIcon::Pie: {
        p.setPen(QPen(frame, 1));
        p.setBrush(QColor(0xFF, 0xD0, 0x00));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(navy);
        // Angles are sixteenths of a degree, counter-clockwise from three o'clock: navy fills 90
        // to 200, red 200 to 270, and the yellow disc below shows as the remaining half.
        p.drawPie(QRectF(1.5, 1.5, 13, 13), 90 * 16, 110 * 16);
        p.setBrush(QColor(0xD0, 0x00, 0x00));
        p.drawPie(QRectF(1.5, 1.5, 13, 13), 200 * 16, 70 * 16);
        break;
    }
    case TAnalysisIcon::Statistics: {
        QFont font = p.font();
        font.setBold(true);
        // Set in pixels, not points, so the sign fills the 16-unit square whatever the screen's
        // resolution.
        font.setPixelSize(15);
        p.setFont(font);
        p.setPen(navy);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("\u03A3"));
        break;
    }
    case TAnalysisIcon::TopBot:
        p.fillRect(QRectF(2, 2, 12, 6), QColor(0xD0, 0x00, 0x00));
        p.fillRect(QRectF(2, 9, 12, 5), QColor(0xD0, 0x00, 0x00));
        break;
    case TAnalysisIcon::TileVertical:
        p.setPen(QPen(frame, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 4));
        p.drawRect(QRectF(1.5, 5.5, 13, 4));
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        // Begins at 10.5, one unit below the white panes, which touch at 5.5 and end at 9.5.
        p.drawRect(QRectF(1.5, 10.5, 13, 4));
        break;
    case TAnalysisIcon::TileHorizontal:
        p.setPen(QPen(frame, 1));
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        p.drawRect(QRectF(1.5, 1.5, 4, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 1.5, 4.5, 13));
        p.drawRect(QRectF(10, 1.5, 4.5, 13));
        break;
    }
    return pixmap;
}

} // namespace AnalysisIconsImpl

QIcon AnalysisIcon(TAnalysisIcon which)
{
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(AnalysisIconsImpl::Draw(which, size));
    return icon;
}
