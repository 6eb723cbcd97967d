#pragma once
// A 24-bit top-down pixel buffer with a row table, for drawing enlarged
// previews pixel by pixel: rows are 4-byte aligned, pixels blue, green, red.
#include <QImage>
#include <cstdint>
#include <vector>

class QPainter;

// Blue in the lowest byte, green in the next, red in the third: the byte
// order of the buffer's pixels.
constexpr std::uint32_t MakeRGBTriple(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return std::uint32_t(blue) | (std::uint32_t(green) << 8) | (std::uint32_t(red) << 16);
}

class TFastBitmap
{
public:
    // Copies `bitmap`'s pixels into a new buffer of its size.
    explicit TFastBitmap(const QImage &bitmap);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Stride() const { return FStride; }

    // Writes the low three bytes of `pixel`, lowest first. A position outside
    // the buffer is ignored rather than written past it.
    void SetPixel(int x, int y, std::uint32_t pixel)
    {
        if (unsigned(x) >= unsigned(FWidth) || unsigned(y) >= unsigned(FHeight))
            return;
        std::uint8_t *p = FRows[std::size_t(y)] + 3 * x;
        p[0] = std::uint8_t(pixel);
        p[1] = std::uint8_t(pixel >> 8);
        p[2] = std::uint8_t(pixel >> 16);
    }
    const std::uint8_t *ScanLine(int y) const { return FRows.at(std::size_t(y)); }

    // Copies the whole buffer to (x, y).
    void Draw(QPainter &painter, int x, int y) const;
    const QImage &Image() const { return FImage; }

private:
    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;
    QImage FImage; // 24 bits, blue-green-red bytes
    std::vector<std::uint8_t *> FRows;
};
