// The Toshiba stack binding end to end against the stand-in library: its
// worker thread and window on our message queue, discovery lists read
// within their bounds, the probe with the PIN for its own device only,
// the COM port choice, the link over the virtual COM port (a
// pseudo-terminal served by a simulated packet gauge), stack events and
// closing.
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/bluetooth/UnitBlueToothToshiba.h"
#include "comms/packet/UnitVostrelPacketInterface.h"
#include "comms/ports/CPort.h"
#include "core/settings/UnitGaugeList.h"
#include "platform/UnitComPortTable.h"
#include "tests/comms/bluetooth/BlueToothPacketLink.h"
#include "tests/comms/bluetooth/BlueToothTestSupport.h"
#include "tests/sim/UnitSimPacketGauge.h"
#include "tests/sim/UnitSimPty.h"
#include "tests/sim/toshiba/UnitSimToshibaStack.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace TestBlueToothToshibaImpl {

constexpr std::uint64_t TosGauge = 0x0019A1B2C3D4ull;
const std::array<std::uint8_t, 6> TosGaugeBytes{0x00, 0x19, 0xA1, 0xB2, 0xC3, 0xD4};
const char *const TosSetupFailed = "Bluetooth\u00AE Error: (Unable to setup connection with device)";

bool TosWaitUntil(const std::function<bool()> &condition)
{
    return GaugeThreadTest::WaitUntil(condition, 10000);
}

std::size_t CountCalls(const std::vector<std::string> &calls, const std::string &prefix)
{
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string &c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

class ToshibaStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FLibrary = ::dlopen(TESSALY_TOSHIBA_STUBS "/libtosbtapi.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(FLibrary) << ::dlerror();
        auto state = reinterpret_cast<TSimToshibaStateFn>(::dlsym(FLibrary, "SimToshibaState"));
        PostEvent = reinterpret_cast<TSimToshibaPostEventFn>(::dlsym(FLibrary, "SimToshibaPostEvent"));
        ReleaseHeld = reinterpret_cast<TSimToshibaReleaseHeldFn>(::dlsym(FLibrary, "SimToshibaReleaseHeld"));
        ASSERT_TRUE(state && PostEvent && ReleaseHeld);
        Stack = state();
        Stack->Reset();
        Quick.BlueTooth.RadioPollMs = 2;
        Quick.Toshiba.PollMs = 1;
        Quick.Toshiba.ReadPollMs = 1;
        Quick.ComPort.CloseDelayMs = 1;
        SetComPortTableFile(FDir.filePath(QStringLiteral("comports.txt")));
        SetBlueToothLibraryFolder(QString::fromUtf8(TESSALY_TOSHIBA_STUBS));
        InitializeBlueToothStacks(Quick.BlueTooth);
        ASSERT_TRUE(TosWaitUntil([] { return DetectBlueToothStack() == BlueToothStackToshiba; }));
    }
    void TearDown() override
    {
        FinalizeBlueToothStacks();
        SetBlueToothLibraryFolder(QString());
        if (FLibrary)
            ::dlclose(FLibrary);
    }
    static TSimToshibaDevice Device(std::uint8_t last, const std::string &name, const std::string &pin = {})
    {
        TSimToshibaDevice d;
        d.Address = {0x00, 0x19, 0xA1, 0x00, 0x00, last};
        d.Name = name;
        d.Pin = pin;
        return d;
    }
    bool Called(const std::string &prefix)
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        return CountCalls(Stack->Calls, prefix) > 0;
    }
    std::string AutoReplyFor(std::uint64_t address)
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        const auto it = Stack->AutoReply.find(ToshibaAddressToBytes(address));
        return it == Stack->AutoReply.end() ? std::string("(none)") : it->second;
    }

    TSimToshibaState *Stack = nullptr;
    TSimToshibaPostEventFn PostEvent = nullptr;
    TSimToshibaReleaseHeldFn ReleaseHeld = nullptr;
    void *FLibrary = nullptr;
    QTemporaryDir FDir;
    TCommsTimings Quick;
};

// Restores a shortened limit.
} // namespace TestBlueToothToshibaImpl

using namespace TestBlueToothToshibaImpl;

TEST(ToshibaAddresses, SixBytesMostSignificantFirstAndPortNumbers)
{
    EXPECT_EQ(ToshibaAddressToBytes(TosGauge), TosGaugeBytes);
    EXPECT_EQ(ToshibaBytesToAddress(TosGaugeBytes.data()), TosGauge);
    const struct
    {
        const char *Name;
        int Number;
    } cases[] = {{"COM31", 31}, {"COM12", 12}, {"COM100", 100}, {"COM3a", 3}, {"C1OM", 1}, {"COM", -1}, {"", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(ToshibaPortNumber(QString::fromLatin1(c.Name)), c.Number) << c.Name;
}

TEST_F(ToshibaStack, TheLibraryOpensWithTheBindingsWindowAndEachObjectHasAWorker)
{
    const auto calls = Stack->TakeCalls();
    EXPECT_EQ(CountCalls(calls, "OpenAPI Tessaly window"), 1u);
    {
        // The stack takes its time over the first worker's call: the object
        // is still not handed out before the call is made.
        {
            std::lock_guard<std::mutex> lock(Stack->Lock);
            Stack->SlowNotifyMs = 300;
            Stack->CallsTaken = false;
        }
        TBlueToothToshiba a(Quick.Toshiba, Quick.ComPort), b(Quick.Toshiba, Quick.ComPort);
        // Each worker asks for no stack events until it has a link, before
        // its object is handed out: no call of its own comes in later.
        EXPECT_EQ(CountCalls(Stack->TakeCalls(), "NotifyEvent 00000000"), 2u);
        EXPECT_FALSE(a.GetConnected());
        a.SetConnected(true);
        EXPECT_TRUE(a.GetConnected());
        EXPECT_FALSE(b.GetConnected());
    }
    FinalizeBlueToothStacks();
    EXPECT_EQ(CountCalls(Stack->TakeCalls(), "CloseAPI"), 1u);
}

TEST_F(ToshibaStack, InquiryReadsNamesWithinTheirFieldsAndTheListWithinItsSize)
{
    const std::string full(TosDeviceNameSize, 'N'); // fills the field: no terminator
    TSimToshibaDevice away = Device(4, "Away");
    away.Present = false;
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {Device(1, " \tVostrel-Aspen/4 1\r\n"), Device(2, full), Device(3, ""), away};
        Stack->ExtraCount = 1000; // the count claims more than the list holds
    }
    TBlueToothToshiba bt(Quick.Toshiba, Quick.ComPort);
    TGaugeList list;
    list.Add()->Description = QStringLiteral("replaced");
    bt.Inquiry(list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->Address, 0x0019A1000001ull);
    EXPECT_EQ(list.GetItem(0)->Description, QStringLiteral("Vostrel-Aspen/4 1"));
    EXPECT_EQ(list.GetItem(1)->Description, QString::fromStdString(full));
    EXPECT_EQ(list.GetItem(2)->Description, QString());
    EXPECT_EQ(CountCalls(Stack->TakeCalls(), "Discover 0"), 1u);

    // A discovery that never reports its end gives what it found by the limit.
    TToshibaTimings limits = Quick.Toshiba;
    limits.InquiryLimitMs = 30;
    TBlueToothToshiba limited(limits, Quick.ComPort);
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {Device(7, "Late")};
        Stack->ExtraCount = 0;
        Stack->DiscoveryEnds = false;
    }
    limited.Inquiry(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->Description, QStringLiteral("Late"));
}

TEST_F(ToshibaStack, TheProbeGivesThePinOnlyToTheBondedDevice)
{
    const std::uint64_t gauge = 0x0019A1000001ull, other = 0x0019A1000002ull, away = 0x0019A1000003ull;
    TSimToshibaDevice gone = Device(3, "Away");
    gone.Present = false;
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {Device(1, "Gauge", "1234"), Device(2, "Other", "1234"), gone};
    }
    TBlueToothToshiba bt(Quick.Toshiba, Quick.ComPort);
    Stack->TakeCalls();
    EXPECT_TRUE(bt.Bond(QStringLiteral("1234"), gauge));
    EXPECT_EQ(CountCalls(Stack->TakeCalls(), ""), 0u) << "bonding alone calls nothing";
    const struct
    {
        std::uint64_t Probed;
        bool InRange;
        std::string Given;
    } cases[] = {
        {gauge, true, "1234"},
        {other, false, ""}, // the PIN of another device is not given away
        {away, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Probed);
        EXPECT_EQ(bt.InRange(c.Probed), c.InRange);
        EXPECT_EQ(AutoReplyFor(c.Probed), c.Given);
    }
    auto calls = Stack->TakeCalls();
    EXPECT_EQ(CountCalls(calls, "Connect 0019A1000001 1"), 1u);
    EXPECT_EQ(CountCalls(calls, "Disconnect 66"), 3u) << "every probe connection is let go";

    // At most 16 bytes of a longer PIN reach the stack.
    bt.Bond(QStringLiteral("12345678901234567890"), gauge);
    EXPECT_FALSE(bt.InRange(gauge));
    EXPECT_EQ(AutoReplyFor(gauge), "1234567890123456");

    // Unpaired, the device gets no PIN.
    bt.Bond(QStringLiteral("1234"), gauge);
    bt.UnBond(gauge);
    EXPECT_FALSE(bt.InRange(gauge));
    EXPECT_EQ(AutoReplyFor(gauge), "");
    calls = Stack->TakeCalls();
    EXPECT_EQ(CountCalls(calls, "Remove 1 0019A1000001"), 1u);
    for (const std::string &call : calls)
        EXPECT_EQ(call.find("1234"), std::string::npos) << call;

    // A probe that never finishes is an error, not an answer.
    TToshibaTimings limits = Quick.Toshiba;
    limits.InRangeLimitMs = 30;
    TBlueToothToshiba limited(limits, Quick.ComPort);
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->ProbeEnds = false;
    }
    EXPECT_EQ(BlueToothTest::Raised([&] { limited.InRange(gauge); }), QString::fromUtf8(TosSetupFailed));
}

TEST_F(ToshibaStack, ALinkOverAFreeStackPortReachesTheGauge)
{
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    BlueToothTest::HoldDeck1(gauge);
    gauge.Baud = 115200;
    TSimPty pty;
    ASSERT_TRUE(pty.IsOpen());
    gauge.Output = [&](QByteArrayView bytes, int baud) { pty.Send(bytes, baud); };
    {
        std::lock_guard g(pty.Lock());
        pty.Start([&](QByteArrayView bytes, int baud) { gauge.Receive(bytes, baud); });
    }
    ASSERT_TRUE(ComPortTable().Map(31, pty.SlavePath()));
    TSimToshibaDevice d = Device(0, "Gauge", "1234");
    d.Address = TosGaugeBytes;
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {d};
        // COM12 is below the stack's range, COM33 is taken: COM31 is used.
        Stack->Ports = {{"COM12", false}, {"COM33", true}, {"COM31", false}};
        Stack->Creatable = {"COM30"};
    }
    TBlueToothToshiba bt(Quick.Toshiba, Quick.ComPort);
    bt.Bond(QStringLiteral("1234"), TosGauge);
    Stack->TakeCalls();
    bt.Open(TosGauge);
    EXPECT_TRUE(bt.GetConnected());
    EXPECT_EQ(bt.GetAddress(), 0u) << "opening leaves the address as it was";
    auto calls = Stack->TakeCalls();
    EXPECT_EQ(CountCalls(calls, "CreateCOMM"), 0u);
    EXPECT_EQ(CountCalls(calls, "MemFree"), 1u) << "the port list is given back";
    EXPECT_EQ(CountCalls(calls, "ConnectCOMM COM31 0019A1B2C3D4 1 3"), 1u);
    EXPECT_EQ(CountCalls(calls, "NotifyEvent 40000000"), 1u);
    {
        TVostrelPacketInterface gaugeInterface(TPacketFamily::AspenMK4);
        gaugeInterface.SetLink(std::make_unique<TBlueToothPacketLink>(bt));
        gaugeInterface.Wakeup(gauge.Baud);
        bool valid = false;
        TPacketIdentification id;
        gaugeInterface.ReadIdentification(valid, id);
        ASSERT_TRUE(valid);
        EXPECT_EQ(id.SerialNumber, "SN12345");
    }
    // The stack reports the link down: only the link-state event counts.
    ASSERT_EQ(PostEvent(0x2020, 0), 1);
    TGaugeList seen;
    bt.Inquiry(seen); // the worker handles the event before this request
    EXPECT_TRUE(bt.GetConnected()) << "another stack event leaves the link state alone";
    ASSERT_EQ(PostEvent(TosEventLinkState, 0), 1);
    ASSERT_TRUE(TosWaitUntil([&] { return !bt.GetConnected(); }));
    ASSERT_EQ(PostEvent(TosEventLinkState, TosLinkUp), 1);
    ASSERT_TRUE(TosWaitUntil([&] { return bt.GetConnected(); }));
    ASSERT_EQ(PostEvent(TosEventLinkState, 0), 1);
    ASSERT_TRUE(TosWaitUntil([&] { return !bt.GetConnected(); }));
    bt.WriteString(QByteArray(1, '\x01')); // the COM port is still open
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(0); }), QString::fromUtf8("Bluetooth\u00AE Error: (Read Timeout)"));
    bt.Close();
    EXPECT_FALSE(bt.GetConnected());
    EXPECT_EQ(CountCalls(Stack->TakeCalls(), "DisconnectCOMM COM31"), 1u);
    pty.Stop();
}

TEST_F(ToshibaStack, WithoutAFreePortOneIsCreatedAndAFailedOpenLeavesTheObjectUsable)
{
    TSimPty port; // the stack's port, opened by the link; no gauge needed
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(ComPortTable().Map(30, port.SlavePath()));
    TSimToshibaDevice d = Device(5, "Gauge");
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {d};
        Stack->Ports = {{"COM12", false}};
    }
    TBlueToothToshiba bt(Quick.Toshiba, Quick.ComPort);
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(0x0019A1000005ull); }), QString::fromUtf8(TosSetupFailed));
    auto calls = Stack->TakeCalls();
    EXPECT_EQ(CountCalls(calls, "CreateCOMM COM"), 71u) << "COM30 to COM100";
    EXPECT_EQ(CountCalls(calls, "CreateCOMM COM30 0 0"), 1u);
    EXPECT_EQ(CountCalls(calls, "CreateCOMM COM100 0 0"), 1u);
    EXPECT_EQ(CountCalls(calls, "ConnectCOMM"), 0u);
    EXPECT_FALSE(bt.GetConnected());

    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Creatable = {"COM30"};
    }
    bt.Open(0x0019A1000005ull);
    EXPECT_TRUE(bt.GetConnected());
    calls = Stack->TakeCalls();
    EXPECT_EQ(CountCalls(calls, "CreateCOMM COM30 0 0"), 1u);
    EXPECT_EQ(CountCalls(calls, "ConnectCOMM COM30 0019A1000005 1 3"), 1u);
    bt.Close();
    // The created port is the stack's now and is reused, with the link's
    // parameters from then on.
    bt.Open(0x0019A1000005ull);
    calls = Stack->TakeCalls();
    EXPECT_EQ(CountCalls(calls, "CreateCOMM"), 0u);
    EXPECT_EQ(CountCalls(calls, "ConnectCOMM COM30"), 1u);
    bt.Close();

    // A device that refuses ends the request as failed at once.
    TSimToshibaDevice refusing = Device(6, "Refusing", "0000");
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices.push_back(refusing);
    }
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(0x0019A1000006ull); }), QString::fromUtf8(TosSetupFailed));
    EXPECT_FALSE(bt.GetConnected());
}

TEST_F(ToshibaStack, WithoutTheLibraryEveryRequestEndsAtOnce)
{
    FinalizeBlueToothStacks();
    ASSERT_FALSE(ToshibaBinding().Loaded());
    Stack->TakeCalls();
    // Limits far beyond the test's patience: nothing may wait for them.
    TToshibaTimings limits = Quick.Toshiba;
    limits.InRangeLimitMs = limits.OpenLimitMs = limits.InquiryLimitMs = limits.CloseLimitMs = 60000;
    QElapsedTimer t;
    t.start();
    TBlueToothToshiba bt(limits, Quick.ComPort);
    EXPECT_FALSE(bt.InRange(TosGauge));
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(TosGauge); }), QString::fromUtf8(TosSetupFailed));
    TGaugeList list;
    list.Add();
    bt.Inquiry(list);
    EXPECT_EQ(list.Count(), 0);
    bt.UnBond(TosGauge);
    bt.Close();
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_TRUE(Stack->TakeCalls().empty());
}

TEST_F(ToshibaStack, LateNoticesOfAProbeGivenUpOnAreNotTakenForTheNext)
{
    const std::uint64_t slow = 0x0019A1000001ull, away = 0x0019A1000002ull;
    TSimToshibaDevice a = Device(1, "Slow"), b = Device(2, "Away");
    a.Held = true;
    b.Held = true;
    b.Present = false;
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {a, b};
    }
    // Both probes go through one object, so both have its one limit: the
    // first gives up at it (its gauge never answers), and it is the
    // program's own, long enough for the second to see its answer.
    TBlueToothToshiba bt(Quick.Toshiba, Quick.ComPort);
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.InRange(slow); }), QString::fromUtf8(TosSetupFailed));
    // The stack answers for the first gauge ("connected", "finished") only
    // once the probe of the second is under way, then for the second.
    std::atomic<int> taken{-1};
    std::thread stack([&] {
        if (TosWaitUntil([&] { return Called("Connect 0019A1000002"); }))
            taken = ReleaseHeld();
    });
    EXPECT_FALSE(bt.InRange(away));
    stack.join();
    EXPECT_EQ(taken.load(), 1) << "only the second probe's window takes its notice";
}

TEST_F(ToshibaStack, AnOpenThatFailsAfterTheStackMadeTheLinkLetsItGo)
{
    enum class Fault { PortDoesNotOpen, GivenUp };
    for (const Fault fault : {Fault::PortDoesNotOpen, Fault::GivenUp}) {
        SCOPED_TRACE(int(fault));
        TSimPty port;
        ASSERT_TRUE(port.IsOpen());
        ASSERT_TRUE(ComPortTable().Map(31, fault == Fault::PortDoesNotOpen ? FDir.filePath(QStringLiteral("no-tty"))
                                                                           : port.SlavePath()));
        TSimToshibaDevice d = Device(5, "Gauge");
        d.Held = fault == Fault::GivenUp;
        {
            std::lock_guard<std::mutex> lock(Stack->Lock);
            Stack->Devices = {d};
            Stack->Ports = {{"COM31", false}};
        }
        TToshibaTimings limits = Quick.Toshiba;
        limits.OpenLimitMs = fault == Fault::GivenUp ? 30 : 10000;
        TBlueToothToshiba bt(limits, Quick.ComPort);
        Stack->TakeCalls();
        EXPECT_THROW(bt.Open(0x0019A1000005ull), std::exception);
        if (fault == Fault::GivenUp) {
            EXPECT_EQ(ReleaseHeld(), 0) << "the late notices find their window gone";
        }
        TGaugeList list;
        bt.Inquiry(list); // a request after the late notices: they are handled by now
        EXPECT_FALSE(bt.GetConnected());
        const auto calls = Stack->TakeCalls();
        EXPECT_EQ(CountCalls(calls, "ConnectCOMM COM31 0019A1000005"), 1u);
        EXPECT_EQ(CountCalls(calls, "DisconnectCOMM COM31"), 1u) << "the stack's link is let go";
        std::lock_guard<std::mutex> lock(Stack->Lock);
        EXPECT_FALSE(Stack->Ports.at(0).InUse);
    }
}
