// Both copies of the dithering (the program's and Panelwright's) against
// golden results worked out here from the rules themselves: a reference
// written another way (whole error planes, explicit rounding), checked in
// turn against a row traced by hand.
#include "app/gauges/UnitDither.h"
#include "panelwright/UnitDither.h"
#include "platform/UnitException.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace DitherTestImpl {

// Round with halves to even, spelled out.
int RoundHalfEven(double v)
{
    const double f = std::floor(v);
    const double frac = v - f;
    if (frac > 0.5)
        return int(f) + 1;
    if (frac < 0.5)
        return int(f);
    return (std::int64_t(f) % 2 == 0) ? int(f) : int(f) + 1;
}

int Gamma(int grey, int bits)
{
    const double g = bits == 1 ? 1.6 : bits == 2 ? 1.15 : 1.0;
    if (grey == 0)
        return 0;
    return RoundHalfEven(std::pow(grey / 255.0, g) * 255.0);
}

// Grey levels of the result, row-major. The level is m truncated to a
// multiple of the step, and 255 from 255 up (so white stays white at every
// bit count).
std::vector<int> Reference(const QImage &source, int bits)
{
    static const int steps[] = {255, 128, 64, 32, 16, 8, 4, 2};
    const int step = steps[bits - 1];
    const int w = source.width();
    const int h = source.height();
    // err[y][x + 1]: what row y owes at column x, columns -1 .. w.
    std::vector<std::vector<int>> err(h + 1, std::vector<int>(w + 2, 0));
    std::vector<int> out(std::size_t(w) * h, -1);
    for (int y = 0; y < h; ++y) {
        if (y % 2 == 0) {
            for (int x = 0; x < w; ++x) {
                const QColor c = source.pixelColor(x, y);
                const int grey = (c.red() + c.green() + c.blue()) / 3;
                const int m = (err[y][x + 1] + Gamma(grey, bits)) & 0xFFFF;
                const int t = m >= 255 ? 255 : m - m % step;
                const int d = m - t;
                err[y][x + 2] += 7 * d / 16;
                err[y + 1][x] += 3 * d / 16;
                err[y + 1][x + 1] += 5 * d / 16;
                err[y + 1][x + 2] += d - 7 * d / 16 - 3 * d / 16 - 5 * d / 16;
                out[std::size_t(y) * w + x] = t;
            }
        } else {
            for (int x = w - 1; x >= 0; --x) {
                const QColor c = source.pixelColor(x, y);
                const int grey = (c.red() + c.green() + c.blue()) / 3;
                const int m = (err[y][x + 1] + Gamma(grey, bits)) & 0xFFFF;
                const int t = m >= 255 ? 255 : m - m % step;
                const int d = m - t;
                err[y][x] += 7 * d / 16;
                err[y + 1][x + 2] += 3 * d / 16;
                err[y + 1][x + 1] += 5 * d / 16;
                err[y + 1][x] += d - 7 * d / 16 - 3 * d / 16 - 5 * d / 16;
                out[std::size_t(y) * w + x] = t;
            }
        }
        // Columns -1 and w are dropped.
        err[y + 1][0] = err[y + 1][w + 1] = 0;
    }
    return out;
}

QImage Uniform(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage Row(const std::vector<int> &greys)
{
    QImage image(int(greys.size()), 1, QImage::Format_RGB32);
    for (int x = 0; x < int(greys.size()); ++x)
        image.setPixel(x, 0, qRgb(greys[x], greys[x], greys[x]));
    return image;
}

// Colours whose channels differ, so the grey is their mean, not one channel.
QImage Colourful(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 40) % 256));
    return image;
}

// One of the two copies, seen the same way.
struct TCopy
{
    const char *Name;
    std::function<QImage(const QImage &, int)> Run;
};

const std::vector<TCopy> &Copies()
{
    static const std::vector<TCopy> copies = {
        {"program",
         [](const QImage &source, int bits) {
             TDither dither;
             dither.Source = source;
             dither.Execute(bits);
             return dither.Result;
         }},
        {"Panelwright",
         [](const QImage &source, int bits) {
             Panelwright::TDither dither;
             dither.Source = source;
             dither.Execute(bits);
             return dither.Result;
         }},
    };
    return copies;
}

// Grey levels of a result; -1 where a pixel is not grey.
std::vector<int> Levels(const QImage &result)
{
    std::vector<int> out;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = result.pixel(x, y);
            out.push_back(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) ? qRed(p) : -1);
        }
    return out;
}

} // namespace DitherTestImpl

using namespace DitherTestImpl;

TEST(DitherReference, GammaAndAHandTracedRow)
{
    // The rules' own figures for 1 bit.
    EXPECT_EQ(Gamma(128, 1), 85);
    EXPECT_EQ(Gamma(64, 1), 28);
    EXPECT_EQ(Gamma(100, 8), 100);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    // Four greys of 200 at 1 bit, traced by hand: 173 owed 0, then 75, 108
    // carried to the right; 281 reaches white and leaves 26.
    EXPECT_EQ(Reference(Row({200, 200, 200, 200}), 1), (std::vector<int>{0, 0, 255, 0}));
}

TEST(Dither, BothCopiesMatchTheGoldenResults)
{
    struct TCase
    {
        const char *Name;
        QImage Source;
    };
    const std::vector<TCase> cases = {
        {"12x6 grey 128", Uniform(12, 6, QColor(128, 128, 128))},
        {"12x6 grey 77", Uniform(12, 6, QColor(77, 77, 77))},
        {"row of eight greys", Row({0, 36, 73, 109, 146, 182, 219, 255})},
        {"four greys of 200", Row({200, 200, 200, 200})},
        {"colourful 17x9", Colourful(17, 9)},
        // Wider than the old fixed error rows.
        {"1300x3 colourful", Colourful(1300, 3)},
    };
    for (const TCase &c : cases)
        for (int bits : {1, 2, 3, 8})
            for (const TCopy &copy : Copies()) {
                SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(bits) + " bits, " + copy.Name);
                const QImage result = copy.Run(c.Source, bits);
                ASSERT_EQ(result.size(), c.Source.size());
                EXPECT_EQ(Levels(result), Reference(c.Source, bits));
            }
}

TEST(Dither, LevelsWhiteBlackAndIdentity)
{
    for (const TCopy &copy : Copies()) {
        SCOPED_TRACE(copy.Name);
        for (int bits = 1; bits <= 8; ++bits) {
            SCOPED_TRACE(bits);
            const std::vector<int> white = Levels(copy.Run(Uniform(12, 6, Qt::white), bits));
            EXPECT_EQ(std::set<int>(white.begin(), white.end()), std::set<int>{255});
            const std::vector<int> black = Levels(copy.Run(Uniform(12, 6, Qt::black), bits));
            EXPECT_EQ(std::set<int>(black.begin(), black.end()), std::set<int>{0});
        }
        // The levels each bit count may produce.
        const std::vector<int> one = Levels(copy.Run(Colourful(40, 20), 1));
        EXPECT_EQ(std::set<int>(one.begin(), one.end()), (std::set<int>{0, 255}));
        const std::vector<int> two = Levels(copy.Run(Colourful(40, 20), 2));
        EXPECT_EQ(std::set<int>(two.begin(), two.end()), (std::set<int>{0, 128, 255}));
        // From 3 bits on the gamma is the identity: 100 is a multiple of 2.
        const std::vector<int> hundred = Levels(copy.Run(Uniform(12, 6, QColor(100, 100, 100)), 8));
        EXPECT_EQ(std::set<int>(hundred.begin(), hundred.end()), std::set<int>{100});
        // Grey 128 looks up 85 at 1 bit: about one pixel in three is white.
        const std::vector<int> mid = Levels(copy.Run(Uniform(60, 30, QColor(128, 128, 128)), 1));
        const double whites = double(std::count(mid.begin(), mid.end(), 255)) / double(mid.size());
        EXPECT_NEAR(whites, 1.0 / 3.0, 0.03);
    }
}

TEST(Dither, BitCountsOutsideOneToEightAreRefused)
{
    for (int bits : {0, 9, -1}) {
        SCOPED_TRACE(bits);
        TDither program;
        program.Source = Colourful(5, 4);
        try {
            program.Execute(bits);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid number of bits"));
        }
        EXPECT_EQ(program.Result.size(), QSize(5, 4));
        Panelwright::TDither own;
        own.Source = Colourful(5, 4);
        try {
            own.Execute(bits);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Invalid number of bits");
        }
        EXPECT_EQ(own.Result.size(), QSize(5, 4));
    }
}
