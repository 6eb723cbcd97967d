// The Widcomm stack binding: against a scripted fake Tarnlink (what is
// called in which order, callbacks, receive buffer, messages), and against
// the real Tarnlink over the stand-in stack with a simulated packet gauge
// at the far end of the link.
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/bluetooth/UnitBlueToothWidcomm.h"
#include "comms/links/UnitBlueToothLink.h"
#include "comms/links/UnitPacketLink.h"
#include "comms/packet/UnitVostrelPacketInterface.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "tests/comms/bluetooth/BlueToothPacketLink.h"
#include "tests/comms/bluetooth/BlueToothTestSupport.h"
#include "tests/comms/packet/PacketTestSupport.h"
#include "tests/common/TestLogCapture.h"
#include "tests/sim/UnitSimPacketGauge.h"
#include "tests/sim/widcomm/UnitFakeTarnlink.h"
#include "tests/sim/widcomm/UnitSimWidcommStack.h"

#include <QElapsedTimer>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace TestBlueToothWidcommImpl {

// The same address as GaugeBytes below, as a number: 00 19 A1 B2 C3 D4 with the most significant
// byte first. Keep the two in step, since the real-stack tests add the device by its bytes and
// open it by this number.
constexpr std::uint64_t GaugeAddress = 0x0019A1B2C3D4ull;
const TSimBtAddress GaugeBytes{0x00, 0x19, 0xA1, 0xB2, 0xC3, 0xD4};

// Link and radio changes reach the binding from other threads, so tests wait for a condition here
// instead of checking it once. Callers assert the result, so a change that never comes ends the
// test.
bool WidcommWaitUntil(const std::function<bool()> &condition)
{
    return GaugeThreadTest::WaitUntil(condition, 5000);
}

// Taking the calls also empties the fake's record, so each comparison covers just what was called
// since the one before it.
std::vector<std::string> FakeCalls(TFakeTarnlinkState &fake)
{
    return fake.TakeCalls();
}

// Loads Tarnlink from folder, with short pauses.
class WidcommBindingTest : public ::testing::Test
{
protected:
    // The timings and the folder have to be set before LoadTarnlink, which is given the first and
    // takes no folder argument. Quick.Widcomm is not used here: each test hands it to the objects
    // it makes.
    void Load(const char *folder)
    {
        Quick.BlueTooth.RadioPollMs = 2;
        Quick.Widcomm.CloseSleepMs = 1;
        SetBlueToothLibraryFolder(QString::fromUtf8(folder));
        LoadTarnlink(Quick.BlueTooth);
    }
    // The folder is set through a free function and outlives the fixture, so it is put back once
    // the binding has been unloaded.
    void TearDown() override
    {
        UnloadTarnlink();
        SetBlueToothLibraryFolder(QString());
    }
    TCommsTimings Quick;
};

// Opens the fake library a second time, beside the binding, to reach its state. The loader keeps
// one copy of a library file per process, so what a test sets through Fake is what the binding's
// calls meet.
class WidcommFake : public WidcommBindingTest
{
protected:
    void SetUp() override
    {
        const QByteArray path = QByteArray(TESSALY_WIDCOMM_FAKE) + "/libtarnlink.so";
        FLibrary = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // which is why it checks FLibrary for null.
        ASSERT_TRUE(FLibrary) << ::dlerror();
        auto state = reinterpret_cast<TFakeTarnlinkStateFn>(::dlsym(FLibrary, "FakeTarnlinkState"));
        ASSERT_TRUE(state);
        Fake = state();
        // Reset comes before Load, so that no answers or recorded calls from an earlier test are
        // left when the binding makes its first call.
        Fake->Reset();
        Load(TESSALY_WIDCOMM_FAKE);
        ASSERT_TRUE(WidcommBinding().Loaded());
    }
    // The binding lets go of the library first, while the handle held here still keeps it mapped.
    // Closing that handle comes last, and Fake must not be used after it.
    void TearDown() override
    {
        WidcommBindingTest::TearDown();
        if (FLibrary)
            ::dlclose(FLibrary);
    }
    // Plays the stack's thread: the port callbacks on a thread of their own.
    template <class F>
    void OnStackThread(F &&f)
    {
        // Joining before the return means that the callback has finished and its effects are
        // visible to the test's next line. It also keeps whatever the lambda captured by reference
        // alive for long enough.
        std::thread t(std::forward<F>(f));
        t.join();
    }
    // Points into the loaded library, so it is valid only while FLibrary is open.
    TFakeTarnlinkState *Fake = nullptr;
    void *FLibrary = nullptr;
};

} // namespace TestBlueToothWidcommImpl

using namespace TestBlueToothWidcommImpl;

TEST(WidcommAddresses, BytesMostSignificantFirstAndText)
{
    const auto bytes = WidcommAddressToBytes(GaugeAddress);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{0x00, 0x19, 0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(WidcommBytesToAddress(bytes.data()), GaugeAddress);
    EXPECT_EQ(WidcommAddressToText(GaugeAddress), QStringLiteral("00:19:A1:B2:C3:D4"));
    // Only the low 48 bits are an address: the leading FFFF is dropped, and each remaining byte is
    // written as two digits, zeros included.
    EXPECT_EQ(WidcommAddressToText(0xFFFF0A0B0C0D0E0Full), QStringLiteral("0A:0B:0C:0D:0E:0F"));
    EXPECT_EQ(WidcommAddressToText(0), QStringLiteral("00:00:00:00:00:00"));
}

// The test never asks the binding to look again: it changes the fake's answer and waits for
// WidcommAvailable to follow. The lock is taken for each change because the binding polls while
// the test runs.
TEST_F(WidcommFake, RadioPollFollowsTheLocalDevice)
{
    ASSERT_TRUE(WidcommWaitUntil([] { return WidcommAvailable(); }));
    EXPECT_EQ(DetectBlueToothStack(), BlueToothStackWidcomm);
    {
        std::lock_guard<std::mutex> lock(Fake->Lock);
        Fake->LocalDevice = 0;
    }
    ASSERT_TRUE(WidcommWaitUntil([] { return !WidcommAvailable(); }));
    {
        std::lock_guard<std::mutex> lock(Fake->Lock);
        Fake->LocalDevice = 1;
    }
    ASSERT_TRUE(WidcommWaitUntil([] { return WidcommAvailable(); }));
    // Made only once the radio is back, since the choice of class depends on the stack that is
    // detected. The cast gives null for any other stack class, and for no object at all.
    auto stack = CreateBlueToothStack(Quick);
    EXPECT_TRUE(dynamic_cast<TBlueToothWidcomm *>(stack.get()));
}

TEST_F(WidcommFake, OpenWriteCloseCallTarnlinkInOrder)
{
    TBlueToothWidcomm bt(Quick.Widcomm);
    bt.Open(GaugeAddress);
    EXPECT_TRUE(bt.GetConnected());
    EXPECT_EQ(bt.GetAddress(), GaugeAddress);
    // The object's own address is the user value given to Tarnlink. Callbacks carry it back, and
    // that is how one reaches the right object.
    EXPECT_EQ(Fake->User, reinterpret_cast<TarnlinkUser>(&bt));
    bt.Write("ID?", 3);
    // A write of no bytes makes no Tarnlink call, so the expected calls below go straight from 3
    // bytes to 2.
    bt.Write("none", 0);
    bt.WriteString(QByteArray("\x10\x1B", 2));
    bt.Close();
    EXPECT_FALSE(bt.GetConnected());
    EXPECT_EQ(bt.GetAddress(), 0u);
    bt.Write("after", 5); // no port: nothing sent
    bt.Close();           // nothing to close
    // 4096 is the handle the fake gives out when a test sets no other. The transport is closed
    // before its port is destroyed, and the Write and Close made after that add nothing.
    EXPECT_EQ(FakeCalls(*Fake), (std::vector<std::string>{"Create", "TransportOpen 4096 00:19:A1:B2:C3:D4", "Write 4096 3",
                                                       "Write 4096 2", "TransportClose 4096", "Destroy 4096"}));
    EXPECT_EQ(Fake->Written, std::string("ID?\x10\x1B"));
}

// Two ways to fail: no port is created (handle 0), so there is nothing to destroy; or the port
// exists but its transport does not open, so it is destroyed without a TransportClose. Both raise
// the same message.
TEST_F(WidcommFake, FailedOpensLeaveNoPortAndRaise)
{
    const QString failed = QString::fromUtf8("Bluetooth\u00AE Error: (Unable to setup connection with device)");
    const struct
    {
        TarnlinkHandle Handle;
        TarnlinkBool Open;
        std::vector<std::string> Calls;
    } cases[] = {
        {0, 1, {"Create"}},
        {0x2000, 0, {"Create", "TransportOpen 8192 00:19:A1:B2:C3:D4", "Destroy 8192"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Handle);
        // Reset also puts the answers back, so it must come before the two settings of this case.
        Fake->Reset();
        Fake->NextHandle = c.Handle;
        Fake->OpenResult = c.Open;
        {
            // The object lives in an inner block so that its destructor has run before the calls
            // are compared. A port destroyed twice would show up there.
            TBlueToothWidcomm bt(Quick.Widcomm);
            EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(GaugeAddress); }), failed);
            EXPECT_FALSE(bt.GetConnected());
            EXPECT_EQ(bt.GetAddress(), 0u);
            bt.Write("x", 1);
        }
        EXPECT_EQ(FakeCalls(*Fake), c.Calls);
    }
}

// The mask is compared as a whole, not bit by bit. 0x210 and 0x18 both contain bit 16 (0x200 +
// 0x10 and 0x10 + 0x08) and still leave the link up, while 16, 18 and 0x8018 end it. A plain test
// for bit 16 would fail here.
TEST_F(WidcommFake, OnlyTheLinkLostMasksDropTheLink)
{
    const struct
    {
        std::uint32_t Mask;
        bool Lost;
    } cases[] = {{16, true}, {18, true}, {0x8018, true}, {0x210, false}, {0x8000, false}, {0x18, false}, {0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mask);
        // Each mask gets a new object with a new link, so a link lost in one round cannot hide the
        // result of the next.
        TBlueToothWidcomm bt(Quick.Widcomm);
        bt.Open(GaugeAddress);
        OnStackThread([&] { Fake->OnEvent(Fake->User, c.Mask); });
        EXPECT_EQ(bt.GetConnected(), !c.Lost);
    }
}

TEST_F(WidcommFake, ReceivedBlocksAreReadInArrivalOrder)
{
    TBlueToothWidcomm bt(Quick.Widcomm);
    bt.Open(GaugeAddress);
    EXPECT_FALSE(bt.DataAvailable());
    // Three blocks of 2, 1 and 2 bytes, the last one starting with a zero byte: lengths come from
    // the count passed along, never from a terminator.
    OnStackThread([&] {
        Fake->OnData(Fake->User, reinterpret_cast<const std::uint8_t *>("AB"), 2);
        Fake->OnData(Fake->User, reinterpret_cast<const std::uint8_t *>("C"), 1);
        Fake->OnData(Fake->User, reinterpret_cast<const std::uint8_t *>("\0D"), 2);
    });
    EXPECT_TRUE(bt.DataAvailable());
    const QString timeout = QString::fromUtf8("Bluetooth\u00AE Error: (Read Timeout)");
    // No time at all: a time-out even with bytes waiting.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(0); }), timeout);
    // A negative limit counts as no time, like zero. Neither of these reads may use up a byte, as
    // the loop below still expects all five.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(-5); }), timeout);
    QByteArray read;
    for (int i = 0; i < 5; ++i)
        read.append(char(bt.ReadByte(100)));
    // The length is given because the text holds a zero byte, at which a plain conversion would
    // stop.
    EXPECT_EQ(read, QByteArray("ABC\0D", 5));
    // The buffer is empty now, so this read waits out its limit and then raises.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(20); }), timeout);
    // A link the stack dropped still gives what it received.
    OnStackThread([&] {
        // The byte arrives before the loss on the same thread, so it is in the buffer by the time
        // the link goes down.
        Fake->OnData(Fake->User, reinterpret_cast<const std::uint8_t *>("Z"), 1);
        Fake->OnEvent(Fake->User, 0x8018);
    });
    EXPECT_FALSE(bt.GetConnected());
    EXPECT_EQ(bt.ReadByte(100), 'Z');
}

TEST_F(WidcommFake, BondUnBondAndInRange)
{
    TBlueToothWidcomm bt(Quick.Widcomm);
    EXPECT_TRUE(bt.Bond(QStringLiteral("4711"), GaugeAddress));
    EXPECT_EQ(Fake->LastPin, "4711");
    // Any pairing result from Tarnlink other than success has to raise; 5 stands for a refusal
    // here, and 0 is a success in the link test at the end.
    Fake->BondResult = 5;
    const QString message = BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("8642"), GaugeAddress); });
    EXPECT_EQ(message, QString::fromUtf8("Bluetooth\u00AE Error: (Unable to authenticate)"));
    // The message may reach the user or a log, so the PIN must not be part of it.
    EXPECT_FALSE(message.contains(QStringLiteral("8642")));
    bt.UnBond(GaugeAddress);
    EXPECT_TRUE(bt.InRange(GaugeAddress));
    Fake->InRangeResult = 0;
    EXPECT_FALSE(bt.InRange(GaugeAddress));
    // The refused pairing is recorded like the accepted one: the binding makes one Tarnlink call
    // per request and does not try again by itself.
    EXPECT_EQ(FakeCalls(*Fake), (std::vector<std::string>{"Bond 00:19:A1:B2:C3:D4", "Bond 00:19:A1:B2:C3:D4",
                                                       "UnBond 00:19:A1:B2:C3:D4", "InRange 00:19:A1:B2:C3:D4",
                                                       "InRange 00:19:A1:B2:C3:D4"}));
}

// An inquiry here adds to the list it is given, whereas the Toshiba one replaces it. Entries
// already present keep their place and their description.
TEST_F(WidcommFake, InquiryAddsNamedDevicesOnceAndKeepsWhatTheListHad)
{
    auto device = [](std::uint8_t last, const std::string &name) {
        // The braces fill the name with zeros, so a shorter name is terminated. One of 248
        // characters leaves no room for a terminator, and the binding has to stop at the end of
        // the field.
        std::pair<std::array<std::uint8_t, 6>, std::array<char, 248>> d{};
        d.first = {0x00, 0x19, 0xA1, 0x00, 0x00, last};
        std::memcpy(d.second.data(), name.data(), std::min<std::size_t>(name.size(), 248));
        return d;
    };
    const std::string full(248, 'W'); // fills the name: no terminator
    // Of these seven, three are added: "Aspen 1", "Hazel" (tab, blanks and control character
    // trimmed off) and the full name. The second device 1 is a repeat, devices 2 and 3 have no
    // name left after trimming, and device 9 is already in the list. With the kept entry that
    // makes 4.
    Fake->Devices = {device(1, "Aspen 1"), device(1, "Aspen again"), device(2, "   "), device(3, ""),
                     device(4, "\t Hazel \x01"), device(5, full), device(9, "Old name")};
    Fake->EndsAfterAsks = 2;
    TGaugeList list;
    TGaugeItem *kept = list.Add();
    kept->Address = 0x0019A1000009ull;
    kept->Description = QStringLiteral("Registered");
    TBlueToothWidcomm bt(Quick.Widcomm);
    bt.Inquiry(list);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetItem(0)->Description, QStringLiteral("Registered"));
    EXPECT_EQ(list.GetItem(1)->Address, 0x0019A1000001ull);
    EXPECT_EQ(list.GetItem(1)->Description, QStringLiteral("Aspen 1"));
    EXPECT_EQ(list.GetItem(2)->Description, QStringLiteral("Hazel"));
    EXPECT_EQ(list.GetItem(3)->Description, QString(248, QLatin1Char('W')));
    // The binding goes on asking until the fake says the inquiry has ended, at the second ask, and
    // not once more.
    EXPECT_EQ(Fake->ContinueAsked, 2);
}

TEST_F(WidcommFake, InquiryStopsAtItsTimeLimit)
{
    // A copy, so that the short limit applies to this test's object alone.
    TWidcommTimings limited = Quick.Widcomm;
    limited.InquiryLimitMs = 30;
    Fake->ContinueLimit = 100000; // Tarnlink would go on and on
    TGaugeList list;
    TBlueToothWidcomm bt(limited);
    bt.Inquiry(list);
    // At least one ask shows that the inquiry ran; fewer than 100000 shows that the time limit
    // ended it and not the fake.
    EXPECT_GE(Fake->ContinueAsked, 1);
    EXPECT_LT(Fake->ContinueAsked, 100000);
}

// Gauges 1 to 5 have the addresses 0xA01 to 0xA05, and the inquiry finds 0xA01 and 0xA03. Only
// gauges of type 0 are judged by what it finds: 5 is removed, while 2 and 4 stay whatever the
// result.
TEST_F(WidcommFake, CheckGaugesKeepsTheBlueToothGaugesTheInquiryFound)
{
    auto device = [](std::uint64_t address) {
        std::pair<std::array<std::uint8_t, 6>, std::array<char, 248>> d{};
        const auto bytes = WidcommAddressToBytes(address);
        std::copy(bytes.begin(), bytes.end(), d.first.begin());
        std::memcpy(d.second.data(), "Gauge", 5);
        return d;
    };
    Fake->Devices = {device(0xA01), device(0xA03)};
    Fake->EndsAfterAsks = 0;
    // This is the program's shared list, not a local one, so it is cleared before use and again at
    // the end to leave nothing for other tests.
    TGaugeList &registered = GaugeList();
    {
        std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
        registered.Clear();
        for (int id : {1, 3}) {
            TGaugeItem *g = registered.Add();
            g->GaugeID = id;
            // An old time, so that any later value shows the gauge was marked as seen. The list is
            // filled once for both cases, and the check after the loop covers them together.
            g->LastSeen = 1;
        }
    }
    const struct
    {
        int StopAtAsk; // 0: never
        QList<std::int32_t> Left;
    } cases[] = {
        {0, {1, 2, 3, 4}}, // 5 not found; 3 kept with AutoConnect off; 2 and 4 other kinds
        {2, {2, 4}},       // told to stop at gauge 4: the Bluetooth gauges left go
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.StopAtAsk);
        TGaugeList list;
        const struct
        {
            std::int32_t Id;
            std::uint8_t Type;
            bool AutoConnect;
        } gauges[] = {{1, 0, true}, {2, 1, true}, {3, 0, false}, {4, 2, true}, {5, 0, true}};
        for (const auto &s : gauges) {
            TGaugeItem *g = list.Add();
            g->GaugeID = s.Id;
            g->GaugeType = s.Type;
            g->AutoConnect = s.AutoConnect;
            g->Address = 0xA00 + static_cast<std::uint64_t>(s.Id);
        }
        int asked = 0;
        TBlueToothWidcomm bt(Quick.Widcomm);
        // True means go on. With StopAtAsk 0 the first half decides and nothing is counted; with
        // 2, the first ask gives 1 < 2 and goes on, the second gives 2 < 2 and stops.
        bt.CheckGauges(list, [&] { return c.StopAtAsk == 0 || ++asked < c.StopAtAsk; });
        QList<std::int32_t> left;
        for (int i = 0; i < list.Count(); ++i)
            left.append(list.GetItem(i)->GaugeID);
        EXPECT_EQ(left, c.Left);
    }
    std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
    EXPECT_GT(registered.FindByGaugeID(1)->LastSeen, 1.0);
    EXPECT_GT(registered.FindByGaugeID(3)->LastSeen, 1.0);
    registered.Clear();
}

// What the destructor calls depends on the link. If it is up, the transport is closed and then the
// port destroyed; if the stack has already dropped it, the port is only destroyed. Each object
// ends with its block, before its calls are compared.
TEST_F(WidcommFake, FreeingAnObjectClosesItsLinkOrFreesItsDroppedPort)
{
    {
        TBlueToothWidcomm bt(Quick.Widcomm);
        bt.Open(GaugeAddress);
    }
    EXPECT_EQ(FakeCalls(*Fake), (std::vector<std::string>{"Create", "TransportOpen 4096 00:19:A1:B2:C3:D4",
                                                       "TransportClose 4096", "Destroy 4096"}));
    {
        TBlueToothWidcomm bt(Quick.Widcomm);
        bt.Open(GaugeAddress);
        OnStackThread([&] { Fake->OnEvent(Fake->User, 16); });
    }
    EXPECT_EQ(FakeCalls(*Fake),
              (std::vector<std::string>{"Create", "TransportOpen 4096 00:19:A1:B2:C3:D4", "Destroy 4096"}));
    {
        TBlueToothWidcomm bt(Quick.Widcomm);
        bt.Open(GaugeAddress);
        OnStackThread([&] { Fake->OnEvent(Fake->User, 16); });
        bt.Open(GaugeAddress); // the dropped port goes before the new one
    }
    // The first Destroy comes before the second Create: opening again frees the dropped port
    // first, so an object never holds two.
    EXPECT_EQ(FakeCalls(*Fake),
              (std::vector<std::string>{"Create", "TransportOpen 4096 00:19:A1:B2:C3:D4", "Destroy 4096", "Create",
                                        "TransportOpen 4096 00:19:A1:B2:C3:D4", "TransportClose 4096",
                                        "Destroy 4096"}));
}

namespace TestBlueToothWidcommImpl {

// The host side of a packet gauge link over a Bluetooth stack object.
class WidcommReal : public WidcommBindingTest
{
protected:
    void SetUp() override
    {
        Stack().Reset();
        Load(TESSALY_WIDCOMM_REAL);
        ASSERT_TRUE(WidcommBinding().Loaded()) << "the real Tarnlink did not load";
    }
    // Checks every test of this fixture for leaks. The objects of the test body are gone by now,
    // so once the binding is unloaded and the stack idle, any object still alive in the stack was
    // never freed.
    void TearDown() override
    {
        WidcommBindingTest::TearDown();
        EXPECT_TRUE(Stack().WaitIdle());
        EXPECT_EQ(Stack().LiveObjects(), 0);
    }
    static TSimWidcommStack &Stack() { return TSimWidcommStack::Instance(); }
};

} // namespace TestBlueToothWidcommImpl

TEST_F(WidcommReal, RadioComesAndGoesWithTheStack)
{
    ASSERT_TRUE(WidcommWaitUntil([] { return WidcommAvailable(); }));
    Stack().SetRadio(false);
    ASSERT_TRUE(WidcommWaitUntil([] { return !WidcommAvailable(); }));
    Stack().SetRadio(true);
    ASSERT_TRUE(WidcommWaitUntil([] { return WidcommAvailable(); }));
}

TEST_F(WidcommReal, AGaugeFoundPairedLinkedAndReadOverTarnlink)
{
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    BlueToothTest::HoldDeck1(gauge);
    gauge.Output = [](QByteArrayView bytes, int) {
        TSimWidcommStack::Instance().Send(GaugeBytes, reinterpret_cast<const std::uint8_t *>(bytes.data()),
                                          static_cast<std::size_t>(bytes.size()));
    };
    TSimBtDevice device;
    device.Address = GaugeBytes;
    device.Name = " Aspen mk4 0815 ";
    device.Pin = "1234";
    TSimServiceRecord tolva;
    tolva.ServiceName = "Tolva SPP";
    tolva.Scn = 5;
    // The Tolva record comes second, after a default one, so the channel check below fails if the
    // binding simply takes the first record.
    device.Records = {TSimServiceRecord{}, tolva};
    device.FarEnd = [&gauge](const std::uint8_t *data, std::size_t n) {
        gauge.Receive(QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(n)), gauge.Baud);
    };
    Stack().AddDevice(device);
    Stack().SetDataBlock(7); // replies arrive in several pieces

    TBlueToothWidcomm bt(Quick.Widcomm);
    TGaugeList found;
    bt.Inquiry(found);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.GetItem(0)->Address, GaugeAddress);
    EXPECT_EQ(found.GetItem(0)->Description, QStringLiteral("Aspen mk4 0815"));

    // The refusal must leave the object usable: the right PIN is tried on the same object next.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("9999"), GaugeAddress); }),
              QString::fromUtf8("Bluetooth\u00AE Error: (Unable to authenticate)"));
    EXPECT_TRUE(bt.Bond(QStringLiteral("1234"), GaugeAddress));
    EXPECT_TRUE(bt.InRange(GaugeAddress));

    bt.Open(GaugeAddress);
    ASSERT_TRUE(bt.GetConnected());
    // Kept as one copy, so that the begin and end iterators below belong to the same vector.
    const std::vector<std::string> calls = Stack().Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OpenClient 00:19:A1:B2:C3:D4 scn 5 mtu 127"), calls.end())
        << "the Tolva record's channel is used";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Security 'Tolva SPP' 0 client"), calls.end());

    {
        // The interface works on bt by reference and ends with this block. After that the test
        // reads from bt directly, and nothing else takes bytes from it.
        TVostrelPacketInterface gaugeInterface(TPacketFamily::AspenMK4);
        gaugeInterface.SetLink(std::make_unique<TBlueToothPacketLink>(bt));
        // The protocol's own time-outs: the replies cross two stack threads.
        gaugeInterface.Wakeup(gauge.Baud);
        bool valid = false;
        TPacketIdentification id;
        gaugeInterface.ReadIdentification(valid, id);
        ASSERT_TRUE(valid);
        EXPECT_EQ(id.SerialNumber, "SN12345");
        ASSERT_TRUE(gaugeInterface.RequestBatchList());
        TBatchItem entry, end;
        ASSERT_TRUE(gaugeInterface.ReadBatchListEntry(3, entry));
        // The gauge holds a single deck, so the second read finds the end of the list and returns
        // false.
        EXPECT_FALSE(gaugeInterface.ReadBatchListEntry(3, end));
        EXPECT_EQ(entry.Name, QStringLiteral("Deck 1"));
        EXPECT_EQ(entry.Slot, 0x1C);
    }

    // The gauge goes away: the link counts as lost, what came before stays.
    gauge.SendLiveLine("12.5 um");
    // 0x8018 is one of the masks that count as a lost link. The notice comes from the stack's
    // side, so the test waits for it before it reads.
    Stack().DropLink(GaugeBytes, 0x8018);
    ASSERT_TRUE(WidcommWaitUntil([&] { return !bt.GetConnected(); }));
    QByteArray line;
    while (bt.DataAvailable())
        line.append(char(bt.ReadByte(100)));
    EXPECT_EQ(line, QByteArray("12.5 um\r\n"));
    // Closing after a loss still has work to do: it frees the port that the dropped link left
    // behind.
    bt.Close();
    EXPECT_EQ(Stack().OpenLinks(), 0);

    // Open again, then free the object with the link up.
    bt.Open(GaugeAddress);
    EXPECT_TRUE(bt.GetConnected());
    // The test ends with the link up on purpose; TearDown then checks that the destructor released
    // everything.
    EXPECT_EQ(Stack().OpenLinks(), 1);
}

// The absent gauge is known to the stack but out of range, so both the probe and the open have to
// fail for it. Gauge 7 has its address and is removed from the list, while gauge 8 is found, kept
// and marked as seen.
TEST_F(WidcommReal, AnAbsentGaugeDoesNotOpenAndCheckGaugesKeepsOnlyThePresentOne)
{
    TSimBtDevice absent;
    absent.Address = GaugeBytes;
    absent.Name = "Aspen";
    absent.InRange = false;
    TSimBtDevice present;
    present.Address = {0x00, 0x19, 0xA1, 0x00, 0x00, 0x07};
    present.Name = "Hazel";
    Stack().AddDevice(absent);
    Stack().AddDevice(present);
    TBlueToothWidcomm bt(Quick.Widcomm);
    EXPECT_FALSE(bt.InRange(GaugeAddress));
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(GaugeAddress); }),
              QString::fromUtf8("Bluetooth\u00AE Error: (Unable to setup connection with device)"));
    EXPECT_FALSE(bt.GetConnected());

    TGaugeList &registered = GaugeList();
    {
        std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
        registered.Clear();
        registered.Add()->GaugeID = 8;
        registered.GetItem(0)->LastSeen = 1;
    }
    TGaugeList list;
    const struct
    {
        std::int32_t Id;
        std::uint64_t Address;
    } gauges[] = {{7, GaugeAddress}, {8, 0x0019A1000007ull}};
    for (const auto &s : gauges) {
        TGaugeItem *g = list.Add();
        g->GaugeID = s.Id;
        g->Address = s.Address;
    }
    // An empty function is passed, so CheckGauges must work without anyone to ask whether to go
    // on.
    bt.CheckGauges(list, {});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->GaugeID, 8);
    std::lock_guard<std::recursive_mutex> lock(registered.LockObject());
    EXPECT_GT(registered.FindByGaugeID(8)->LastSeen, 1.0);
    registered.Clear();
}

// With every channel's debug on, a link logs its opening, pairing again and
// closing, and neither PIN it was given.
TEST_F(WidcommFake, ALinkLogsOpeningPairingAgainAndClosingButNeverAPin)
{
    constexpr std::uint64_t Gauge = 0x0019A1B2C3D4ull;
    const QString pin = QStringLiteral("73519");
    const QString oldPin = QStringLiteral("28461");
    // Capturing starts before the link is made and is read after the link has gone, so the lines
    // cover its whole life.
    TLogCapture capture(QStringLiteral("*.debug=true"));
    {
        TBlueToothLink link(std::make_unique<TBlueToothWidcomm>());
        bool paired = true;
        // The gauge refuses the pairing, the first time and again.
        Fake->BondResult = 5;
        // The result stays at refusal, so the second attempt fails as well and the error reaches
        // the caller.
        EXPECT_ANY_THROW(link.OpenLink(true, Gauge, pin, oldPin, paired));
        EXPECT_EQ(Fake->LastPin, pin.toStdString()) << "the PIN did reach the stack";
        // Then takes it.
        Fake->BondResult = 0;
        // The same link object is used again: a failed opening must not prevent a later one.
        link.OpenLink(true, Gauge, pin, oldPin, paired);
        EXPECT_TRUE(paired);
        EXPECT_TRUE(link.Connected());
        link.Close();
    }
    const QStringList lines = capture.Lines();
    EXPECT_TRUE(capture.Has({QStringLiteral("Bluetooth link to 0019A1B2C3D4 opening, pairing anew")}))
        << capture.Text();
    EXPECT_TRUE(capture.Has({QStringLiteral("Link not opened, pairing again")}));
    EXPECT_TRUE(capture.Has({QStringLiteral("Bluetooth link to 0019A1B2C3D4 not opened")}));
    EXPECT_TRUE(capture.Has({QStringLiteral("Bluetooth link to 0019A1B2C3D4 open, paired")}));
    EXPECT_TRUE(capture.Has({QStringLiteral("Bluetooth link to 0019A1B2C3D4 closing")}));
    // Neither PIN shares its digits with the logged address, so a match in any line can only come
    // from a PIN.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(pin) || line.contains(oldPin)) << line.toStdString();
}
