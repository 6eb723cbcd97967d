// The system stack binding over our BlueZ layer: the real radio library
// (libirprops.so) against python-dbusmock's BlueZ on a private bus, the
// stand-in socket library joining the link to a simulated packet gauge;
// and the real libraries on a machine without BlueZ or an adapter.
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/bluetooth/UnitBlueToothMicrosoft.h"
#include "comms/links/UnitBlueToothLink.h"
#include "comms/packet/UnitVostrelPacketInterface.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"
#include "platform/bluetooth/UnitSocketApi.h"
#include "tests/comms/bluetooth/BlueToothPacketLink.h"
#include "tests/comms/bluetooth/BlueToothTestSupport.h"
#include "tests/common/TestLogCapture.h"
#include "tests/sim/UnitSimBluez.h"
#include "tests/sim/UnitSimBluezDiscovery.h"
#include "tests/sim/UnitSimPacketGauge.h"
#include "tests/sim/UnitSimSocket.h"

#include <QElapsedTimer>
#include <QThread>
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

namespace TestBlueToothMicrosoftImpl {

// Addresses are 48-bit numbers with the first printed byte highest, so 0x0019A1000001 is
// "00:19:A1:00:00:01" in the mock's parameters and dev_00_19_A1_00_00_01 in a BlueZ object path.
// The three spellings have to change together.
constexpr std::uint64_t GaugeA = 0x0019A1000001ull;
constexpr std::uint64_t GaugeB = 0x0019A1000002ull;
constexpr std::uint64_t GaugeC = 0x0019A1000003ull;
const char *const PathA = "/org/bluez/hci0/dev_00_19_A1_00_00_01";

// The limit is generous because callers assert the result: a condition that has not come true by
// then fails the test instead of hanging it.
bool MsWaitUntil(const std::function<bool()> &condition)
{
    return GaugeThreadTest::WaitUntil(condition, 20000);
}

// These three texts are compared whole with what a failing call raises, so a change of wording in
// the stack, or of the registered sign's encoding, fails the tests.
const QString SetupFailed = QString::fromUtf8("Bluetooth\u00AE Error: (Unable to setup connection with device)");
const QString AuthFailed = QString::fromUtf8("Bluetooth\u00AE Error: (Unable to authenticate)");
const QString ReadTimeout = QString::fromUtf8("Bluetooth\u00AE Error: (Read Timeout)");

// The stand-in socket library the binding loaded.
struct TWsStub
{
    void (*Offer)(std::uint64_t, int) = nullptr;
    void (*SetPresent)(std::uint64_t, int) = nullptr;
    std::uint32_t (*LastConnect)(std::uint8_t *) = nullptr;
    void (*Reset)() = nullptr;
    void *Handle = nullptr;

    // Opening a file that is already loaded yields the same library instance, so these hooks act
    // on the state that the binding's connections use. The handle held here also keeps that state
    // alive when the binding unloads its own.
    bool Load()
    {
        Handle = ::dlopen(TESSALY_MS_BLUEZ "/libws2_32.so", RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            return false;
        Offer = reinterpret_cast<decltype(Offer)>(::dlsym(Handle, "stub_ws_offer"));
        SetPresent = reinterpret_cast<decltype(SetPresent)>(::dlsym(Handle, "stub_ws_set_present"));
        LastConnect = reinterpret_cast<decltype(LastConnect)>(::dlsym(Handle, "stub_ws_last_connect"));
        Reset = reinterpret_cast<decltype(Reset)>(::dlsym(Handle, "stub_ws_reset"));
        // A missing hook makes the load fail as a whole, so a test never calls through a null
        // pointer; the destructor still closes the handle.
        return Offer && SetPresent && LastConnect && Reset;
    }
    ~TWsStub()
    {
        if (Handle)
            ::dlclose(Handle);
    }
};

// The radio library the binding loaded, called directly for the codes its
// pairing answers.
struct TIrprops
{
    // Entry points looked up by name; SetPairSearch is the extra one that sets how long pairing
    // searches for an unknown gauge.
    TBtAuthenticateDevice Authenticate = nullptr;
    TBtRemoveDevice Remove = nullptr;
    TBtSetPairSearchMs SetPairSearch = nullptr;
    void *Handle = nullptr;

    // Works like TWsStub's Load, on the radio library: all three entry points must be found, and
    // the handle stays open until destruction.
    bool Load()
    {
        Handle = ::dlopen(TESSALY_MS_BLUEZ "/libirprops.so", RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            return false;
        Authenticate = reinterpret_cast<TBtAuthenticateDevice>(::dlsym(Handle, "BluetoothAuthenticateDevice"));
        Remove = reinterpret_cast<TBtRemoveDevice>(::dlsym(Handle, "BluetoothRemoveDevice"));
        SetPairSearch = reinterpret_cast<TBtSetPairSearchMs>(::dlsym(Handle, "BluezSetPairSearchMs"));
        return Authenticate && Remove && SetPairSearch;
    }
    // Calls the library's pairing directly, without TBlueToothMicrosoft, which would turn the
    // result code into an exception or a bool. Passes no parent window and no particular radio.
    std::uint32_t Pair(std::uint64_t address, const QString &pin) const
    {
        TBtDeviceInfo info;
        std::memset(&info, 0, sizeof info);
        // The structure states its own size, as Win32 structures of this kind do; everything apart
        // from size and address stays zero.
        info.Size = sizeof info;
        info.Address = address;
        // Kept in a local so the pointer stays valid during the call. The length counts UTF-16
        // units without the terminator: "4721" is passed as 4.
        const std::u16string text = pin.toStdU16String();
        return Authenticate(nullptr, nullptr, &info, reinterpret_cast<const TBtNameChar *>(text.c_str()),
                            static_cast<std::uint32_t>(text.size()));
    }
    ~TIrprops()
    {
        if (Handle)
            ::dlclose(Handle);
    }
};

// Brings gauges in range (the mock's AddGauge, in order) once the adapter
// announces that a discovery runs; Added tells whether it came to that.
class TGaugeOnDiscovery
{
public:
    // The discovery subscription is a member and so exists before this body runs; build the object
    // before the pairing starts, or the announcement could be missed. Without a subscription no
    // thread starts and Added stays false. The mock is held by reference and must outlive the
    // thread, while the gauge list is copied.
    TGaugeOnDiscovery(TSimBluez &bluez, const QStringList &gauges)
    {
        if (!FDiscovery.Subscribed())
            return;
        FThread = std::thread([this, &bluez, gauges] {
            bool added = FDiscovery.WaitFor(true);
            // The && stops at the first failure: if no discovery was announced, or one gauge could
            // not be added, the remaining gauges are not brought in either.
            for (const QString &gauge : gauges)
                added = added && bluez.CallMock(QStringLiteral("AddGauge"), {QStringLiteral("string:") + gauge});
            Added = added;
        });
    }
    // A std::thread destroyed while still joinable ends the process, so the thread is joined here
    // even when a failed assertion left the test early.
    ~TGaugeOnDiscovery() { Join(); }
    // Can be called repeatedly, since after the first join the thread is no longer joinable. Tests
    // call it before they read Added, which is final only then.
    void Join()
    {
        if (FThread.joinable())
            FThread.join();
    }
    std::atomic<bool> Added{false};

private:
    // Declared before the thread that uses it; the destructor joins first, so the subscription
    // outlives the wait.
    TSimBluezDiscovery FDiscovery;
    std::thread FThread;
};

class MicrosoftBluez : public ::testing::Test
{
protected:
    // A machine lacking what the mock needs skips the test before anything is loaded. Otherwise
    // the private bus is chosen first, then the timings are shortened, and only then does the
    // binding load, because loading hands over Quick.BlueTooth.
    void SetUp() override
    {
        const QString missing = TSimBluez::Missing();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        TSimBluez::UseBus();
        Quick.BlueTooth.RadioPollMs = 2;
        Quick.Microsoft.BondSleepMs = 1;
        Quick.Microsoft.CloseSleepMs = 1;
        Quick.Microsoft.ClosePollMs = 1;
        Quick.Microsoft.CloseWaitMs = 2000;
        Quick.Microsoft.NameWaitMs = 300;
        Quick.Microsoft.InquiryMultiplier = 0;
        Quick.Microsoft.NamePollMs = 5;
        Quick.Microsoft.PairSearchMs = 300; // a gauge that is not there is looked for that long
        // Set before the assertions below so that TearDown also cleans up after a SetUp that fails
        // halfway.
        FStarted = true;
        ASSERT_TRUE(Ws.Load()) << ::dlerror();
        // Clears what an earlier test offered or marked present, as the library's state can
        // outlast a single test.
        Ws.Reset();
        Load(TESSALY_MS_BLUEZ);
        ASSERT_TRUE(MicrosoftBinding().Loaded());
    }
    // Runs after a skipped SetUp too, hence the early return. The stacks are finalized while the
    // mock still runs, and the mock's log is printed before the mock is stopped.
    void TearDown() override
    {
        if (!FStarted)
            return;
        FinalizeBlueToothStacks();
        SetBlueToothLibraryFolder(QString());
        if (HasFailure())
            std::cerr << "BlueZ mock log:\n" << Bluez.Log().toStdString();
        Bluez.Stop();
    }
    void Load(const char *folder)
    {
        FinalizeBlueToothStacks();
        SetBlueToothLibraryFolder(QString::fromUtf8(folder));
        // Only the common timings are given here. Quick.Microsoft goes to each TBlueToothMicrosoft
        // at construction, so a test that changes it does so before building the object.
        InitializeBlueToothStacks(Quick.BlueTooth);
    }
    // The radio is found by polling, so a started mock is not visible at once and the wait is
    // needed before a test uses the stack. A failed assertion leaves only this function; a caller
    // that must stop as well has to check for it.
    void StartBluez(const char *parameters)
    {
        ASSERT_TRUE(Bluez.Start(parameters)) << Bluez.Error.toStdString();
        ASSERT_TRUE(MsWaitUntil([] { return MicrosoftAvailable(); })) << "no radio seen";
    }
    // Whether hci0 reports a discovery running.
    bool Discovering()
    {
        // Searches the printed reply for "boolean true", so a reply without that text counts as no
        // discovery. This asks the adapter for its present state, where the log shows only the
        // calls made.
        return Bluez
            .Call(QStringLiteral("/org/bluez/hci0"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                  {QStringLiteral("string:org.bluez.Adapter1"), QStringLiteral("string:Discovering")})
            .contains(QStringLiteral("boolean true"));
    }

    TSimBluez Bluez;
    TWsStub Ws;
    TCommsTimings Quick;
    // False until SetUp has passed its skip check; it tells TearDown whether there is anything to
    // undo.
    bool FStarted = false;
};

} // namespace TestBlueToothMicrosoftImpl

using namespace TestBlueToothMicrosoftImpl;

// The highest of the six bytes comes first, and each is padded to two digits: the 0x00 at the top
// of 0x0019A1B2C3D4 prints as "00", and address 0 still gives six pairs.
TEST(MicrosoftAddresses, TextOfSixUpperCasePairs)
{
    EXPECT_EQ(MicrosoftAddressToText(0x0019A1B2C3D4ull), QStringLiteral("00:19:A1:B2:C3:D4"));
    EXPECT_EQ(MicrosoftAddressToText(0xFFFFFFFFFFFFull), QStringLiteral("FF:FF:FF:FF:FF:FF"));
    EXPECT_EQ(MicrosoftAddressToText(0), QStringLiteral("00:00:00:00:00:00"));
}

// The socket library, real and stand-in, refuses an RFCOMM channel outside
// 1-30 and a device address above 48 bits before it uses the socket; those in
// range get as far as the connection (which a local socket then fails
// otherwise).
TEST(MicrosoftSockets, ChannelsOutsideOneToThirtyAndAddressesAbove48BitsAreRefused)
{
    for (const char *folder : {TESSALY_BLUEZ_BUILT, TESSALY_MS_BLUEZ}) {
        SCOPED_TRACE(folder);
        void *library = ::dlopen((std::string(folder) + "/libws2_32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(library) << ::dlerror();
        const auto startup = reinterpret_cast<TWsStartup>(::dlsym(library, "WSAStartup"));
        const auto cleanup = reinterpret_cast<TWsCleanup>(::dlsym(library, "WSACleanup"));
        const auto connect = reinterpret_cast<TWsConnect>(::dlsym(library, "ws2_connect"));
        const auto lastError = reinterpret_cast<TWsGetLastError>(::dlsym(library, "WSAGetLastError"));
        ASSERT_TRUE(startup && cleanup && connect && lastError);
        TWsData data{};
        ASSERT_EQ(startup(0x0202, &data), 0);
        // The rows sit on both sides of the limits: channel 30 passes and 31 does not;
        // 0xFFFFFFFFFFFF is the largest 48-bit address and 1 << 48 the first beyond it. GaugeA
        // with bit 63 set has valid lower bits, so a check that first cut the address to 48 bits
        // would wrongly accept it.
        const struct
        {
            std::uint64_t Address;
            std::uint32_t Channel;
            bool Refused;
        } cases[] = {
            {GaugeA, 1, false},          {GaugeA, 30, false},          {GaugeA, 31, true},
            {GaugeA, 255, true},         {GaugeA, 0xFFFFFFFFu, true},  {0xFFFFFFFFFFFFull, 1, false},
            {1ull << 48, 1, true},       {GaugeA | 1ull << 63, 5, true}, {~0ull, 30, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(c.Address) + " channel " + std::to_string(c.Channel));
            int fds[2];
            // A fresh local pair for each row, so a failed connection cannot influence the next
            // one. It stands where a Bluetooth socket would be and needs no adapter.
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            TWsBluetoothAddress a{};
            a.Family = WsAfBluetooth;
            a.Address = c.Address;
            a.Port = c.Channel;
            const int32_t r = connect(TWsSocket(fds[0]), &a, sizeof a);
            // The last error has meaning only after a failure, so a successful connect counts as
            // error 0.
            const int32_t error = r == 0 ? 0 : lastError();
            if (c.Refused) {
                EXPECT_EQ(r, WS_SOCKET_ERROR);
                EXPECT_EQ(error, WsErrInvalid);
            } else {
                // Accepted arguments may still fail to connect; the only outcome ruled out is the
                // error for invalid arguments.
                EXPECT_NE(error, WsErrInvalid);
            }
            ::close(fds[0]);
            ::close(fds[1]);
        }
        EXPECT_EQ(cleanup(), 0);
        ::dlclose(library);
    }
}

// No mock is started here, so the binding is loaded but finds no BlueZ on the bus.
TEST_F(MicrosoftBluez, WithoutBluezNoRadioAndEveryOperationFailsAtOnce)
{
    QThread::msleep(20); // polls that find no bus
    EXPECT_FALSE(MicrosoftAvailable());
    EXPECT_EQ(DetectBlueToothStack(), BlueToothStackNone);
    TBlueToothMicrosoft bt(Quick.Microsoft);
    TGaugeList list;
    // The entry shows that an inquiry empties the list even when there is no radio to ask.
    list.Add()->Description = QStringLiteral("left from before");
    bt.Inquiry(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("1234"), GaugeA); }), AuthFailed);
    EXPECT_FALSE(bt.InRange(GaugeA));
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(GaugeA); }), SetupFailed);
    EXPECT_FALSE(bt.GetConnected());
    // Forgetting and closing must be harmless without a radio or a link: neither is wrapped in
    // Raised, so an exception from them would fail the test.
    bt.UnBond(GaugeA);
    bt.Close();
    EXPECT_EQ(bt.GetAddress(), 0u);
}

// Takes the radio through three states: a powered adapter, no BlueZ at all, and BlueZ back with
// its adapter switched off.
TEST_F(MicrosoftBluez, RadioFollowsThePoweredAdapters)
{
    StartBluez(R"({"adapters": [{"name": "hci0"}]})");
    EXPECT_EQ(DetectBlueToothStack(), BlueToothStackMicrosoft);
    auto stack = CreateBlueToothStack(Quick);
    EXPECT_NE(dynamic_cast<TBlueToothMicrosoft *>(stack.get()), nullptr);
    Bluez.Stop();
    ASSERT_TRUE(MsWaitUntil([] { return !MicrosoftAvailable(); }));
    ASSERT_TRUE(Bluez.Start(R"({"adapters": [{"name": "hci0", "powered": false}]})")) << Bluez.Error.toStdString();
    // That something does not appear cannot be waited for as a condition, so the test allows 50
    // ms, about 25 rounds of the 2 ms radio poll, before it looks.
    QThread::msleep(50);
    EXPECT_FALSE(MicrosoftAvailable()); // an adapter switched off is no radio
}

TEST_F(MicrosoftBluez, InquiryListsNamedDevicesOnceAcrossRadios)
{
    // Longer than a device name may be, to see it cut.
    const std::string longName(300, 'L');
    const std::string parameters =
        R"({"adapters": [{"name": "hci0"}, {"name": "hci1"}], "gauges": [
            {"adapter": "hci0", "address": "00:19:A1:00:00:01", "name": "Vostrel-Aspen/4 1"},
            {"adapter": "hci1", "address": "00:19:A1:00:00:01", "name": "Vostrel-Aspen/4 1"},
            {"adapter": "hci0", "address": "00:19:A1:00:00:02"},
            {"adapter": "hci1", "address": "00:19:A1:00:00:03", "name": ")" + longName + R"("},
            {"adapter": "hci1", "address": "00:19:A1:00:00:04", "name": "Gr\u00fc\u00dfe \ud83d\ude00"}]})";
    // Five entries become three: gauge 1 is seen by both radios and merged, gauge 2 has no name
    // and is dropped, and 3 and 4 remain.
    StartBluez(parameters.c_str());
    TBlueToothMicrosoft bt(Quick.Microsoft);
    TGaugeList list;
    bt.Inquiry(list);
    ASSERT_EQ(list.Count(), 3) << "the unnamed device is dropped, the doubly seen one listed once";
    EXPECT_EQ(list.GetItem(0)->Address, GaugeA);
    EXPECT_EQ(list.GetItem(0)->Description, QStringLiteral("Vostrel-Aspen/4 1"));
    EXPECT_EQ(list.GetItem(1)->Address, GaugeC);
    // The 300 letters are cut to 248, the longest name Bluetooth allows.
    EXPECT_EQ(list.GetItem(1)->Description, QString(248, QLatin1Char('L')));
    // The raw string leaves the escapes to the JSON reader, where the last two form a surrogate
    // pair for one character, U+1F600; the name must come through as that single character.
    EXPECT_EQ(list.GetItem(2)->Description, QString::fromUtf8("Gr\u00fc\u00dfe \U0001F600"));

    // A name that arrives while the scan is repeated keeps its device; a
    // new inquiry asks every radio to discover.
    TMicrosoftTimings waitForNames = Quick.Microsoft;
    // The wait for names has to outlast the 1500 ms after which the other thread names gauge 2,
    // with room for a slow machine.
    waitForNames.NameWaitMs = 20000;
    waitForNames.InquiryMultiplier = 1;
    TBlueToothMicrosoft patient(waitForNames);
    std::thread namer([this] {
        QThread::msleep(1500);
        Bluez.CallMock(QStringLiteral("SetGaugeName"),
                       {QStringLiteral("string:hci0"), QStringLiteral("string:00:19:A1:00:00:02"),
                        QStringLiteral("string:Vostrel Rowan/1 5")});
    });
    patient.Inquiry(list);
    // Joined before the next ASSERT, which would otherwise leave the test with a joinable thread
    // and end the process.
    namer.join();
    // The same list is filled anew, not added to: the three from before plus gauge 2, now named,
    // make four.
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetItem(list.IndexOfAddress(GaugeB))->Description, QStringLiteral("Vostrel Rowan/1 5"));
    // The log spans both inquiries; with two radios the total is one start per radio, matched by
    // as many stops.
    EXPECT_EQ(Bluez.Log().count(QStringLiteral("StartDiscovery")), 2);
    EXPECT_EQ(Bluez.Log().count(QStringLiteral("StopDiscovery")), 2);
}

TEST_F(MicrosoftBluez, PairingGivesThePinOnlyToTheGaugeBeingPaired)
{
    // Gauge C is set up to ask for a PIN under A's object path, which lets the test see whether
    // the agent checks who is asking.
    StartBluez(R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "A", "pin": "1234"},
        {"address": "00:19:A1:00:00:02", "name": "B", "pin": "0000"},
        {"address": "00:19:A1:00:00:03", "name": "C", "pin": "1234",
         "ask_for": "/org/bluez/hci0/dev_00_19_A1_00_00_01"}]})");
    TBlueToothMicrosoft bt(Quick.Microsoft);
    // Bond tells a new pairing (true) from one that already existed (false); a failure is raised
    // instead of returned.
    EXPECT_TRUE(bt.Bond(QStringLiteral("1234"), GaugeA));
    EXPECT_FALSE(bt.Bond(QStringLiteral("1234"), GaugeA)) << "already paired: no error";
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("9999"), GaugeB); }), AuthFailed);
    // C's pairing asks for A's PIN: the agent refuses.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("1234"), GaugeC); }), AuthFailed);
    // Longer than any Bluetooth PIN: refused before BlueZ is asked.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("12345678901234567"), GaugeB); }), AuthFailed);
    // The mock has no gauge at this address, so the pairing searches for the 300 ms set in SetUp
    // and then fails with the same text as a wrong PIN.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("1234"), 0x0019A10000FFull); }), AuthFailed);

    const QString log = Bluez.Log();
    EXPECT_TRUE(log.contains(QStringLiteral("dev_00_19_A1_00_00_01: PIN accepted"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("dev_00_19_A1_00_00_02: wrong PIN")));
    EXPECT_TRUE(log.contains(QStringLiteral("dev_00_19_A1_00_00_03: agent answered org.bluez.Error.Rejected")));
    // B was tried twice, with "9999" and with 17 digits. The single line is the wrong PIN, which
    // proves that the second try did not reach the gauge.
    EXPECT_EQ(log.count(QStringLiteral("dev_00_19_A1_00_00_02:")), 1);
    EXPECT_EQ(log.count(QStringLiteral(" UnregisterAgent ")), log.count(QStringLiteral(" RegisterAgent ")))
        << "every agent goes with its pairing";
    // PINs must not show up in what BlueZ is seen to do. The 17-digit one begins with "1234", so
    // this check covers it too.
    EXPECT_FALSE(log.contains(QStringLiteral("1234")) || log.contains(QStringLiteral("9999")));

    // Forgetting a paired gauge removes its whole device object from BlueZ, so its path is gone
    // from the list of managed objects.
    bt.UnBond(GaugeA);
    EXPECT_FALSE(Bluez.Call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager.GetManagedObjects"))
                     .contains(QString::fromLatin1(PathA)));
}

// A gauge that asks for a passkey gets the PIN as a number only when the PIN
// is all digits and at most six of them (what a passkey can hold); any other
// PIN is refused, never cut or read as another number.
TEST_F(MicrosoftBluez, APinIsAPasskeyOnlyWhenItHasAtMostSixDigits)
{
    // Each gauge's own PIN equals the one given below, so a refusal can come only from the form of
    // the PIN, not from a mismatch.
    StartBluez(R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "A", "pin": "123456", "asks": "passkey"},
        {"address": "00:19:A1:00:00:02", "name": "B", "pin": "1234567", "asks": "passkey"},
        {"address": "00:19:A1:00:00:03", "name": "C", "pin": "12a4", "asks": "passkey"}]})");
    TBlueToothMicrosoft bt;
    EXPECT_TRUE(bt.Bond(QStringLiteral("123456"), GaugeA));
    // Seven digits exceed 999999, the largest passkey; cut to six they would be 123456, a
    // different number.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("1234567"), GaugeB); }), AuthFailed);
    // Reading digits up to the first letter would turn "12a4" into 12; the agent has to reject it
    // instead.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Bond(QStringLiteral("12a4"), GaugeC); }), AuthFailed);
    const QString log = Bluez.Log();
    EXPECT_TRUE(log.contains(QStringLiteral("dev_00_19_A1_00_00_01: PIN accepted"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("dev_00_19_A1_00_00_02: agent answered org.bluez.Error.Rejected")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("dev_00_19_A1_00_00_03: agent answered org.bluez.Error.Rejected")))
        << log.toStdString();
}

TEST_F(MicrosoftBluez, ALinkCarriesThePacketProtocolToTheGauge)
{
    StartBluez(R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "Vostrel-Aspen/4 1", "paired": true, "connected": true}]})");
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    BlueToothTest::HoldDeck1(gauge);
    // The gauge model is driven both by bytes arriving at the peer and by the live line sent
    // further down; the lock keeps the two apart.
    std::mutex gaugeLock;
    std::unique_ptr<TSimSocketPeer> peer;
    peer = std::make_unique<TSimSocketPeer>([&](QByteArrayView bytes) {
        std::lock_guard<std::mutex> lock(gaugeLock);
        gauge.Receive(bytes, gauge.Baud);
    });
    // Set once the peer exists, because the gauge's answers go out through it. Gauge and peer
    // refer to each other, so both stay alive until the test ends.
    gauge.Output = [&](QByteArrayView bytes, int) { peer->Send(bytes); };

    TBlueToothMicrosoft bt(Quick.Microsoft);
    EXPECT_FALSE(bt.InRange(GaugeA));
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(GaugeA); }), SetupFailed) << "nobody answers yet";
    Ws.SetPresent(GaugeA, 1);
    EXPECT_TRUE(bt.InRange(GaugeA));
    Ws.Offer(GaugeA, peer->TakeHostEnd());
    bt.Open(GaugeA);
    EXPECT_EQ(bt.GetAddress(), GaugeA);
    EXPECT_TRUE(bt.GetConnected());
    std::uint8_t serviceClass[16] = {};
    EXPECT_EQ(Ws.LastConnect(serviceClass), 0u) << "channel looked up by the stack";
    const std::uint8_t serialPort[16] = {0x01, 0x11, 0, 0, 0, 0, 0, 0x10, 0x80, 0, 0, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    EXPECT_EQ(std::memcmp(serviceClass, serialPort, 16), 0);

    {
        // The block ends the packet interface before the test goes on reading from bt directly.
        // The link given to it refers to bt and does not own it.
        TVostrelPacketInterface gaugeInterface(TPacketFamily::AspenMK4);
        gaugeInterface.SetLink(std::make_unique<TBlueToothPacketLink>(bt));
        gaugeInterface.Wakeup(gauge.Baud);
        bool valid = false;
        TPacketIdentification id;
        gaugeInterface.ReadIdentification(valid, id);
        ASSERT_TRUE(valid);
        EXPECT_EQ(id.SerialNumber, "SN12345");
        ASSERT_TRUE(gaugeInterface.RequestBatchList());
        TBatchItem entry, end;
        ASSERT_TRUE(gaugeInterface.ReadBatchListEntry(3, entry));
        // The simulated gauge holds one batch, so the second read reports the end of the list by
        // returning false.
        EXPECT_FALSE(gaugeInterface.ReadBatchListEntry(3, end));
        EXPECT_EQ(entry.Name, QStringLiteral("Deck 1"));
    }

    // The gauge goes away: what it sent before is still read, then the
    // link fails as a time-out and BlueZ no longer reports it connected.
    {
        // The line is written to the socket before the hangup, so its bytes are already waiting
        // when the peer goes.
        std::lock_guard<std::mutex> lock(gaugeLock);
        gauge.SendLiveLine("12.5 um");
    }
    peer->Hangup();
    ASSERT_TRUE(Bluez.CallMock(QStringLiteral("DisconnectDevice"),
                               {QStringLiteral("string:hci0"), QStringLiteral("string:00:19:A1:00:00:01")}));
    QByteArray line;
    // Nine bytes: seven for "12.5 um" and two for the CR and LF the gauge adds. The next read
    // finds nothing left and fails.
    for (int i = 0; i < 9; ++i)
        line.append(char(bt.ReadByte(5000)));
    EXPECT_EQ(line, QByteArray("12.5 um\r\n"));
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(5000); }), ReadTimeout);
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.WriteString("ping"); }), ReadTimeout);
    EXPECT_FALSE(bt.GetConnected());
    bt.Close();
    EXPECT_EQ(bt.GetAddress(), 0u);
    // After Close a read raises the time-out even with a wait of 0; it does not return a byte
    // value.
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(0); }), ReadTimeout);
}

TEST_F(MicrosoftBluez, RealSocketsWithoutAnAdapterFailCleanly)
{
    Load(TESSALY_BLUEZ_BUILT); // the real radio and socket libraries
    ASSERT_TRUE(MicrosoftBinding().Loaded());
    TBlueToothMicrosoft bt(Quick.Microsoft);
    EXPECT_FALSE(bt.InRange(GaugeA));
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(GaugeA); }), SetupFailed);
    // Asking whether data is there answers false on a closed link, whereas reading raises.
    EXPECT_FALSE(bt.DataAvailable());
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(10); }), ReadTimeout);
}

// A gauge paired before with another PIN: the link forgets that pairing, so
// BlueZ no longer knows the gauge; pairing finds it again with a discovery
// (the gauge shows up only once one runs), pairs with the new PIN, and the
// link carries the packet protocol to the gauge. No PIN is logged.
TEST_F(MicrosoftBluez, AGaugeWithANewPinIsFoundAgainAfterItsOldPairingIsForgotten)
{
    StartBluez(R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "Vostrel-Aspen/4 1", "pin": "4721", "paired": true}]})");
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    BlueToothTest::HoldDeck1(gauge);
    std::mutex gaugeLock;
    auto peer = std::make_unique<TSimSocketPeer>([&](QByteArrayView bytes) {
        std::lock_guard<std::mutex> lock(gaugeLock);
        gauge.Receive(bytes, gauge.Baud);
    });
    gauge.Output = [&](QByteArrayView bytes, int) { peer->Send(bytes); };
    // Presence and the socket end are prepared before OpenLink, because pairing and connecting
    // happen inside that one call.
    Ws.SetPresent(GaugeA, 1);
    Ws.Offer(GaugeA, peer->TakeHostEnd());

    const QString pin = QStringLiteral("4721");
    const QString oldPin = QStringLiteral("3390");
    // Debug messages are captured as well, so a PIN written at the most detailed level would be
    // found; the capture has to begin before the link is opened.
    TLogCapture capture(QStringLiteral("*.debug=true"));
    // Built before the link opens, so that its subscription is in place when the pairing starts
    // its discovery.
    TGaugeOnDiscovery inRange(Bluez, {QStringLiteral(R"({"address": "00:19:A1:00:00:01", "name": "Vostrel-Aspen/4 1", "pin": "4721"})")});
    // Long enough never to end before the gauge shows up, however slow the machine.
    Quick.Microsoft.PairSearchMs = 120000;
    // The longer search time is set before this line, as the stack receives its timings at
    // construction.
    auto link = std::make_unique<TBlueToothLink>(std::make_unique<TBlueToothMicrosoft>(Quick.Microsoft));
    // Refers to the object that link owns. Ownership later moves to the packet interface, so bt
    // must not be used after that block.
    TBlueToothLink &bt = *link;
    bool paired = false;
    // Given both PINs, the link drops the old pairing and pairs again with the new PIN; paired
    // reports that a new pairing was made.
    EXPECT_NO_THROW(bt.OpenLink(true, GaugeA, pin, oldPin, paired));
    inRange.Join();
    ASSERT_TRUE(inRange.Added) << "no discovery ran";
    EXPECT_TRUE(paired);
    // BlueZ counts the gauge connected once the link is up.
    ASSERT_TRUE(Bluez.CallMock(QStringLiteral("ConnectDevice"),
                               {QStringLiteral("string:hci0"), QStringLiteral("string:00:19:A1:00:00:01")}));
    ASSERT_TRUE(bt.Connected());
    {
        TVostrelPacketInterface gaugeInterface(TPacketFamily::AspenMK4);
        // The interface takes the link over and destroys it at the end of the block, unlike the
        // test above, which lends it one.
        gaugeInterface.SetLink(std::move(link));
        gaugeInterface.Wakeup(gauge.Baud);
        bool valid = false;
        TPacketIdentification id;
        gaugeInterface.ReadIdentification(valid, id);
        ASSERT_TRUE(valid);
        EXPECT_EQ(id.SerialNumber, "SN12345");
        ASSERT_TRUE(gaugeInterface.RequestBatchList());
        TBatchItem entry;
        ASSERT_TRUE(gaugeInterface.ReadBatchListEntry(3, entry));
        EXPECT_EQ(entry.Name, QStringLiteral("Deck 1"));
    }

    const QString log = Bluez.Log();
    // Exact counts: the old pairing is forgotten once, and one discovery is enough to find the
    // gauge again.
    EXPECT_EQ(log.count(QStringLiteral(" RemoveDevice ")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("StartDiscovery")), 1);
    EXPECT_EQ(log.count(QStringLiteral("StopDiscovery")), 1);
    EXPECT_FALSE(Discovering());
    EXPECT_EQ(log.count(QStringLiteral("dev_00_19_A1_00_00_01: PIN accepted")), 1);
    // The gauge's own PIN stands in the line that brought it in range.
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        // The AddGauge call carries the gauge's description, PIN included, as its argument, so
        // that line is exempt; all others must be free of both PINs.
        if (!line.contains(QStringLiteral(" AddGauge "))) {
            EXPECT_FALSE(line.contains(pin) || line.contains(oldPin)) << line.toStdString();
        }
    }
    for (const QString &line : capture.Lines())
        EXPECT_FALSE(line.contains(pin) || line.contains(oldPin)) << line.toStdString();
}

// A gauge that does not show up: each of the link's two pairings looks for
// it as long as the stack's timings say, stops the discovery, and the link
// fails as a pairing that failed.
TEST_F(MicrosoftBluez, AGaugeThatNeverShowsUpFailsTheLinkAfterTheSearchTime)
{
    // BlueZ knows the gauge at first; the link's own forgetting removes it, and nothing here
    // brings it back.
    StartBluez(R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "Vostrel-Aspen/4 1", "pin": "4721", "paired": true}]})");
    Quick.Microsoft.PairSearchMs = 400;
    TBlueToothLink link(std::make_unique<TBlueToothMicrosoft>(Quick.Microsoft));
    // Starts as true so that the false expected below proves that OpenLink wrote it.
    bool paired = true;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(BlueToothTest::Raised([&] { link.OpenLink(true, GaugeA, QStringLiteral("4721"), QStringLiteral("3390"), paired); }),
              AuthFailed);
    const qint64 took = elapsed.elapsed();
    EXPECT_FALSE(paired);
    // Two pairings of 400 ms each give at least 800 ms; a shorter time would mean that one of them
    // gave up early or did not search.
    EXPECT_GE(took, 2 * 400) << "each pairing waited its search time";
    EXPECT_LT(took, TMicrosoftTimings().PairSearchMs) << "the search time is the stack's timing, not the default";
    const QString log = Bluez.Log();
    EXPECT_EQ(log.count(QStringLiteral("StartDiscovery")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("StopDiscovery")), 2);
    EXPECT_FALSE(Discovering());
    EXPECT_FALSE(log.contains(QStringLiteral("Pair "))) << "nothing to pair";
}

// Pairing a gauge BlueZ does not know (forgotten, or never seen) looks for it
// with a discovery that ends when that gauge shows up (another one showing
// up first is not paired) or after the search time, and is stopped either
// way; a gauge BlueZ knows is paired without one. Forgetting a gauge that
// has no pairing leaves BlueZ's record of it.
TEST_F(MicrosoftBluez, PairingLooksForAGaugeBlueZDoesNotKnow)
{
    // A handle of its own on the radio library, so the result codes can be compared directly.
    TIrprops irprops;
    ASSERT_TRUE(irprops.Load()) << ::dlerror();
    const char *const Unknown = R"({"adapters": [{"name": "hci0"}]})";
    const char *const Known = R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "A", "pin": "4721"}]})";
    // The old pairing has PIN 3390, while the gauge that shows up later has 4721, so success
    // requires a new pairing.
    const char *const Paired = R"({"adapters": [{"name": "hci0"}], "gauges": [
        {"address": "00:19:A1:00:00:01", "name": "A", "pin": "3390", "paired": true}]})";
    const QString ours = QStringLiteral(R"({"address": "00:19:A1:00:00:01", "name": "A", "pin": "4721"})");
    const QString other = QStringLiteral(R"({"address": "00:19:A1:00:00:02", "name": "B", "pin": "4721"})");
    // A gauge that shows up does so long before this, however slow the machine.
    constexpr std::uint32_t Ample = 120000;
    constexpr std::uint32_t Short = 400;
    // One row for each situation. The long search time goes to rows where a gauge appears, since
    // the search ends early there; the short one goes to the row that must wait it out and to the
    // row that needs no search.
    const struct
    {
        const char *Name;
        const char *Start;
        bool Forget;         // the pairing is forgotten first
        bool Removed;        // and BlueZ drops the device for it
        bool Searches;       // a discovery runs
        QStringList ShowsUp; // the gauges it brings, in order
        std::uint32_t SearchMs;
        const char *Pin;
        std::uint32_t Result;
        const char *Pairing; // what the mock logged of the pairing; null: none
    } cases[] = {
        {"never seen, shows up", Unknown, false, false, true, {ours}, Ample, "4721", BtSuccess, "PIN accepted"},
        {"paired, forgotten, shows up", Paired, true, true, true, {ours}, Ample, "4721", BtSuccess, "PIN accepted"},
        {"another gauge shows up first", Unknown, false, false, true, {other, ours}, Ample, "4721", BtSuccess,
         "PIN accepted"},
        {"shows up, wrong PIN", Unknown, false, false, true, {ours}, Ample, "0000", BtNotAuthenticated, "wrong PIN"},
        {"never shows up", Unknown, false, false, true, {}, Short, "4721", BtNotFound, nullptr},
        {"known, never paired, forgotten", Known, true, false, false, {}, Short, "4721", BtSuccess, "PIN accepted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The assertion inside StartBluez leaves only that function, so it is passed on here. The
        // exact counts below rely on each start beginning with a new log.
        ASSERT_NO_FATAL_FAILURE(StartBluez(c.Start));
        if (c.Forget) {
            // Forgetting reports success only if there was a pairing to remove. The gauge that was
            // never paired gives BtNotFound and stays known, which is why that row pairs without a
            // discovery.
            EXPECT_EQ(irprops.Remove(&GaugeA), c.Removed ? std::uint32_t(BtSuccess) : std::uint32_t(BtNotFound));
        }
        // Lives for one round, so its thread is joined before the next round restarts the mock it
        // refers to. It is created after the forgetting and before the pairing.
        std::optional<TGaugeOnDiscovery> inRange;
        if (!c.ShowsUp.isEmpty())
            inRange.emplace(Bluez, c.ShowsUp);
        // Set anew for each row, because the value stays in the library from one call to the next.
        irprops.SetPairSearch(c.SearchMs);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(irprops.Pair(GaugeA, QString::fromLatin1(c.Pin)), c.Result);
        const qint64 took = elapsed.elapsed();
        if (inRange) {
            inRange->Join();
            EXPECT_TRUE(inRange->Added) << "no discovery ran";
        }
        // Only a search that finds nothing has to last the full time; the other rows end as soon
        // as the gauge is there, so their duration is not checked.
        if (c.Result == BtNotFound) {
            EXPECT_GE(took, qint64(c.SearchMs)) << "looked for the gauge for the whole search time";
        }
        const QString log = Bluez.Log();
        // The start and the stop are both counted, so a discovery left running or begun twice
        // fails the row, also when the pairing itself failed.
        const int discoveries = c.Searches ? 1 : 0;
        EXPECT_EQ(log.count(QStringLiteral(" RemoveDevice ")), c.Removed ? 1 : 0) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("StartDiscovery")), discoveries) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("StopDiscovery")), discoveries);
        EXPECT_FALSE(Discovering());
        if (c.Pairing) {
            EXPECT_TRUE(log.contains(QStringLiteral("dev_00_19_A1_00_00_01: ") + QLatin1String(c.Pairing)))
                << log.toStdString();
        } else {
            EXPECT_FALSE(log.contains(QStringLiteral("Pair "))) << log.toStdString();
        }
        // The path followed by a colon is how the mock reports on a pairing, so gauge B may appear
        // in the AddGauge line but not as a device that was paired.
        EXPECT_FALSE(log.contains(QStringLiteral("dev_00_19_A1_00_00_02: "))) << "never another gauge";
    }
}
