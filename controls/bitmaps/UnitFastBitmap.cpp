/*
 * Keeps an image as 24-bit pixels with a table of row addresses, so pixels can be set directly.
 */
#include "controls/bitmaps/UnitFastBitmap.h"

#include <QPainter>
#include <algorithm>

// Width 5 gives 15 + 1 = 16, a multiple of 4.
TFastBitmap::TFastBitmap(const QImage &bitmap)
    : FWidth(bitmap.width()), FHeight(bitmap.height()), FStride(3 * bitmap.width() + bitmap.width() % 4)
{
    FImage = bitmap.convertToFormat(QImage::Format_BGR888);
    if (FImage.isNull())
        FImage = QImage(0, 0, QImage::Format_BGR888);
    FRows.reserve(std::size_t(FHeight));
    for (int y = 0; y < FHeight; ++y) {
        // scanLine detaches FImage from shared data, so writes never reach the caller's image.
        std::uint8_t *row = FImage.scanLine(y);
        std::fill(row + 3 * FWidth, row + FImage.bytesPerLine(), std::uint8_t(0)); // row padding
        FRows.push_back(row);
    }
}

void TFastBitmap::Draw(QPainter &painter, int x, int y) const
{
    painter.drawImage(x, y, FImage);
}
