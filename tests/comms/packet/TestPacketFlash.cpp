// Flash page transfer and the start-up screen, against the simulated gauge.
#include "tests/comms/packet/PacketTestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace PacketTest;

namespace PacketFlashTest {

// Gives one flash page of 264 bytes. The same seed gives the same bytes, so a test can rebuild the
// expected page by its seed instead of keeping a copy.
QByteArray RandomPage(unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray p(264, '\0');
    for (auto &b : p)
        b = char(rng());
    return p;
}

// Draws one random bit per pixel, column by column, so equal sizes and seeds give equal images.
// The tests use this to check that a screen passed to a failed read came back unchanged.
TScreenAspen Pattern(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    TScreenAspen s;
    s.SetSize(w, h);
    s.Clear();
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            s.SetPixel(x, y, rng() & 1);
    return s;
}

// The sizes are compared as well because different shapes can pack to the same number of bytes: 8
// by 16 and 16 by 8 pixels both take 16.
bool SameImage(const TScreenAspen &a, const TScreenAspen &b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.PackBytes() == b.PackBytes();
}

} // namespace PacketFlashTest

using namespace PacketFlashTest;

// Each damaged copy is answered with a NAK (0x15) and sent again, up to three times. With 3
// damaged copies the fourth is good and the read succeeds after 3 NAKs; with 4 the read gives up,
// and the last bad copy gets no NAK, so the count stays at 3.
TEST(PacketFlash, ReadPagesWithDamagedCopies)
{
    struct Case {
        int damaged;
        QString error;
        int naks;
    };
    for (const Case &c : {Case{0, {}, 0}, Case{3, {}, 3}, Case{4, "Communications Error: (Unable to read flash page)", 3}}) {
        SCOPED_TRACE(c.damaged);
        TSimBench b(TSimPacketModel::AspenMK4);
        // The page number is the seed, so pages returned in the wrong order or twice would not
        // match.
        for (int p = 10; p <= 12; ++p)
            b.Gauge.SetFlashPage(p, RandomPage(p));
        b.Gauge.Inject(TSimFault::BadCrc, c.damaged);
        QByteArray buffer;
        const QString error = ProtocolError([&] { b.Interface.ReadFlashPages(10, 12, buffer); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(b.Link->Written().count(char(0x15)), c.naks);
        if (c.error.isEmpty()) {
            ASSERT_EQ(buffer.size(), 3 * 264);
            EXPECT_EQ(buffer, RandomPage(10) + RandomPage(11) + RandomPage(12));
            EXPECT_TRUE(b.Link->Written().endsWith(char(0x06))); // the closing DC4 acknowledged
        }
    }
}

TEST(PacketFlash, ReadMustEndWithDc4)
{
    TScriptedInterface s;
    const QByteArray page = RandomPage(1);
    // The gauge's side by hand: ACK for the command, SOH, the page, ETB, and then "X" where DC4
    // (0x14) is due.
    s.Link->Deliver(Bytes({0x06}) + Bytes({0x01}) + TSimPacketGauge::PageField(page) + Bytes({0x17}) + "X");
    QByteArray buffer;
    EXPECT_EQ(ProtocolError([&] { s.Interface.ReadFlashPages(5, 5, buffer); }),
              "Communications Error: (Invalid response to command)");
    EXPECT_TRUE(s.Link->Written().endsWith(char(0x06))); // the page itself was taken
    // The page had already been appended when the end of the transfer failed, so a caller can find
    // data in the buffer after an exception.
    EXPECT_EQ(buffer, page);

    // A page field that is not hex is a protocol error, not a crash.
    TScriptedInterface bad;
    // 530 characters are enough for the 528 hex digits of a page, so here the letters are at
    // fault. The next case has valid digits but just 100 of them, and both give the same error.
    bad.Link->Deliver(Bytes({0x06, 0x01}) + QByteArray(530, 'Q') + Bytes({0x17}));
    EXPECT_EQ(ProtocolError([&] { bad.Interface.ReadFlashPages(5, 5, buffer); }),
              "Communications Error: (Invalid number in packet)");
    TScriptedInterface shortPage;
    shortPage.Link->Deliver(Bytes({0x06, 0x01}) + QByteArray(100, '0') + Bytes({0x17}));
    EXPECT_EQ(ProtocolError([&] { shortPage.Interface.ReadFlashPages(5, 5, buffer); }),
              "Communications Error: (Invalid number in packet)");
}

// A page is sent at most three times. Two refusals are made good by the third copy; a third
// refusal ends the write with an exception.
TEST(PacketFlash, WritePagesAndResends)
{
    struct Case {
        int naks;
        QString error;
    };
    for (const Case &c : {Case{0, {}}, Case{1, {}}, Case{2, {}}, Case{3, "Communications Error: (Invalid response to command)"}}) {
        SCOPED_TRACE(c.naks);
        TSimBench b(TSimPacketModel::AspenMK4);
        b.Gauge.Inject(TSimFault::NakPage, c.naks);
        const QByteArray data = RandomPage(7) + RandomPage(8);
        EXPECT_EQ(ProtocolError([&] { b.Interface.WriteFlashPages(20, 21, data); }), c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(b.Gauge.FlashPage(20), RandomPage(7));
            EXPECT_EQ(b.Gauge.FlashPage(21), RandomPage(8));
            // The simulator logs page frames along with commands: one write command, two pages and
            // one more frame per refusal, so 5 entries for 2 NAKs.
            EXPECT_EQ(b.Gauge.Commands.size(), 1 + 2 + c.naks);
        } else {
            // The three refusals fall on the first page, so the second is not sent either.
            EXPECT_TRUE(b.Gauge.PagesWritten.isEmpty());
        }
    }
    const QByteArray one = RandomPage(1);
    // The closing DC4 must be acknowledged.
    TScriptedInterface s;
    // ACK for the command, ACK for the page, then a NAK in reply to the closing DC4.
    s.Link->Deliver(Bytes({0x06, 0x06, 0x15}));
    EXPECT_EQ(ProtocolError([&] { s.Interface.WriteFlashPages(1, 1, one); }),
              "Communications Error: (Invalid response to command)");
    EXPECT_TRUE(s.Link->Written().endsWith(char(0x14)));
    // Host frames carry upper-case hex and the CRC after the data.
    EXPECT_TRUE(s.Link->Written().contains(TSimPacketGauge::PageField(one)));
}

class PacketScreen : public ::testing::TestWithParam<TSimPacketModel>
{
};

// Covers write, read, clear and read again on one connection. The screen pages start at twice the
// page count below the reported base: with base 0x200 (512) that is page 504 for the 4-page models
// and 496 for the Rowan with its 8 pages.
TEST_P(PacketScreen, WriteThenReadGivesTheSameImage)
{
    TSimBench b(GetParam());
    TPacketIdentification id;
    ASSERT_TRUE(b.Identify(id));
    const bool rowan = GetParam() == TSimPacketModel::RowanMK3;
    const int pages = rowan ? 8 : 4;
    const TScreenAspen image = Pattern(128, rowan ? 128 : 64, 42);
    b.Interface.WriteScreen(image, id.ScreenPageBase);
    const int first = id.ScreenPageBase - 2 * pages;
    // Identification leaves no entry in Commands, so the write command comes first. It carries the
    // first and last page in decimal, for example "X|504|507".
    EXPECT_EQ(b.Gauge.Commands.front(), "X|" + QByteArray::number(first) + "|" + QByteArray::number(first + pages - 1));
    ASSERT_EQ(b.Gauge.PagesWritten.size(), pages);
    EXPECT_EQ(b.Gauge.PagesWritten.front(), first);
    const QByteArray head = b.Gauge.FlashPage(first).left(3);
    // The header is 0x60, the width and the height in rows of 8 pixels. With it a 128 by 64 image
    // takes 3 + 1024 bytes of the 1056 in four pages, which leaves filler at the end of the last
    // one.
    EXPECT_EQ(head, Bytes({0x60, 128, rowan ? 16 : 8}));
    // Bytes after the packed image are 0xFF.
    EXPECT_EQ(std::uint8_t(b.Gauge.FlashPage(first + pages - 1).back()), 0xFF);

    TScreenAspen back;
    bool present = false;
    b.Interface.ReadScreen(back, present, id.ScreenPageBase);
    EXPECT_TRUE(present);
    EXPECT_TRUE(SameImage(back, image));

    b.Gauge.Commands.clear();
    b.Interface.ClearScreen(id.ScreenPageBase);
    for (int p = first; p < first + pages; ++p)
        EXPECT_EQ(b.Gauge.FlashPage(p), QByteArray(264, char(0xFF))) << p;
    // Erased pages have no 0x60 at the start, so the read reports no image and must leave the
    // caller's screen as it was.
    TScreenAspen untouched = Pattern(8, 8, 1);
    b.Gauge.Commands.clear();
    b.Interface.ReadScreen(untouched, present, id.ScreenPageBase);
    EXPECT_FALSE(present);
    EXPECT_TRUE(SameImage(untouched, Pattern(8, 8, 1)));
    EXPECT_EQ(b.Gauge.Commands.size(), 1); // only the first page was asked for
}

INSTANTIATE_TEST_SUITE_P(Models, PacketScreen,
                         ::testing::Values(TSimPacketModel::AspenMK4, TSimPacketModel::Aspen, TSimPacketModel::Hazel,
                                           TSimPacketModel::RowanMK3));

// An image may take what the pages hold after the 3 header bytes: 4 * 264 - 3 = 1053 bytes, or 8 *
// 264 - 3 = 2109 on the Rowan. Width times rows of 8 gives the claimed size, which must be checked
// before the gauge's numbers are used to size or fill a screen.
TEST(PacketScreenSafety, HeaderClaimingMoreThanThePagesIsNoImage)
{
    struct Case {
        TSimPacketModel model;
        int width, rows8;
        bool present;
    };
    const Case cases[] = {
        {TSimPacketModel::AspenMK4, 255, 255, false},
        {TSimPacketModel::AspenMK4, 128, 9, false},  // 1152 > 1053
        {TSimPacketModel::AspenMK4, 131, 8, true},   // 1048 fits
        {TSimPacketModel::RowanMK3, 128, 17, false}, // 2176 > 2109
        {TSimPacketModel::RowanMK3, 128, 16, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width * c.rows8);
        TSimBench b(c.model);
        TPacketIdentification id;
        ASSERT_TRUE(b.Identify(id));
        const int first = b.Gauge.FirstScreenPage();
        b.Gauge.SetFlashPage(first, Bytes({0x60, c.width, c.rows8}));
        TScreenAspen screen = Pattern(16, 16, 3);
        bool present = true;
        b.Interface.ReadScreen(screen, present, id.ScreenPageBase);
        EXPECT_EQ(present, c.present);
        if (!c.present) {
            EXPECT_TRUE(SameImage(screen, Pattern(16, 16, 3)));
            // The claim is refused from the first page, without asking for the others.
            EXPECT_EQ(b.Gauge.Commands.size(), 1);
        } else {
            EXPECT_EQ(screen.Width(), c.width);
            EXPECT_EQ(screen.Height(), c.rows8 * 8);
        }
    }
}

TEST(PacketScreenSafety, WritesGoOnlyToIdentifiedPages)
{
    const TScreenAspen image = Pattern(128, 64, 5);
    // No identification on this connection.
    TSimBench none(TSimPacketModel::Aspen);
    EXPECT_EQ(ProtocolError([&] { none.Interface.WriteScreen(image, 0x200); }),
              "Communications Error: (Start-up screen pages not identified)");
    EXPECT_EQ(ProtocolError([&] { none.Interface.ClearScreen(0x200); }),
              "Communications Error: (Start-up screen pages not identified)");
    EXPECT_TRUE(none.Gauge.Commands.isEmpty());

    // Another page base than the gauge reported.
    TSimBench other(TSimPacketModel::Aspen);
    ASSERT_TRUE(other.Identify());
    // The gauge reported 0x200, so 0x100 is refused although this connection is identified.
    EXPECT_FALSE(ProtocolError([&] { other.Interface.ClearScreen(0x100); }).isEmpty());
    EXPECT_TRUE(other.Gauge.Commands.isEmpty());

    // A page base whose screen pages would lie below page 0.
    TSimBench low(TSimPacketModel::RowanMK3);
    // Eight pages put the first screen page at 5 - 16 = -11.
    low.Gauge.ScreenPageBase = 5;
    TPacketIdentification id;
    ASSERT_TRUE(low.Identify(id));
    EXPECT_FALSE(ProtocolError([&] { low.Interface.ClearScreen(id.ScreenPageBase); }).isEmpty());
    EXPECT_TRUE(low.Gauge.Commands.isEmpty());

    // A page base that does not read: the gauge connects, its screen stays untouched.
    TSimBench garbled(TSimPacketModel::Aspen);
    garbled.Gauge.ScreenPageBaseText = "2Z0";
    ASSERT_TRUE(garbled.Identify(id));
    EXPECT_EQ(id.ScreenPageBase, 0);
    // Passing back the 0 that identification gave must not count as a match with the reported
    // base.
    EXPECT_FALSE(ProtocolError([&] { garbled.Interface.ClearScreen(0); }).isEmpty());
    EXPECT_TRUE(garbled.Gauge.Commands.isEmpty());

    // A new link drops the identification.
    TSimBench reopened(TSimPacketModel::Aspen);
    ASSERT_TRUE(reopened.Identify(id));
    bool paired = false;
    reopened.Interface.Open(false, false, 0, {}, {}, paired);
    EXPECT_FALSE(ProtocolError([&] { reopened.Interface.ClearScreen(id.ScreenPageBase); }).isEmpty());

    // An image larger than the pages hold is refused before anything is sent.
    TSimBench big(TSimPacketModel::AspenMK4);
    ASSERT_TRUE(big.Identify(id));
    big.Gauge.Commands.clear();
    // 128 by 128 pixels pack to 2048 bytes, above the 1053 of a 4-page model.
    EXPECT_EQ(ProtocolError([&] { big.Interface.WriteScreen(Pattern(128, 128, 1), id.ScreenPageBase); }),
              "Communications Error: (Start-up screen image too large)");
    EXPECT_TRUE(big.Gauge.Commands.isEmpty());
}
