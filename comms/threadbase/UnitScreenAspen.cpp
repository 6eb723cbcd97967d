/*
 * Holds a small two-colour image as one byte per pixel and converts it to and from the gauge's
 * packed page layout. Packing, unpacking and copying go through PixelOn and SetPixel, which check
 * bounds, while SetByte, GetByte and ScanLine index the buffer directly.
 */
#include "comms/threadbase/UnitScreenAspen.h"

#include <stdexcept>

TScreenAspen::TScreenAspen()
{
    SetSize(16, 16);
    Clear();
}

std::uint32_t TScreenAspen::PaletteColour(int index)
{
    // No pixel uses indices above 1; they draw as paper.
    return index == 0 ? 0x000000u : 0xFFFFFFu;
}

void TScreenAspen::SetSize(int w, int h)
{
    // Negative sizes count as 0. New pixels start as paper.
    w = std::max(0, w);
    h = std::max(0, h);
    std::vector<std::uint8_t> bits(std::size_t(w) * std::size_t(h), 1);
    // Keep what overlaps so that a resize alone does not scramble rows.
    for (int y = 0; y < std::min(h, FHeight); ++y)
        for (int x = 0; x < std::min(w, FWidth); ++x)
            bits[std::size_t(y) * w + x] = FBits[std::size_t(y) * FWidth + x];
    // The members change only after the copy, which needs the old width as the source stride and
    // the new one as the target stride.
    FBits.swap(bits);
    FWidth = w;
    FHeight = h;
}

void TScreenAspen::Clear()
{
    std::fill(FBits.begin(), FBits.end(), std::uint8_t(1));
}

void TScreenAspen::SetByte(int x, int y, std::uint8_t index)
{
    FBits[std::size_t(y) * FWidth + x] = index;
}

std::uint8_t TScreenAspen::GetByte(int x, int y) const
{
    return FBits[std::size_t(y) * FWidth + x];
}

const std::uint8_t *TScreenAspen::ScanLine(int y) const
{
    return FBits.data() + std::size_t(y) * FWidth;
}

bool TScreenAspen::PixelOn(int x, int y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return false;
    return GetByte(x, y) == 0;
}

void TScreenAspen::SetPixel(int x, int y, bool on)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    SetByte(x, y, on ? 0 : 1);
}

void TScreenAspen::Assign(const TScreenAspen &source)
{
    if (&source == this)
        return;
    Modified = source.Modified;
    SetSize(source.FWidth, source.FHeight);
    // Copying by on or off also normalises the source: an index above 1 arrives as 1.
    for (int x = 0; x < FWidth; ++x)
        for (int y = 0; y < FHeight; ++y)
            SetPixel(x, y, source.PixelOn(x, y));
}

void TScreenAspen::PackBytes(char *buffer) const
{
    // At width 128, pixel (3, 10) lies on page 1, bit 2, so it sets value 4 in byte 128 + 3 = 131.
    // With a height of 20 there are 3 pages, and bits 4 to 7 of the last stay 0.
    int pos = 0;
    for (int p = 0; p < PageCount(); ++p)
        for (int x = 0; x < FWidth; ++x) {
            std::uint8_t b = 0;
            for (int j = 0; j < 8; ++j) {
                const int y = p * 8 + j;
                if (y < FHeight && PixelOn(x, y))
                    b |= std::uint8_t(1u << j);
            }
            buffer[pos++] = char(b);
        }
}

QByteArray TScreenAspen::PackBytes() const
{
    QByteArray bytes(PackedSize(), '\0');
    PackBytes(bytes.data());
    return bytes;
}

void TScreenAspen::UnpackBytes(QByteArrayView buffer)
{
    // Checked before any pixel is written, so a short buffer leaves the image intact. Extra bytes
    // in a longer one are ignored.
    if (buffer.size() < PackedSize())
        throw std::out_of_range("TScreenAspen::UnpackBytes: buffer shorter than the image");
    int pos = 0;
    for (int p = 0; p < PageCount(); ++p)
        for (int x = 0; x < FWidth; ++x) {
            const auto b = std::uint8_t(buffer[pos++]);
            for (int j = 0; j < 8; ++j)
                SetPixel(x, p * 8 + j, (b >> j) & 1);
        }
}
