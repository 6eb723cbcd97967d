#pragma once
// The monochrome start-up screen image that Panelwright edits: one byte per
// pixel, a palette index, 0 ink (on, black) and 1 paper (off, white).
//
// A copy of the main program's image type, cut down to what the editor
// needs, with the two drawing operations only the editor uses: Panelwright
// is a separate program and links nothing of Tessaly's libraries.
#include <QImage>

#include <cstdint>
#include <vector>

class QPainter;
class QRect;

namespace Panelwright {

class TScreenAspen
{
public:
    TScreenAspen() = default;
    TScreenAspen(int w, int h);

    bool Modified = false;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // Sizes the image; every pixel off.
    void SetSize(int w, int h);
    void Clear();
    bool PixelOn(int x, int y) const;
    // Coordinates outside the image are ignored.
    void SetPixel(int x, int y, bool on);

    // The pixels of another image, size included; Modified stays as it is
    // (undo and redo swap pixels, not the state of the file).
    void AssignPixels(const TScreenAspen &source);
    bool SamePixels(const TScreenAspen &other) const;

    // The bitmap as an 8-bit indexed image with the full 256-entry palette:
    // entry 0 black, every other entry white (no pixel uses 2..255).
    QImage Bitmap() const;
    static QList<QRgb> Palette();
    // Every pixel on where the picture (of the image's size) is black.
    void SetFromBlack(const QImage &picture);

    // Stretches the bitmap into rect.
    void Draw(const QRect &rect, QPainter &painter) const;
    // Paints source pixel (x, y) onto its cell of rect: cell edges at
    // Round(rect size / image size x n + rect origin), halves to even.
    void DrawPixel(int x, int y, QPainter &painter, const QRect &rect) const;
    QRect PixelCell(int x, int y, const QRect &rect) const;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint8_t> FBits; // row-major palette indices
};

} // namespace Panelwright
