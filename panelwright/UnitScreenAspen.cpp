/*
 * Holds a black-and-white picture as a row-major byte array and converts it to and from QImage.
 * The bytes double as palette indices, so Bitmap copies rows straight into an indexed image and
 * Draw stretches the result. PixelCell works out which part of a stretched rectangle belongs to
 * one pixel, and DrawPixel fills just that part. The array's length stays width times height,
 * which the bounds checks before each index rely on.
 */
#include "panelwright/UnitScreenAspen.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace Panelwright {

TScreenAspen::TScreenAspen(int w, int h)
{
    SetSize(w, h);
}

void TScreenAspen::SetSize(int w, int h)
{
    FWidth = std::max(0, w);
    FHeight = std::max(0, h);
    // Multiplied as size_t, so a large size does not overflow int; a zero side gives an empty
    // array.
    FBits.assign(std::size_t(FWidth) * std::size_t(FHeight), 1);
}

void TScreenAspen::Clear()
{
    std::fill(FBits.begin(), FBits.end(), std::uint8_t(1));
}

bool TScreenAspen::PixelOn(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return false;
    return FBits[std::size_t(y) * FWidth + x] == 0;
}

void TScreenAspen::SetPixel(int x, int y, bool on)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    FBits[std::size_t(y) * FWidth + x] = on ? 0 : 1;
}

void TScreenAspen::AssignPixels(const TScreenAspen &source)
{
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    FBits = source.FBits;
}

bool TScreenAspen::SamePixels(const TScreenAspen &other) const
{
    return FWidth == other.FWidth && FHeight == other.FHeight && FBits == other.FBits;
}

QList<QRgb> TScreenAspen::Palette()
{
    QList<QRgb> palette(256, qRgb(255, 255, 255));
    palette[0] = qRgb(0, 0, 0);
    return palette;
}

QImage TScreenAspen::Bitmap() const
{
    QImage image(FWidth, FHeight, QImage::Format_Indexed8);
    image.setColorTable(Palette());
    // Copied row by row because QImage pads scan lines to four bytes: a 5-pixel row takes 5 bytes
    // here and 8 there.
    for (int y = 0; y < FHeight; ++y)
        std::copy_n(FBits.data() + std::size_t(y) * FWidth, FWidth, image.scanLine(y));
    return image;
}

void TScreenAspen::SetFromBlack(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            // A smaller picture leaves the remaining pixels off, a larger one is cropped.
            const bool inside = x < rgb.width() && y < rgb.height();
            // The mask drops the alpha byte; only pure black counts, so 0x010101 stays off.
            SetPixel(x, y, inside && (rgb.pixel(x, y) & 0xFFFFFFu) == 0);
        }
}

void TScreenAspen::Draw(const QRect &rect, QPainter &painter) const
{
    if (FWidth == 0 || FHeight == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, Bitmap());
    painter.restore();
}

QRect TScreenAspen::PixelCell(int x, int y, const QRect &rect) const
{
    if (FWidth == 0 || FHeight == 0)
        return {};
    // std::nearbyint rounds halves to even under the default rounding mode.
    const double cw = double(rect.width()) / FWidth;
    const double ch = double(rect.height()) / FHeight;
    // Neighbours compute their common edge alike, so cells neither overlap nor leave gaps: 3
    // columns over a width of 10 have edges 0, 3, 7 and 10.
    const int left = int(std::nearbyint(cw * x + rect.left()));
    const int right = int(std::nearbyint(cw * (x + 1) + rect.left()));
    const int top = int(std::nearbyint(ch * y + rect.top()));
    const int bottom = int(std::nearbyint(ch * (y + 1) + rect.top()));
    // QRect's corner points are inclusive, hence the minus one.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TScreenAspen::DrawPixel(int x, int y, QPainter &painter, const QRect &rect) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    painter.fillRect(PixelCell(x, y, rect), PixelOn(x, y) ? Qt::black : Qt::white);
}

} // namespace Panelwright
