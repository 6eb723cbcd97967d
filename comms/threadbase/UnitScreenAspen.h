#pragma once
// One monochrome start-up screen image of a gauge (128 x 64 or 128 x 128),
// held as 8-bit palette indices so that a user interface can draw it as an
// indexed image: index 0 is ink (on, black), index 1 paper (off, white).
// Free of GUI types on purpose: the start-up image editor carries a copy.
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

class TScreenAspen
{
public:
    TScreenAspen();

    // Palette of the bitmap as 0xRRGGBB; every 8-bit index has an entry.
    static std::uint32_t PaletteColour(int index);

    bool Modified = false;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // Resizes without clearing: follow it with Clear, UnpackBytes or a full copy.
    void SetSize(int w, int h);
    void Clear();
    // Raw palette index of a pixel; coordinates must lie inside the image.
    void SetByte(int x, int y, std::uint8_t index);
    std::uint8_t GetByte(int x, int y) const;
    // Row y of palette indices, Width bytes (for drawing).
    const std::uint8_t *ScanLine(int y) const;

    bool PixelOn(int x, int y) const;
    void SetPixel(int x, int y, bool on);

    void Assign(const TScreenAspen &source);

    // Gauge byte layout: pages of 8 rows, one byte per column and page,
    // bit j for row page * 8 + j.
    int PageCount() const { return (FHeight + 7) / 8; }
    int PackedSize() const { return PageCount() * FWidth; }
    // Buffer must hold PackedSize() bytes.
    void PackBytes(char *buffer) const;
    QByteArray PackBytes() const;
    // Reads PackedSize() bytes; raises std::out_of_range on a shorter buffer.
    void UnpackBytes(QByteArrayView buffer);

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint8_t> FBits; // row-major palette indices
};
