// The IVT stack binding end to end against the stand-in function library:
// inquiry records, pairing and the PIN callback, the link over the virtual
// COM port (a pseudo-terminal served by a simulated packet gauge), the
// connection callback, and closing.
#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/bluetooth/UnitBlueToothIVT.h"
#include "comms/bluetooth/UnitEnumProcs.h"
#include "comms/packet/UnitVostrelPacketInterface.h"
#include "comms/ports/CPort.h"
#include "core/settings/UnitGaugeList.h"
#include "platform/UnitComPortTable.h"
#include "tests/comms/bluetooth/BlueToothPacketLink.h"
#include "tests/comms/bluetooth/BlueToothTestSupport.h"
#include "tests/sim/UnitSimPacketGauge.h"
#include "tests/sim/UnitSimPty.h"
#include "tests/sim/ivt/UnitSimIvtStack.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace TestBlueToothIVTImpl {

constexpr std::uint64_t IvtGauge = 0x0019A1B2C3D4ull;
// The same address as IvtGauge in the stack's byte order, lowest byte first.
const std::array<std::uint8_t, 6> IvtGaugeBytes{0xD4, 0xC3, 0xB2, 0xA1, 0x19, 0x00};

bool IvtWaitUntil(const std::function<bool()> &condition)
{
    return GaugeThreadTest::WaitUntil(condition, 10000);
}

bool Called(const std::vector<std::string> &calls, const std::string &call)
{
    // Looks for the exact text anywhere in the list; neither position nor number of calls matters.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class IVTStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same file the binding loads, so the state fetched from it below is the one the
        // binding's calls work on. The handle also keeps that state alive after the binding lets
        // go of the library.
        FLibrary = ::dlopen(TESSALY_IVT_STUBS "/libbtfunc.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(FLibrary) << ::dlerror();
        auto state = reinterpret_cast<TSimIvtStateFn>(::dlsym(FLibrary, "SimIvtState"));
        ASSERT_TRUE(state);
        Stack = state();
        // Has to come before the bindings start, because the state may still hold devices and
        // calls from an earlier test.
        Stack->Reset();
        Quick.BlueTooth.RadioPollMs = 2;
        Quick.IVT.ShortWaitMs = 1;
        Quick.IVT.LongWaitMs = 2;
        Quick.IVT.InquirySleepMs = 1;
        Quick.ComPort.CloseDelayMs = 1;
        // Keeps the port table in the test's own temporary folder.
        SetComPortTableFile(FDir.filePath(QStringLiteral("comports.txt")));
        SetBlueToothLibraryFolder(QString::fromUtf8(TESSALY_IVT_STUBS));
        InitializeBlueToothStacks(Quick.BlueTooth);
        ASSERT_TRUE(IVTPairingLibraryLoaded());
        // The radio is polled, so the stack becomes available only some time after the start.
        ASSERT_TRUE(IvtWaitUntil([] { return IVTAvailable(); }));
    }
    void TearDown() override
    {
        // The binding is shut down before the library is closed, since its polling calls into it.
        FinalizeBlueToothStacks();
        SetBlueToothLibraryFolder(QString());
        // TearDown also runs when SetUp stopped early, so the handle may be null.
        if (FLibrary)
            ::dlclose(FLibrary);
    }
    TSimIvtDevice Device(std::uint8_t last, const std::string &name)
    {
        TSimIvtDevice d;
        // Lowest byte first: a last of 1 gives the address 0x0019A1000001.
        d.Address = {last, 0x00, 0x00, 0xA1, 0x19, 0x00};
        d.Name = name;
        return d;
    }

    TSimIvtState *Stack = nullptr;
    void *FLibrary = nullptr;
    QTemporaryDir FDir;
    TCommsTimings Quick;
};

} // namespace TestBlueToothIVTImpl

using namespace TestBlueToothIVTImpl;

TEST(IVTAddresses, SixBytesLeastSignificantFirst)
{
    EXPECT_EQ(IVTAddressToBytes(IvtGauge), IvtGaugeBytes);
    EXPECT_EQ(IVTBytesToAddress(IvtGaugeBytes.data()), IvtGauge);
}

TEST_F(IVTStack, InquiryReadsNamedRecordsWithinTheirBoundsUpToAHundred)
{
    const std::string full(IvtDeviceRecordSize - IvtDeviceNameOffset, 'N'); // fills the record: no terminator
    {
        // The library's state is shared with the binding's threads, so it is changed under its
        // lock.
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {Device(1, "Vostrel-Aspen/4 1"), Device(2, ""), Device(3, full)};
        // This makes 123 devices, more than the 100 records one inquiry takes. The last byte runs
        // from 10 to 129, so the addresses stay distinct.
        for (int i = 0; i < 120; ++i)
            Stack->Devices.push_back(Device(static_cast<std::uint8_t>(10 + i), "More"));
    }
    TBlueToothIVT bt(Quick.IVT, Quick.ComPort);
    TGaugeList list;
    // An entry left from before must vanish, or the count below would be 100.
    list.Add()->Description = QStringLiteral("cleared first");
    bt.Inquiry(list);
    ASSERT_EQ(list.Count(), 99) << "100 records, one without a name";
    EXPECT_EQ(list.GetItem(0)->Address, 0x0019A1000001ull);
    EXPECT_EQ(list.GetItem(0)->Description, QStringLiteral("Vostrel-Aspen/4 1"));
    // The unnamed second device is skipped, so the third moves up to index 1. Its name ends at the
    // edge of the record and must be read by length, not up to a terminator.
    EXPECT_EQ(list.GetItem(1)->Description, QString::fromStdString(full));
    const auto calls = Stack->TakeCalls();
    EXPECT_TRUE(Called(calls, "Inquire 3 10"));
    EXPECT_TRUE(Called(calls, "Inquire 0 1"));
}

TEST_F(IVTStack, PairingAndThePinCallbackAnswerOnlyTheirGauge)
{
    TSimIvtDevice gauge = Device(1, "Gauge");
    gauge.Pin = "1234";
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {gauge, Device(2, "Other")};
    }
    const std::uint64_t address = 0x0019A1000001ull;
    TBlueToothIVT bt(Quick.IVT, Quick.ComPort);
    // A failed pairing is reported as false here, not raised as an error.
    EXPECT_FALSE(bt.Bond(QStringLiteral("9999"), address));
    EXPECT_TRUE(bt.Bond(QStringLiteral("1234"), address));
    EXPECT_EQ(bt.GetAddress(), address);
    EXPECT_TRUE(bt.InRange(address)); // registers the PIN callback
    TIvtPinCallback onPin;
    {
        // Only the pointer is copied under the lock; the callback itself runs later without it.
        std::lock_guard<std::mutex> lock(Stack->Lock);
        onPin = Stack->OnPin;
    }
    ASSERT_TRUE(onPin);
    // The first row asks for another gauge's address and must get no answer. The last row's 20
    // digits are cut to the 16 that the answer may hold.
    const struct
    {
        std::uint64_t Asked;
        QString Pin;
        QByteArray Answer; // empty: buffer untouched
    } cases[] = {
        {0x0019A1000002ull, QStringLiteral("1234"), {}},
        {address, QStringLiteral("1234"), "1234"},
        {address, QStringLiteral("12345678901234567890"), "1234567890123456"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Pin.toStdString());
        // The result is left aside: the longer PIN is not the gauge's, and the call is needed only
        // to set the PIN the callback hands out.
        bt.Bond(c.Pin, address);
        // Eight bytes beyond the stack's buffer, filled with 0xEE like the rest, show up a write
        // past its end.
        std::uint8_t buffer[IvtPinBufferSize + 8];
        std::memset(buffer, 0xEE, sizeof buffer);
        std::uint8_t length = 0xEE;
        const auto asked = IVTAddressToBytes(c.Asked);
        // The callback is made from a thread other than the one that owns the object, as a stack
        // would do it. Joining first means the buffer is complete when it is checked.
        std::thread stackThread([&] { onPin(asked.data(), &length, buffer); });
        stackThread.join();
        if (c.Answer.isEmpty()) {
            EXPECT_EQ(length, 0xEE);
            EXPECT_EQ(buffer[0], 0xEE);
            continue;
        }
        // Fatal on failure, because the length is used as an index into the buffer below.
        ASSERT_EQ(length, c.Answer.size());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer), length), c.Answer);
        // The answer is closed with a zero that is not counted in the length; for the 16-digit PIN
        // it sits at index 16.
        EXPECT_EQ(buffer[length], 0);
        EXPECT_EQ(buffer[IvtPinBufferSize], 0xEE) << "nothing past the stack's buffer";
    }
    bt.UnBond(address);
    EXPECT_TRUE(Called(Stack->TakeCalls(), "Unpair"));
}

TEST_F(IVTStack, ALinkOverTheVirtualComPortReachesTheGauge)
{
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    BlueToothTest::HoldDeck1(gauge);
    gauge.Baud = 115200;
    TSimPty pty;
    ASSERT_TRUE(pty.IsOpen());
    // The gauge's replies go out through the pseudo-terminal, and Start below brings in what the
    // program writes. This direction is set first, so a reply has somewhere to go from the first
    // byte on.
    gauge.Output = [&](QByteArrayView bytes, int baud) { pty.Send(bytes, baud); };
    {
        std::lock_guard g(pty.Lock());
        pty.Start([&](QByteArrayView bytes, int baud) { gauge.Receive(bytes, baud); });
    }
    // Port 40 is tied to the pseudo-terminal here and named by the device below; that is how the
    // binding's COM port ends at the simulated gauge.
    ASSERT_TRUE(ComPortTable().Map(40, pty.SlavePath()));
    TSimIvtDevice d = Device(0, "Gauge");
    d.Address = IvtGaugeBytes;
    d.ComNumber = 40;
    d.Pin = "1234";
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {d};
        Stack->AskPinOnConnect = true; // the PIN comes through the callback
    }
    TBlueToothIVT bt(Quick.IVT, Quick.ComPort);
    // Opening makes the stack ask for the PIN, so it has to be known beforehand.
    bt.Bond(QStringLiteral("1234"), IvtGauge);
    // Drops the calls made by pairing, so the checks below see only those of Open.
    Stack->TakeCalls();
    bt.Open(IvtGauge);
    EXPECT_TRUE(bt.GetConnected());
    EXPECT_EQ(bt.GetAddress(), IvtGauge);
    auto calls = Stack->TakeCalls();
    EXPECT_TRUE(Called(calls, "Register 2"));
    EXPECT_TRUE(Called(calls, "Browse 1"));
    EXPECT_TRUE(Called(calls, "Connect"));
    {
        TVostrelPacketInterface gaugeInterface(TPacketFamily::AspenMK4);
        // The link only borrows bt and its Close does nothing, so the connection is still up after
        // this block.
        gaugeInterface.SetLink(std::make_unique<TBlueToothPacketLink>(bt));
        gaugeInterface.Wakeup(gauge.Baud);
        bool valid = false;
        TPacketIdentification id;
        gaugeInterface.ReadIdentification(valid, id);
        ASSERT_TRUE(valid);
        EXPECT_EQ(id.SerialNumber, "SN12345");
    }
    // The stack reports the link lost for this address only.
    TIvtConnectionCallback onConnection;
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        onConnection = Stack->OnConnection;
    }
    ASSERT_TRUE(onConnection);
    const auto other = IVTAddressToBytes(0x0019A1000009ull);
    // Three notices, of which one counts: link lost for another address, another event for this
    // address, then link lost for this address. Each thread is joined before the state is checked.
    std::thread([&] { onConnection(nullptr, other.data(), IvtLinkLost); }).join();
    EXPECT_TRUE(bt.GetConnected());
    std::thread([&] { onConnection(nullptr, IvtGaugeBytes.data(), 2); }).join();
    EXPECT_TRUE(bt.GetConnected());
    std::thread([&] { onConnection(nullptr, IvtGaugeBytes.data(), IvtLinkLost); }).join();
    EXPECT_FALSE(bt.GetConnected());
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.ReadByte(20); }), QString::fromUtf8("Bluetooth\u00AE Error: (Read Timeout)"));
    // Even after the link was lost, Close still tells the stack to disconnect and clears the
    // address.
    bt.Close();
    EXPECT_EQ(bt.GetAddress(), 0u);
    EXPECT_TRUE(Called(Stack->TakeCalls(), "Disconnect 256"));

    // A connection the stack already has is used as it is.
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices[0].ExistingHandle = 0x77;
    }
    bt.Open(IvtGauge);
    calls = Stack->TakeCalls();
    EXPECT_FALSE(Called(calls, "Browse 1"));
    EXPECT_FALSE(Called(calls, "Connect"));
    bt.Close();
    // 119 is 0x77, so a connection that was found rather than made is closed as well.
    EXPECT_TRUE(Called(Stack->TakeCalls(), "Disconnect 119"));
    // Ends the traffic before the gauge and the terminal go out of scope.
    pty.Stop();
}

TEST_F(IVTStack, AGaugeThatIsAwayOrRefusesDoesNotOpen)
{
    TSimIvtDevice away = Device(1, "Away");
    away.Present = false;
    TSimIvtDevice refusing = Device(2, "Refusing");
    refusing.Pin = "1234";
    {
        std::lock_guard<std::mutex> lock(Stack->Lock);
        Stack->Devices = {away, refusing};
        Stack->AskPinOnConnect = true;
    }
    // Both failures give the same text, so a caller cannot tell an absent gauge from a refused
    // PIN.
    const QString setupFailed = QString::fromUtf8("Bluetooth\u00AE Error: (Unable to setup connection with device)");
    TBlueToothIVT bt(Quick.IVT, Quick.ComPort);
    EXPECT_FALSE(bt.InRange(0x0019A1000001ull));
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(0x0019A1000001ull); }), setupFailed);
    // Bond does not raise here; the wrong PIN makes itself felt when Open connects.
    bt.Bond(QStringLiteral("0000"), 0x0019A1000002ull); // the wrong PIN
    EXPECT_EQ(BlueToothTest::Raised([&] { bt.Open(0x0019A1000002ull); }), setupFailed);
    EXPECT_FALSE(bt.GetConnected());
}

TEST(IVTProgram, TheFirstBlueSoleilProcessDecidesByItsProductVersion)
{
    QTemporaryDir dir;
    auto executable = [&](const QString &name, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        QByteArray bytes(64, 'x');
        const std::uint32_t words[6] = {0xFEEF04BD, 0x10000, 0, 0, std::uint32_t(a) << 16 | b, std::uint32_t(c) << 16 | d};
        bytes.append(reinterpret_cast<const char *>(words), sizeof words);
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    auto process = [&](const QString &root, const QString &id, const QString &target) {
        QDir().mkpath(root + QLatin1Char('/') + id);
        // Imitates the layout of /proc, where each process folder has an exe link to its program.
        EXPECT_TRUE(QFile::link(target, root + QLatin1Char('/') + id + QStringLiteral("/exe")));
    };
    const QString recent = executable(QStringLiteral("BlueSoleil.exe"), 1, 6, 1, 4);
    QDir().mkpath(dir.filePath(QStringLiteral("old")));
    const QString old = executable(QStringLiteral("old/BLUESOLEIL.EXE"), 1, 6, 1, 3);
    EXPECT_EQ(FileProductVersion(recent), QStringLiteral("1.6.1.4"));
    EXPECT_EQ(FileProductVersion(dir.filePath(QStringLiteral("missing"))), QString());

    const QString procA = dir.filePath(QStringLiteral("procA"));
    process(procA, QStringLiteral("12"), QStringLiteral("/usr/bin/true"));
    process(procA, QStringLiteral("30"), recent);
    process(procA, QStringLiteral("self"), old); // not a process number
    QDir().mkpath(procA + QStringLiteral("/40")); // a link that cannot be read
    TProcessList list(procA);
    // Only 12 and 30 count; fatal on failure because the entries are dereferenced next.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1)->ProcessID, 30u);
    EXPECT_EQ(list.GetItem(1)->ExeName, QStringLiteral("BlueSoleil.exe"));
    EXPECT_EQ(list.GetItem(1)->ExePath, dir.path() + QLatin1Char('/'));
    // An index past the end gives null.
    EXPECT_EQ(list.GetItem(2), nullptr);
    // Process 12 is some other program and is passed over, so 30 decides.
    EXPECT_TRUE(IVTProgramAccepted(procA));

    const QString procB = dir.filePath(QStringLiteral("procB"));
    process(procB, QStringLiteral("20"), old); // first one found, too old
    process(procB, QStringLiteral("30"), recent);
    // The name matches in capitals too. Process 20 settles the matter, although 30 would have been
    // accepted.
    EXPECT_FALSE(IVTProgramAccepted(procB));
    // Without a process folder no program is found, which counts as not accepted.
    EXPECT_FALSE(IVTProgramAccepted(dir.filePath(QStringLiteral("procNone"))));
}

namespace TestBlueToothIVTImpl {

// A block of a version resource: header, UTF-16 key, value and children,
// each 4-byte aligned from the block's start.
QByteArray VersionBlock(const QString &key, std::uint16_t type, const QByteArray &value, std::uint16_t valueLength,
                        const QByteArray &children = {})
{
    // Room for the header, which is filled in last because it holds the length of the finished
    // block.
    QByteArray b(6, '\0');
    for (QChar c : QString(key + QChar(0))) {
        const char16_t u = c.unicode();
        b.append(reinterpret_cast<const char *>(&u), 2);
    }
    // For "CompanyName" the header and the 12 characters with terminator take 30 bytes, so two
    // more are added and the value starts at 32.
    while (b.size() % 4)
        b.append('\0');
    b.append(value);
    // Padding is added only when children follow; a block without any ends right after its value,
    // and its length says so.
    if (!children.isEmpty())
        while (b.size() % 4)
            b.append('\0');
    b.append(children);
    // The value's length comes from the caller because its unit varies: characters for text, 6 for
    // "Maker" with its terminator, but bytes for the fixed record, which is 52.
    const std::uint16_t header[3] = {static_cast<std::uint16_t>(b.size()), valueLength, type};
    std::memcpy(b.data(), header, sizeof header);
    return b;
}

QByteArray Utf16z(const QString &text)
{
    QByteArray b;
    for (QChar c : QString(text + QChar(0))) {
        const char16_t u = c.unicode();
        b.append(reinterpret_cast<const char *>(&u), 2);
    }
    return b;
}

// An executable whose version resource has the fixed product version a.b.c.d
// and, unless productText is null, a string table with that ProductVersion.
QByteArray VersionedExecutable(std::array<std::uint16_t, 4> fixed, const QString &productText)
{
    // Only the first six of the 13 words are given; the rest become zero.
    const std::uint32_t words[13] = {0xFEEF04BD, 0x10000, 0, 0, std::uint32_t(fixed[0]) << 16 | fixed[1],
                                     std::uint32_t(fixed[2]) << 16 | fixed[3]};
    const QByteArray fixedInfo(reinterpret_cast<const char *>(words), sizeof words);
    QByteArray strings;
    // Fills the gap up to the next sibling, outside the block's own recorded length.
    auto pad = [](QByteArray b) {
        while (b.size() % 4)
            b.append('\0');
        return b;
    };
    strings += pad(VersionBlock(QStringLiteral("CompanyName"), 1, Utf16z(QStringLiteral("Maker")), 6));
    // Null leaves the entry out, while empty text still writes one that holds only the terminator;
    // the two cases are tested separately.
    if (!productText.isNull())
        strings += pad(VersionBlock(QStringLiteral("ProductVersion"), 1, Utf16z(productText),
                                    static_cast<std::uint16_t>(productText.size() + 1)));
    // Built from the inside out, since each block's length includes its children.
    const QByteArray table = VersionBlock(QStringLiteral("040904E4"), 1, {}, 0, strings);
    const QByteArray info = VersionBlock(QStringLiteral("StringFileInfo"), 1, {}, 0, pad(table));
    const QByteArray root = VersionBlock(QStringLiteral("VS_VERSION_INFO"), 0, fixedInfo, sizeof words, pad(info));
    return QByteArray(100, 'x') + root + QByteArray(12, 'y');
}

} // namespace TestBlueToothIVTImpl

TEST(IVTProgram, TheProductVersionTextWinsOverTheFixedVersion)
{
    QTemporaryDir dir;
    // In the first two rows text and fixed version disagree, and the text decides both times.
    // Empty or absent text falls back to the fixed version. The cut at 340 falls inside the
    // ProductVersion value, which starts at byte 332 and would end at 348, while the fixed record
    // at bytes 140 to 191 is whole.
    const struct
    {
        std::array<std::uint16_t, 4> Fixed;
        QString Text;    // null: no ProductVersion string
        qsizetype CutAt; // 0: whole file
        QString Read;
        bool Accepted;
    } cases[] = {
        {{1, 6, 1, 3}, QStringLiteral("1, 6, 1, 4"), 0, QStringLiteral("1, 6, 1, 4"), true},
        {{1, 6, 1, 9}, QStringLiteral("1.6.1.3"), 0, QStringLiteral("1.6.1.3"), false},
        {{1, 6, 1, 4}, QString(""), 0, QStringLiteral("1.6.1.4"), true},
        {{1, 6, 1, 4}, QString(), 0, QStringLiteral("1.6.1.4"), true},
        {{2, 0, 0, 0}, QStringLiteral("2.0 beta"), 0, QStringLiteral("2.0 beta"), true},
        // Cut inside the string table: the fixed record still stands.
        {{1, 6, 1, 3}, QStringLiteral("1.6.1.4"), 340, QStringLiteral("1.6.1.3"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + " cut " + std::to_string(c.CutAt));
        QByteArray bytes = VersionedExecutable(c.Fixed, c.Text);
        if (c.CutAt)
            bytes.truncate(c.CutAt);
        // The name matters as well: the process check looks for this program.
        QFile f(dir.filePath(QStringLiteral("BlueSoleil.exe")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closed before reading, so that all bytes have reached the file.
        f.close();
        EXPECT_EQ(FileProductVersion(f.fileName()), c.Read);
        const QString proc = dir.filePath(QStringLiteral("proc"));
        // The link from the round before has to go, because QFile::link does not replace an
        // existing one.
        QDir(proc).removeRecursively();
        QDir().mkpath(proc + QStringLiteral("/7"));
        ASSERT_TRUE(QFile::link(f.fileName(), proc + QStringLiteral("/7/exe")));
        EXPECT_EQ(IVTProgramAccepted(proc), c.Accepted);
    }
}
