/*
 * Runs the FTDI entry points against a fake driver library that is loaded through the real loader,
 * and checks the error texts and the monitor thread. A test adds devices to the fake, calls the
 * bound functions as a port would, and looks at the fake's state or at the returned status. The
 * library path, the bound functions and the read time-out are shared by the whole process, so each
 * test sets the path and loads before it relies on them. The path must be set before
 * LoadFTDILibrary, and the entry points fetched after it.
 */
#include "tests/comms/FakeFtdiControl.h"
#include "platform/UnitD2xx.h"
#include "platform/UnitException.h"
#include "comms/ports/UnitFTDIInterface.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

namespace TestFTDIImpl {

// Each test starts with the fake reset, which matters because the tests expect exact device
// counts. Ft is fetched only once loading has succeeded.
class FTDILayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Fake.Valid());
        Fake.Reset();
        SetD2xxLibraryFile(QStringLiteral(TESSALY_STUB_FAKE_FTDI));
        LoadFTDILibrary();
        ASSERT_TRUE(FTDILoaded());
        Ft = FTDIEntryPoints();
        // Keeps a read that asks for more than has arrived down to about 20 ms. The setting
        // outlives the fixture, so TearDown puts 5000 in place again.
        SetD2xxReadTimeoutMs(20);
    }
    void TearDown() override { SetD2xxReadTimeoutMs(5000); }

    TFakeFtdi Fake;
    TD2xxEntryPoints Ft;
};

// "(none)" means that RaiseFTDIError returned normally, which keeps that case apart from an
// exception with an empty text.
QString ErrorOf(FT_STATUS status)
{
    try {
        RaiseFTDIError(status);
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(none)");
}

} // namespace TestFTDIImpl

using TestFTDIImpl::ErrorOf;
using TestFTDIImpl::FTDILayer;

TEST(FTDIBinding, BindsOnlyWhenTheLibraryHasEveryFunction)
{
    const struct
    {
        const char *File;
        bool Loaded;
    } cases[] = {
        {"/nonexistent/libftdi1.so.2", false},
        {"libtessaly-no-such-ftdi.so", false},
        {"relative/libftdi1.so.2", false}, // never from a relative or current folder
        {TESSALY_STUB_FAKE_FTDI_PARTIAL, false},
        {TESSALY_STUB_FAKE_FTDI, true},
    };
    // The three checks must agree for each file. A library that is turned down leaves FT_OpenEx
    // null, so a caller cannot reach a half-bound set of functions.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        SetD2xxLibraryFile(QString::fromUtf8(c.File));
        LoadFTDILibrary();
        EXPECT_EQ(FTDILoaded(), c.Loaded);
        EXPECT_EQ(FTDIEntryPoints().Complete(), c.Loaded);
        EXPECT_EQ(FTDIEntryPoints().FT_OpenEx != nullptr, c.Loaded);
    }
}

TEST_F(FTDILayer, ListsDevicesByCountIndexAndInfoList)
{
    Fake.Add("FT1A2B3C", "Vostrel Aspen");
    Fake.Add("FT9Z", "FT232R USB UART");
    // Starts at a value other than the expected one, so the 2 can only come from the call.
    FT_DWORD count = 99;
    ASSERT_EQ(Ft.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 2u);
    char text[64];
    // With FT_LIST_BY_INDEX the first argument is the index itself, cast to a pointer, not the
    // address of one. Index 1 is the second device; index 2 is past the end.
    ASSERT_EQ(Ft.FT_ListDevices(reinterpret_cast<void *>(std::uintptr_t(1)), text,
                                FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
    EXPECT_STREQ(text, "FT9Z");
    EXPECT_EQ(Ft.FT_ListDevices(reinterpret_cast<void *>(std::uintptr_t(2)), text,
                                FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER), FT_DEVICE_NOT_FOUND);

    FT_HANDLE open = nullptr;
    // Opened before the info list is built, so that the list can show this device as open.
    ASSERT_EQ(Ft.FT_OpenEx(const_cast<char *>("FT9Z"), FT_OPEN_BY_SERIAL_NUMBER, &open), FT_OK);
    ASSERT_EQ(Ft.FT_CreateDeviceInfoList(&count), FT_OK);
    ASSERT_EQ(count, 2u);
    FT_DEVICE_LIST_INFO_NODE nodes[3];
    // The fill pattern makes an untouched node recognisable: a first byte still at 0xAB shows that
    // the call stayed within the room it was given.
    std::memset(nodes, 0xAB, sizeof nodes);
    FT_DWORD room = 1; // room for one: the second node is not written
    ASSERT_EQ(Ft.FT_GetDeviceInfoList(nodes, &room), FT_OK);
    EXPECT_EQ(room, 1u);
    EXPECT_STREQ(nodes[0].SerialNumber, "FT1A2B3C");
    EXPECT_STREQ(nodes[0].Description, "Vostrel Aspen");
    EXPECT_EQ(nodes[0].Flags & FT_FLAGS_OPENED, 0u);
    EXPECT_EQ(static_cast<unsigned char>(nodes[1].SerialNumber[0]), 0xAB);
    // Zero does not mean room for none. The call then reports and fills both devices, so the array
    // must be large enough for the full count.
    room = 0;
    ASSERT_EQ(Ft.FT_GetDeviceInfoList(nodes, &room), FT_OK);
    EXPECT_EQ(room, 2u);
    EXPECT_STREQ(nodes[1].Description, "FT232R USB UART");
    EXPECT_EQ(nodes[1].Flags & FT_FLAGS_OPENED, FT_FLAGS_OPENED);
    // The node keeps only the low 32 bits of the handle. On a 64-bit system 0x7F0012345678 becomes
    // 0x12345678, which can be compared but not used as a handle.
    EXPECT_EQ(nodes[1].ftHandle, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(open)));

    FT_DWORD flags = 0, type = 0, id = 0, loc = 0;
    char serial[16], description[64];
    FT_HANDLE h = nullptr;
    ASSERT_EQ(Ft.FT_GetDeviceInfoDetail(0, &flags, &type, &id, &loc, serial, description, &h), FT_OK);
    EXPECT_STREQ(serial, "FT1A2B3C");
    EXPECT_EQ(Ft.FT_GetDeviceInfoDetail(2, &flags, &type, &id, &loc, serial, description, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(Ft.FT_Close(open), FT_OK);
    // A closed handle is recognised, so a second close gives an error status.
    EXPECT_EQ(Ft.FT_Close(open), FT_INVALID_HANDLE);
}

TEST_F(FTDILayer, OpenedDeviceTakesSettingsAndServesTheReceiveQueue)
{
    // The index dev addresses the device inside the fake, while h is the handle the driver
    // functions take.
    const int dev = Fake.Add("A100", "Vostrel Aspen");
    FT_HANDLE h = nullptr;
    EXPECT_EQ(Ft.FT_OpenEx(const_cast<char *>("nope"), FT_OPEN_BY_SERIAL_NUMBER, &h), FT_DEVICE_NOT_FOUND);
    ASSERT_EQ(Ft.FT_OpenEx(const_cast<char *>("Vostrel Aspen"), FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    ASSERT_EQ(Ft.FT_SetBaudRate(h, 115200), FT_OK);
    ASSERT_EQ(Ft.FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
    ASSERT_EQ(Ft.FT_SetFlowControl(h, FT_FLOW_NONE, 0x11, 0x13), FT_OK);
    ASSERT_EQ(Ft.FT_SetDtr(h), FT_OK);
    ASSERT_EQ(Ft.FT_SetRts(h), FT_OK);
    EXPECT_EQ(Fake.State(dev, TFakeFtdi::Baud), 115200);
    EXPECT_EQ(Fake.State(dev, TFakeFtdi::Bits), 8);
    EXPECT_EQ(Fake.State(dev, TFakeFtdi::Dtr), 1);
    EXPECT_EQ(Fake.State(dev, TFakeFtdi::Rts), 1);
    ASSERT_EQ(Ft.FT_ClrRts(h), FT_OK);
    EXPECT_EQ(Fake.State(dev, TFakeFtdi::Rts), 0);
    EXPECT_EQ(Ft.FT_SetDataCharacteristics(h, 5, FT_STOP_BITS_1, FT_PARITY_NONE), FT_INVALID_PARAMETER);

    // The queue count comes from our own buffer; reads drain it in order.
    Fake.Feed(dev, "hello", 5);
    FT_DWORD queued = 0;
    ASSERT_EQ(Ft.FT_GetQueueStatus(h, &queued), FT_OK);
    EXPECT_EQ(queued, 5u);
    // Arrives after the count was taken. Reading 3 of the 6 bytes leaves "lo" from the first batch
    // and "!" from the second, so the next count of 3 must cover both.
    Fake.Feed(dev, "!", 1);
    char buffer[16] = {};
    FT_DWORD got = 0;
    ASSERT_EQ(Ft.FT_Read(h, buffer, 3, &got), FT_OK);
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(got)), "hel");
    ASSERT_EQ(Ft.FT_GetQueueStatus(h, &queued), FT_OK);
    EXPECT_EQ(queued, 3u);
    // Asks for 10 with only 3 there. A time-out still returns FT_OK, so a caller has to go by got
    // and not by the status to know how much of the buffer is valid.
    ASSERT_EQ(Ft.FT_Read(h, buffer, 10, &got), FT_OK); // time-out: returns what came
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(got)), "lo!");

    FT_DWORD written = 0;
    ASSERT_EQ(Ft.FT_Write(h, "\x02R\x03", 3, &written), FT_OK);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(Fake.Written(dev), QByteArray("\x02R\x03"));

    Fake.Feed(dev, "stale", 5);
    // Asking for the count first draws the bytes into the layer's own buffer, so the purge has to
    // empty that buffer as well as the device's.
    ASSERT_EQ(Ft.FT_GetQueueStatus(h, &queued), FT_OK);
    ASSERT_EQ(Ft.FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
    ASSERT_EQ(Ft.FT_GetQueueStatus(h, &queued), FT_OK);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(Ft.FT_Close(h), FT_OK);
    EXPECT_EQ(Ft.FT_GetQueueStatus(h, &queued), FT_INVALID_HANDLE);
}

// Two bytes are waiting when the device goes, yet the read gives the error instead of handing them
// out.
TEST_F(FTDILayer, UnpluggedDeviceGivesTheIoErrorOnEveryCall)
{
    const int dev = Fake.Add("A100", "Vostrel Aspen");
    FT_HANDLE h = nullptr;
    ASSERT_EQ(Ft.FT_OpenEx(const_cast<char *>("A100"), FT_OPEN_BY_SERIAL_NUMBER, &h), FT_OK);
    Fake.Feed(dev, "ab", 2);
    Fake.Unplug(dev);
    FT_DWORD n = 0;
    char buffer[4];
    const FT_STATUS readStatus = Ft.FT_Read(h, buffer, 4, &n);
    EXPECT_EQ(readStatus, FT_IO_ERROR);
    EXPECT_EQ(ErrorOf(readStatus), QStringLiteral("Communications error - General IO error."));
    EXPECT_EQ(Ft.FT_GetQueueStatus(h, &n), FT_IO_ERROR);
    EXPECT_EQ(Ft.FT_Write(h, "x", 1, &n), FT_IO_ERROR);
    EXPECT_EQ(Ft.FT_SetBaudRate(h, 9600), FT_IO_ERROR);
    // Close still succeeds on a lost device, so the handle can be released after the errors.
    EXPECT_EQ(Ft.FT_Close(h), FT_OK);
    FT_DWORD count = 9;
    ASSERT_EQ(Ft.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 0u);
}

TEST(RaiseFTDIError, TextPerStatus)
{
    EXPECT_EQ(ErrorOf(0), QStringLiteral("(none)"));
    // Codes 1 to 16 each have their own text. Other non-zero values, such as 17 or the largest
    // 32-bit one, get the bare message without a reason.
    const struct
    {
        FT_STATUS Status;
        const char *Text;
    } cases[] = {
        {1, "Communications error - Invalid handle."},
        {2, "Communications error - Device not found."},
        {3, "Communications error - Device not opened."},
        {4, "Communications error - General IO error."},
        {5, "Communications error - Insufficient resources."},
        {6, "Communications error - Invalid parameter."},
        {7, "Communications error - Invalid baud rate."},
        {8, "Communications error - Device not opened for erase."},
        {9, "Communications error - Device not opened for write."},
        {10, "Communications error - Failed to write."},
        {11, "Communications error - EEPROM read failed."},
        {12, "Communications error - EEPROM write failed."},
        {13, "Communications error - EEPROM erase failed."},
        {14, "Communications error - EEPROM not present."},
        {15, "Communications error - EEPROM not programmed."},
        {16, "Communications error - Invalid arguments."},
        {17, "Communications error."},
        {0xFFFFFFFFu, "Communications error."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf(c.Status), QString::fromUtf8(c.Text)) << c.Status;
}

TEST(ThreadFTDIMonitor, BindsALibraryThatAppearsWhileRunning)
{
    TFTDITimings quick;
    quick.MonitorIntervalMs = 2;
    // An earlier test may have left the library bound, so loading from a missing path first brings
    // the shared state back to not loaded.
    SetD2xxLibraryFile(QStringLiteral("/nonexistent/libftdi1.so.2"));
    LoadFTDILibrary();
    ASSERT_FALSE(FTDILoaded());
    TThreadFTDIMonitor monitor(quick);
    monitor.SetPriority(tpLowest);
    monitor.Start();
    // Leaves time for several tries at the 2 ms interval, which must fail without ending the
    // monitor.
    QThread::msleep(10);
    EXPECT_FALSE(FTDILoaded());
    // Only the path changes here. The test does not call LoadFTDILibrary again, so the binding
    // that follows is the monitor's work.
    SetD2xxLibraryFile(QStringLiteral(TESSALY_STUB_FAKE_FTDI));
    QElapsedTimer t;
    t.start();
    while (!FTDILoaded() && t.elapsed() < 5000)
        QThread::msleep(1);
    EXPECT_TRUE(FTDILoaded());
    // The thread is stopped and waited for before the monitor goes out of scope, so that no retry
    // reaches into a later test.
    monitor.Terminate();
    monitor.WaitFor();
}
