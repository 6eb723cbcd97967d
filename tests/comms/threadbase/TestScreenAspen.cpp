// The start-up screen image and its gauge byte layout.
#include "comms/threadbase/UnitScreenAspen.h"

#include <gtest/gtest.h>
#include <random>

// A new image has byte 1 in all cells, and 1 is off: index 0, the black palette entry, is what
// counts as on. Reads and writes outside the image are ignored, not reported.
TEST(ScreenAspen, NewImageAndBounds)
{
    TScreenAspen s;
    EXPECT_EQ(s.Width(), 16);
    EXPECT_EQ(s.Height(), 16);
    EXPECT_FALSE(s.Modified);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(s.GetByte(x, y), 1);
    const int outside[][2] = {{-1, 0}, {0, -1}, {16, 0}, {0, 16}, {100, 100}};
    for (const auto &p : outside) {
        s.SetPixel(p[0], p[1], true);
        EXPECT_FALSE(s.PixelOn(p[0], p[1]));
    }
    // 16 columns times two pages of 8 rows make 32 bytes.
    EXPECT_EQ(s.PackBytes(), QByteArray(32, '\0'));
    s.SetByte(3, 4, 7); // an index other than 0 reads as off
    EXPECT_FALSE(s.PixelOn(3, 4));
    EXPECT_EQ(TScreenAspen::PaletteColour(0), 0x000000u);
    EXPECT_EQ(TScreenAspen::PaletteColour(1), 0xFFFFFFu);
}

TEST(ScreenAspen, PackingLayout)
{
    struct Case {
        const char *name;
        int w, h;
        std::vector<std::pair<int, int>> on;
        int byteIndex;
        std::uint8_t byteValue;
        int size;
    };
    // The index is (y / 8) * width + x and the bit is y % 8. For 128x64, (2,8) and (2,15) both
    // land in byte 1 * 128 + 2 = 130, as bits 0 and 7, hence 0x81.
    const Case cases[] = {
        {"8x8 pixel (0,0)", 8, 8, {{0, 0}}, 0, 0x01, 8},
        {"8x8 pixel (0,7)", 8, 8, {{0, 7}}, 0, 0x80, 8},
        {"8x8 pixel (3,2)", 8, 8, {{3, 2}}, 3, 0x04, 8},
        {"128x64 column 2 rows 8-15", 128, 64, {{2, 8}, {2, 15}}, 130, 0x81, 1024},
        {"128x128 last byte", 128, 128, {{127, 127}}, 2047, 0x80, 2048},
        {"10 rows: second page bits 0-1", 4, 10, {{1, 8}, {1, 9}}, 5, 0x03, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScreenAspen s;
        s.SetSize(c.w, c.h);
        s.Clear();
        for (auto [x, y] : c.on)
            s.SetPixel(x, y, true);
        const QByteArray packed = s.PackBytes();
        ASSERT_EQ(packed.size(), c.size);
        // Checking the other bytes for zero also catches a pixel that lands twice or in the wrong
        // page.
        for (int i = 0; i < packed.size(); ++i)
            EXPECT_EQ(std::uint8_t(packed[i]), i == c.byteIndex ? c.byteValue : 0) << "byte " << i;
    }
}

TEST(ScreenAspen, UnpackRoundTripsAndDropsRowsBeyondTheHeight)
{
    // The fixed seed gives the same bytes on each run.
    std::mt19937 rng(7);
    QByteArray bytes(1024, '\0');
    for (auto &b : bytes)
        b = char(rng());
    TScreenAspen s;
    s.SetSize(128, 64);
    s.UnpackBytes(bytes);
    EXPECT_EQ(s.PackBytes(), bytes);
    // Byte 130 is column 2 of the second page, whose bit 0 is row 8.
    EXPECT_EQ(s.PixelOn(2, 8), (std::uint8_t(bytes[130]) & 1) != 0);

    TScreenAspen tall10;
    tall10.SetSize(4, 10);
    tall10.UnpackBytes(QByteArray(8, '\xFF'));
    const QByteArray back = tall10.PackBytes();
    // Ten rows need two pages, but the second holds only rows 8 and 9, so 0xFF comes back as 0x03.
    EXPECT_EQ(back, QByteArray(4, '\xFF') + QByteArray(4, '\x03'));

    TScreenAspen empty;
    empty.SetSize(128, 0);
    EXPECT_EQ(empty.PackedSize(), 0);
    EXPECT_TRUE(empty.PackBytes().isEmpty());
    empty.UnpackBytes(QByteArray());

    // 128x64 needs 1024 bytes; one byte less throws.
    EXPECT_THROW(s.UnpackBytes(QByteArray(1023, '\0')), std::out_of_range);
}

TEST(ScreenAspen, AssignCopiesAndStaysIndependent)
{
    TScreenAspen a;
    a.SetSize(128, 64);
    a.Clear();
    a.SetPixel(5, 6, true);
    a.Modified = true;
    TScreenAspen b;
    // This pixel must be gone after Assign, which replaces the old picture instead of merging into
    // it.
    b.SetPixel(0, 0, true);
    b.Assign(a);
    EXPECT_EQ(b.Width(), 128);
    EXPECT_EQ(b.Height(), 64);
    EXPECT_TRUE(b.Modified);
    EXPECT_TRUE(b.PixelOn(5, 6));
    EXPECT_FALSE(b.PixelOn(0, 0));
    a.SetPixel(5, 6, false);
    EXPECT_TRUE(b.PixelOn(5, 6));
}
