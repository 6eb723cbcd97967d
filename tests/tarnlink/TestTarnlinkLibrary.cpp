// The built libtarnlink.so as another program uses it: loaded with dlopen,
// its eleven functions looked up by name, and driven over the stand-in
// stack through inquiry, pairing, a link with data both ways, a close from
// the far end, and freeing a port from inside its own callback.
#include "tests/tarnlink/TarnlinkTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>

using namespace TarnlinkTest;

namespace TestTarnlinkLibraryImpl {

// Loads the built library at run time, looks up its exported functions by name, and calls them
// through pointers whose types come from the public header. The tests steer the library from
// outside through the shared simulated stack, which each scenario resets first because there is no
// fixture to do it. The exported functions take no timings, so the library's own waits apply here.
// The long scenario depends on its order: the inquiry makes the gauge known for pairing, and a
// port is created, opened, closed, reopened and finally freed by its own callback.
struct TTarnlink
{
    // Stays null when loading fails; the function pointers are then null too and Resolved is 0, so
    // tests check these before calling anything.
    void *Handle = nullptr;
    decltype(&::RFCommBond) Bond = nullptr;
    decltype(&::RFCommBonded) Bonded = nullptr;
    decltype(&::RFCommCreate) Create = nullptr;
    decltype(&::RFCommDestroy) Destroy = nullptr;
    decltype(&::RFCommHasLocalDevice) HasLocalDevice = nullptr;
    decltype(&::RFCommInRange) InRange = nullptr;
    decltype(&::RFCommInquiry) Inquiry = nullptr;
    decltype(&::RFCommTransportClose) TransportClose = nullptr;
    decltype(&::RFCommTransportOpen) TransportOpen = nullptr;
    decltype(&::RFCommTransportWrite) TransportWrite = nullptr;
    decltype(&::RFCommUnBond) UnBond = nullptr;
    int Resolved = 0;

    // Casts the looked-up address to the pointer's own type and counts it only if the name exists.
    template <class T>
    void Resolve(T &fn, const char *name)
    {
        fn = reinterpret_cast<T>(::dlsym(Handle, name));
        if (fn)
            ++Resolved;
    }

    explicit TTarnlink(const char *path)
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of at some later call, and
        // RTLD_LOCAL keeps the library's names out of the lookups of objects loaded later.
        Handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            return;
        Resolve(Bond, "RFCommBond");
        Resolve(Bonded, "RFCommBonded");
        Resolve(Create, "RFCommCreate");
        Resolve(Destroy, "RFCommDestroy");
        Resolve(HasLocalDevice, "RFCommHasLocalDevice");
        Resolve(InRange, "RFCommInRange");
        Resolve(Inquiry, "RFCommInquiry");
        Resolve(TransportClose, "RFCommTransportClose");
        Resolve(TransportOpen, "RFCommTransportOpen");
        Resolve(TransportWrite, "RFCommTransportWrite");
        Resolve(UnBond, "RFCommUnBond");
    }
    // Unloading makes the function pointers invalid, so a port has to be freed before this object
    // goes.
    ~TTarnlink()
    {
        if (Handle)
            ::dlclose(Handle);
    }
};

// Needs a modifiable address, which is why the tests first copy the constant gauge address into a
// local.
std::uint8_t *Bytes(TSimBtAddress &a)
{
    return a.data();
}

} // namespace TestTarnlinkLibraryImpl

using namespace TestTarnlinkLibraryImpl;

TEST(TarnlinkLibrary, ExportsOnlyItsCFunctions)
{
    TTarnlink lib(TESSALY_TARNLINK_BUILT);
    ASSERT_TRUE(lib.Handle) << ::dlerror();
    // Counts only the names the constructor looked up; sdk_init and sdk_close are checked
    // separately.
    EXPECT_EQ(lib.Resolved, 11);
    EXPECT_TRUE(::dlsym(lib.Handle, "sdk_init"));
    EXPECT_TRUE(::dlsym(lib.Handle, "sdk_close"));
    // The classes inside stay inside.
    EXPECT_FALSE(::dlsym(lib.Handle, "_ZN10CRfCommExp13ParseAddressEPKcRN3Wbt7TBdAddrE"));
    // A mangled name includes the parameter types, so it has to follow every change of the
    // function's signature for this lookup to mean anything.
    EXPECT_FALSE(::dlsym(lib.Handle, "_ZN8Tarnlink4BondEPKhPKc"));
}

TEST(TarnlinkLibrary, InquiryBondLinkDataRemoteCloseAndDestroyInsideACallback)
{
    Stack().Reset();
    TTarnlink lib(TESSALY_TARNLINK_BUILT);
    ASSERT_TRUE(lib.Handle) << ::dlerror();
    ASSERT_EQ(lib.Resolved, 11);

    std::string atGauge;
    std::mutex atGaugeLock;
    TSimBtDevice gauge = Gauge([&](const std::uint8_t *data, std::size_t n) {
        // The text is written when the stack delivers data and read by the test, so both sides
        // take this lock.
        std::lock_guard<std::mutex> lock(atGaugeLock);
        atGauge.append(reinterpret_cast<const char *>(data), n);
        // The gauge answers every "?" at once.
        if (std::memchr(data, '?', n))
            Stack().Send(GaugeAddress, reinterpret_cast<const std::uint8_t *>("READY\r\n"), 7);
    });
    gauge.Pin = "0000";
    TSimBtDevice other = Gauge();
    other.Address = {0x00, 0x19, 0xA1, 0x00, 0x00, 0x09};
    // The blanks and the tab must come back as they are; names are not trimmed.
    other.Name = "  Hazel 12\t";
    Stack().AddDevice(gauge);
    Stack().AddDevice(other);

    EXPECT_EQ(lib.HasLocalDevice(), 1);

    // Inquiry: ends by itself; every answer reported on this thread.
    TInquiryLog log;
    lib.Inquiry(log.User(), &TInquiryLog::Found_, &TInquiryLog::Continue_);
    ASSERT_EQ(log.Found.size(), 2u);
    EXPECT_EQ(log.Found[0], std::make_pair(gauge.Address, std::string("Aspen 4711")));
    EXPECT_EQ(log.Found[1].second, "  Hazel 12\t");

    // Pairing: the inquiry made the gauge known, so no second inquiry.
    Stack().ClearCalls();
    TSimBtAddress address = GaugeAddress;
    // The device keeps its default failure code here, and the failed attempt must not prevent the
    // pairing that follows.
    EXPECT_EQ(lib.Bond(Bytes(address), "1111"), 3) << "wrong PIN";
    EXPECT_EQ(lib.Bond(Bytes(address), "0000"), 0);
    EXPECT_EQ(Only(Stack().Calls(), "StartInquiry").size(), 0u);
    EXPECT_EQ(lib.Bonded(Bytes(address)), 1);
    EXPECT_EQ(lib.InRange(Bytes(address)), 1);

    // A link: data both ways.
    TReceiver receiver;
    const TarnlinkHandle port = lib.Create(&TReceiver::Data_, &TReceiver::Event_, receiver.User());
    ASSERT_NE(port, 0u);
    EXPECT_EQ(lib.TransportOpen(port, "not an address"), 0);
    // Lower-case digits reach the same gauge, and the refused text before it has left the port
    // usable.
    ASSERT_EQ(lib.TransportOpen(port, "00:19:a1:b2:c3:d4"), 1);
    // The question mark makes the gauge answer, so this one write tests both directions.
    lib.TransportWrite(port, reinterpret_cast<const std::uint8_t *>("ID?"), 3);
    ASSERT_TRUE(receiver.WaitUntil([&] { return receiver.Data == "READY\r\n"; })) << receiver.TakenData();
    {
        std::lock_guard<std::mutex> lock(atGaugeLock);
        EXPECT_EQ(atGauge, "ID?");
    }

    // The far end closes: the event reaches the caller; the port is closed
    // and opened again.
    Stack().DropLink(GaugeAddress, 0x8018);
    ASSERT_TRUE(receiver.WaitUntil([&] { return !receiver.Events.empty(); }));
    EXPECT_EQ(receiver.Events, std::vector<std::uint32_t>{0x8018});
    lib.TransportClose(port);
    ASSERT_EQ(lib.TransportOpen(port, GaugeText), 1);

    // Freed from inside its own data callback: nothing after that.
    std::atomic<int> destroyed{0};
    {
        // The data callback copies the hook under this same lock, possibly on another thread.
        std::lock_guard<std::mutex> lock(receiver.Lock);
        receiver.OnDataHook = [&] {
            if (destroyed++ == 0)
                lib.Destroy(port);
        };
    }
    // The gauge's reply triggers the callback that frees the port. The second "READY" therefore
    // still arrives, while "late" does not, and the hook runs exactly once.
    lib.TransportWrite(port, reinterpret_cast<const std::uint8_t *>("?"), 1);
    Stack().Send(GaugeAddress, reinterpret_cast<const std::uint8_t *>("late"), 4);
    ASSERT_TRUE(Stack().WaitIdle());
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(receiver.TakenData(), "READY\r\nREADY\r\n");
    EXPECT_EQ(Stack().OpenLinks(), 0);
    // Without a fixture, leftover stack objects have to be counted here.
    EXPECT_EQ(Stack().LiveObjects(), 0);

    EXPECT_EQ(lib.UnBond(Bytes(address)), 0);
    EXPECT_EQ(lib.Bonded(Bytes(address)), 0);
    lib.Destroy(0);
}

// The gauge is present and only the radio is off, so the failures come from the radio alone.
TEST(TarnlinkLibrary, WithoutARadioNothingWorksAndNothingHangs)
{
    Stack().Reset();
    Stack().AddDevice(Gauge());
    Stack().SetRadio(false);
    TTarnlink lib(TESSALY_TARNLINK_BUILT);
    ASSERT_EQ(lib.Resolved, 11);
    TSimBtAddress address = GaugeAddress;
    EXPECT_EQ(lib.HasLocalDevice(), 0);
    TInquiryLog log;
    // Stops the inquiry at the first ask; the log's default answer of 1 would let it continue.
    log.Answers = {0};
    lib.Inquiry(log.User(), &TInquiryLog::Found_, &TInquiryLog::Continue_);
    EXPECT_TRUE(log.Found.empty());
    TReceiver receiver;
    const TarnlinkHandle port = lib.Create(&TReceiver::Data_, &TReceiver::Event_, receiver.User());
    EXPECT_EQ(lib.TransportOpen(port, GaugeText), 0);
    lib.Destroy(port);
    EXPECT_EQ(lib.Bonded(Bytes(address)), 0);
    EXPECT_EQ(Stack().LiveObjects(), 0);
}
