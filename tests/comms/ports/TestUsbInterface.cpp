/*
 * Checks the USB listing and the serial number lookup against a fixture sysfs tree, and against
 * one written by the last test. Each test gets its own COM port table file and device root in a
 * temporary directory, so numbers handed out in one test do not reach the next. Within a test they
 * build up: a device takes its COM number when first listed and keeps it, which makes the order of
 * the listings part of the expected values.
 */
#include "platform/UnitComPortTable.h"
#include "comms/ports/UnitFindVostrelDevice.h"
#include "platform/UnitUsbInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace TestUsbInterfaceImpl {

class UsbListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is listed or
        // written under an invalid directory.
        ASSERT_TRUE(FDir.isValid());
        SetComPortTableFile(FDir.filePath(QStringLiteral("comports.txt")));
        FDev = FDir.filePath(QStringLiteral("dev"));
        SetUSBInterfaceRoots(QStringLiteral(TESSALY_FIXTURES "/sysfs-usb"), FDev);
    }
    // The roots outlive the fixture object, whose temporary directory is deleted with it, so they
    // are put back to the system paths.
    void TearDown() override { SetUSBInterfaceRoots(QStringLiteral("/sys"), QStringLiteral("/dev")); }

    // The ids are inputs in the table itself and must be set before the call, which fills Count
    // and Entries.
    static std::unique_ptr<TUSBDeviceTable> List(std::uint32_t vendor, std::uint32_t product)
    {
        auto table = std::make_unique<TUSBDeviceTable>();
        table->VendorId = vendor;
        table->ProductId = product;
        USBInterfaceGetDevices(table.get());
        return table;
    }

    QTemporaryDir FDir;
    QString FDev;
};

// A file that cannot be opened is skipped silently and shows up only as a failed expectation
// later. The text is on disk on return because QFile closes in its destructor.
void WriteText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

} // namespace TestUsbInterfaceImpl

using TestUsbInterfaceImpl::UsbListing;

TEST_F(UsbListing, ListsSerialsAndComPortsOfTheAskedIdsOnly)
{
    auto table = List(VostrelUsbVendorId, VostrelUsbProductId);
    ASSERT_EQ(table->Count, 3u);
    EXPECT_EQ(USBTableText(table->Entries[0].SerialNumber, 128), QStringLiteral("AM4-000123"));
    EXPECT_EQ(USBTableText(table->Entries[0].ComPort, 11), QStringLiteral("COM5")); // first free after COM1-4
    EXPECT_EQ(USBTableText(table->Entries[1].SerialNumber, 128), QStringLiteral("AM4-000456"));
    EXPECT_EQ(USBTableText(table->Entries[1].ComPort, 11), QStringLiteral("COM6"));
    EXPECT_EQ(USBTableText(table->Entries[2].SerialNumber, 128), QStringLiteral("AM4-000789"));
    // A device without a port still counts as an entry; only its COM name is empty.
    EXPECT_EQ(USBTableText(table->Entries[2].ComPort, 11), QString()); // no serial driver bound
    EXPECT_EQ(table->Entries[3].SerialNumber[0], 0);
    // The COM names open the right devices.
    EXPECT_EQ(ComPortTable().DevicePath(5), FDev + QStringLiteral("/ttyACM0"));
    EXPECT_EQ(ComPortTable().DevicePath(6), FDev + QStringLiteral("/ttyACM1"));
    // Listed again, the devices keep their numbers.
    table = List(VostrelUsbVendorId, VostrelUsbProductId);
    EXPECT_EQ(USBTableText(table->Entries[1].ComPort, 11), QStringLiteral("COM6"));

    table = List(0x0403, 0x6001); // a USB serial converter
    ASSERT_EQ(table->Count, 1u);
    EXPECT_EQ(USBTableText(table->Entries[0].SerialNumber, 128), QStringLiteral("FT1A2B3C"));
    // COM5 and COM6 already belong to the gauges listed above, so this expectation depends on
    // those listings coming first.
    EXPECT_EQ(USBTableText(table->Entries[0].ComPort, 11), QStringLiteral("COM7"));
    EXPECT_EQ(List(0x1234, 0x5678)->Count, 0u);
}

TEST_F(UsbListing, FindVostrelDeviceMatchesTheSerialExactly)
{
    // The second device is asked for first and still gets COM6, because numbers follow the listing
    // order and not the order of the lookups.
    EXPECT_EQ(FindVostrelDevice(VostrelUsbVendorId, VostrelUsbProductId, QStringLiteral("AM4-000456")),
              QStringLiteral("COM6"));
    EXPECT_EQ(FindVostrelDevice(VostrelUsbVendorId, VostrelUsbProductId, QStringLiteral("AM4-000123")),
              QStringLiteral("COM5"));
    // In turn: a mere prefix, the wrong letter case, a device without a COM port, and a serial
    // that belongs to other ids.
    for (const char *serial : {"AM4-000", "am4-000123", "AM4-000789", "FT1A2B3C", ""})
        EXPECT_EQ(FindVostrelDevice(VostrelUsbVendorId, VostrelUsbProductId, QString::fromLatin1(serial)), QString())
            << serial;
    EXPECT_EQ(FindVostrelDevice(VostrelUsbVendorId, 0x0B5B, QStringLiteral("OTHER-PRODUCT")).isEmpty(), false);
}

TEST_F(UsbListing, LaterTwinWinsAndOnlyTwentyEntriesAreRead)
{
    using TestUsbInterfaceImpl::WriteText;
    const QString sys = FDir.filePath(QStringLiteral("sys"));
    for (int i = 0; i < 22; ++i) {
        const QString name = QStringLiteral("3-%1").arg(i + 10); // 3-10 .. 3-31 list in this order
        const QString dir = sys + QStringLiteral("/bus/usb/devices/") + name;
        WriteText(dir + QStringLiteral("/idVendor"), "16d0\n");
        WriteText(dir + QStringLiteral("/idProduct"), "0b5a\n");
        QByteArray serial = "S" + QByteArray::number(i);
        if (i == 3 || i == 7)
            serial = "TWIN";
        if (i == 20)
            serial = "LATE";
        WriteText(dir + QStringLiteral("/serial"), serial + "\n");
        WriteText(dir + QStringLiteral("/%1:1.0/tty/ttyACM%2/dev").arg(name).arg(i), "166:0\n");
    }
    SetUSBInterfaceRoots(sys, FDev);
    auto table = List(VostrelUsbVendorId, VostrelUsbProductId);
    // Count reports all 22 devices, while the lookup reads entries 0 to 19: S19 is found and LATE,
    // at index 20, is not.
    EXPECT_EQ(table->Count, 22u);
    const QString twin = FindVostrelDevice(VostrelUsbVendorId, VostrelUsbProductId, QStringLiteral("TWIN"));
    ASSERT_FALSE(twin.isEmpty());
    // The twins sit at 3 and 7, and the later one wins. mid(3) cuts "COM" off the name to leave
    // the number.
    EXPECT_EQ(ComPortTable().DevicePath(twin.mid(3).toInt()), FDev + QStringLiteral("/ttyACM7"));
    EXPECT_EQ(FindVostrelDevice(VostrelUsbVendorId, VostrelUsbProductId, QStringLiteral("LATE")), QString());
    EXPECT_FALSE(FindVostrelDevice(VostrelUsbVendorId, VostrelUsbProductId, QStringLiteral("S19")).isEmpty());
}
