// The packet interface over a real terminal device: the simulated gauge on
// the master side of a pseudo-terminal, the interface on the slave side
// through raw termios.
#include "tests/comms/packet/PacketTestSupport.h"
#include "tests/sim/UnitSimPty.h"

#include <gtest/gtest.h>

using namespace PacketTest;

namespace PacketPtyTest {

struct TPtyBench
{
    explicit TPtyBench(TSimPacketModel model) : Gauge(model), Interface(FamilyOf(model))
    {
        Gauge.Output = [this](QByteArrayView bytes, int baud) { Pty.Send(bytes, baud); };
        // Read before the reader thread starts: from then on the gauge's
        // rate belongs to that thread (read it under the pty's lock).
        const int baud = Gauge.Baud;
        Pty.Start([this](QByteArrayView bytes, int baud) { Gauge.Receive(bytes, baud); });
        Interface.SetLink(std::make_unique<TFdLink>(Pty.SlavePath(), baud));
        // A real device and a second thread: the gauge's answers are waited
        // for however busy the machine is. The wrong-rate check at the end
        // shortens them: there the gauge's answer never reads.
        Interface.SetTimeouts(PatientTimeouts());
        bool paired = false;
        Interface.Open(true, false, 0, {}, {}, paired);
    }
    ~TPtyBench() { Pty.Stop(); }
    TSimPty Pty;
    TSimPacketGauge Gauge;
    TVostrelPacketInterface Interface;
};

} // namespace PacketPtyTest

using PacketPtyTest::TPtyBench;

TEST(PacketPty, IdentifyWriteAndReadScreenAndSwitchBaud)
{
    TPtyBench b(TSimPacketModel::Hazel);
    ASSERT_TRUE(b.Pty.IsOpen());
    b.Interface.Wakeup(19200);
    bool valid = false;
    TPacketIdentification id;
    b.Interface.ReadIdentification(valid, id);
    ASSERT_TRUE(valid);
    EXPECT_EQ(b.Interface.ModelIndex, 1);
    EXPECT_EQ(id.ScreenPageBase, 0x200);

    TScreenAspen image;
    image.SetSize(128, 64);
    image.Clear();
    for (int i = 0; i < 64; ++i)
        image.SetPixel(i * 2, i, true);
    b.Interface.WriteScreen(image, id.ScreenPageBase);
    TScreenAspen back;
    bool present = false;
    b.Interface.ReadScreen(back, present, id.ScreenPageBase);
    EXPECT_TRUE(present);
    EXPECT_EQ(back.PackBytes(), image.PackBytes());

    // A rate without a B constant goes through termios2 on both sides.
    b.Interface.ChangeBaud(76800);
    {
        std::lock_guard g(b.Pty.Lock());
        EXPECT_EQ(b.Gauge.Baud, 76800);
    }
    b.Interface.Wakeup(76800);
    b.Interface.ReadIdentification(valid, id);
    EXPECT_TRUE(valid);

    // A host at the wrong rate hears only noise.
    b.Interface.SetTimeouts(FastTimeouts());
    b.Interface.Wakeup(9600);
    EXPECT_FALSE(ProtocolError([&] { b.Interface.ReadIdentification(valid, id); }).isEmpty());
    EXPECT_FALSE(b.Interface.TraceLines.isEmpty());
    b.Interface.Trace = false; // no trace file from a test
}
