#include "app/gauges/UnitDither.h"

#include "platform/UnitException.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace DitherImpl {

// Round((i / 255) ^ g x 255) with halves to even, as one byte per grey.
std::array<std::uint8_t, 256> GammaTable(double g)
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        const double p = v <= 1e-30 ? 0.0 : std::pow(v, g);
        table[i] = std::uint8_t(std::nearbyint(p * 255.0)); // default rounding: halves to even
    }
    return table;
}

} // namespace DitherImpl

void TDither::Execute(int bits)
{
    using namespace DitherImpl;
    Source = Source.convertToFormat(QImage::Format_RGB32);
    Result = QImage(Source.size(), QImage::Format_RGB32);

    const double g = bits == 1 ? 1.6 : bits == 2 ? 1.15 : 1.0;
    const std::array<std::uint8_t, 256> table = GammaTable(g);
    if (bits < 1 || bits > 8)
        throw Exception(QStringLiteral("Invalid number of bits"));
    // Level step: 255 for 1 bit, then 128, 64 .. 2 for 2 .. 8 bits.
    const std::uint16_t step = std::uint16_t(bits == 1 ? 255 : 256 >> (bits - 1));

    const int width = Source.width();
    const int height = Source.height();
    if (width <= 0 || height <= 0)
        return;
    // Columns -1 .. width, so the spread at either edge needs no test.
    std::vector<std::uint16_t> currentRow(std::size_t(width) + 2, 0);
    std::vector<std::uint16_t> nextRow(std::size_t(width) + 2, 0);
    std::uint16_t *current = currentRow.data() + 1;
    std::uint16_t *next = nextRow.data() + 1;

    for (int y = 0; y < height; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(Source.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(Result.scanLine(y));
        const bool forward = (y % 2) == 0;
        const int dir = forward ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            const QRgb p = src[x];
            const int grey = (qRed(p) + qGreen(p) + qBlue(p)) / 3;
            const std::uint16_t m = std::uint16_t(current[x] + table[grey]);
            // Truncated to the level below, but full white (or more) is
            // white: 255 is no multiple of the step above 1 bit, and white
            // must not turn into the level below it.
            const int t = m >= 255 ? 255 : (m / step) * step;
            const int d = m - t;
            const int a = (7 * d) >> 4;
            const int b = (3 * d) >> 4;
            const int c = (5 * d) >> 4;
            current[x + dir] = std::uint16_t(current[x + dir] + a);
            next[x - dir] = std::uint16_t(next[x - dir] + b);
            next[x] = std::uint16_t(next[x] + c);
            next[x + dir] = std::uint16_t(next[x + dir] + (d - a - b - c));
            dst[x] = qRgb(t, t, t);
        }
        for (int x = 0; x < width; ++x) {
            current[x] = next[x];
            next[x] = 0;
        }
        // What went past either edge is dropped.
        current[-1] = current[width] = next[-1] = next[width] = 0;
    }
}
