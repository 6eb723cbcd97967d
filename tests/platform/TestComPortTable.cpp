/*
 * Tests the table that ties COM numbers to Linux device paths, and the lister that finds serial
 * ports by reading sysfs. The table is run against files in a temporary folder, and building a
 * second table on the same file shows what was stored. The lister is given its own sys and dev
 * roots, so a small tree of files and links stands in for the hardware and the results do not
 * depend on the machine.
 */
#include "platform/UnitComPortTable.h"
#include "platform/UnitSerialDevices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ComPortTable, DefaultsThenLowestFreeNumbersThatSurviveARestart)
{
    QTemporaryDir dir;
    // The cfg folder does not exist yet, so the table has to create it before it can store
    // anything.
    const QString file = dir.filePath(QStringLiteral("cfg/comports.txt"));
    {
        // This table is gone before the file is read again, so whatever the second one knows must
        // have come from disk.
        TComPortTable table(file);
        EXPECT_EQ(table.DevicePath(1), QStringLiteral("/dev/ttyS0"));
        EXPECT_EQ(table.DevicePath(4), QStringLiteral("/dev/ttyS3"));
        EXPECT_TRUE(table.DevicePath(5).isEmpty());
        EXPECT_EQ(table.NumberOf(QStringLiteral("/dev/ttyS2")), 3);
        // Asking for an unknown device assigns it a number: 1 to 4 are taken by the defaults, so
        // it gets 5.
        EXPECT_EQ(table.NumberOf(QStringLiteral("/dev/serial/by-id/usb-A")), 5);
        EXPECT_EQ(table.NumberOf(QStringLiteral("/dev/rfcomm0")), 6);
        EXPECT_EQ(table.NumberOf(QStringLiteral("/dev/serial/by-id/usb-A")), 5); // same device, same number
        // With false as second argument the call only looks up, and an unknown device gives -1
        // without using up a number.
        EXPECT_EQ(table.NumberOf(QStringLiteral("/dev/ttyUSB9"), false), -1);
        ASSERT_TRUE(table.Unmap(2));
        EXPECT_EQ(table.NumberOf(QStringLiteral("/dev/ttyACM0")), 2); // the gap is reused
    }
    TComPortTable again(file);
    EXPECT_EQ(again.DevicePath(5), QStringLiteral("/dev/serial/by-id/usb-A"));
    EXPECT_EQ(again.DevicePath(6), QStringLiteral("/dev/rfcomm0"));
    EXPECT_EQ(again.DevicePath(2), QStringLiteral("/dev/ttyACM0"));
    // Numbers 1 to 6, with 2 now held by the new device; the lookup that was not to assign left no
    // entry.
    EXPECT_EQ(again.Entries().size(), 6);
}

TEST(ComPortTable, MapReplacesBothTheNumberAndTheDevicesOldNumber)
{
    QTemporaryDir dir;
    TComPortTable table(dir.filePath(QStringLiteral("comports.txt")));
    ASSERT_TRUE(table.Map(12, QStringLiteral("/dev/pts/7")));
    // A device has one number at a time, so giving it 13 frees 12.
    ASSERT_TRUE(table.Map(13, QStringLiteral("/dev/pts/7")));
    EXPECT_TRUE(table.DevicePath(12).isEmpty());
    EXPECT_EQ(table.DevicePath(13), QStringLiteral("/dev/pts/7"));
    ASSERT_TRUE(table.Map(1, QStringLiteral("/dev/pts/8")));
    EXPECT_EQ(table.DevicePath(1), QStringLiteral("/dev/pts/8"));
    EXPECT_FALSE(table.Map(0, QStringLiteral("/dev/pts/9")));
}

TEST(ComPortTable, BrokenLinesAreSkippedAndAnUnreadableTableIsNeverOverwritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("comports.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Just two lines are usable. The others lack the form, a numeric or non-zero number, or a
    // path. The first ends in CR LF, and the CR must not become part of the path.
    f.write("COM7=/dev/ttyUSB0\r\ngarbage\nCOMx=/dev/a\nCOM0=/dev/b\nCOM3=\nCOM9=/dev/ttyACM1\n");
    f.close();
    TComPortTable table(file);
    const auto entries = table.Entries();
    // Two entries also means that the four default ports are not added to a table read from a
    // file.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], qMakePair(7, QStringLiteral("/dev/ttyUSB0")));
    EXPECT_EQ(entries[1], qMakePair(9, QStringLiteral("/dev/ttyACM1")));

    // A path that cannot be read as a file (here a folder) reads as no table.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TComPortTable broken(folder);
    EXPECT_FALSE(broken.Readable());
    // Assigning is refused as well, since a number that cannot be stored would not survive a
    // restart.
    EXPECT_EQ(broken.NumberOf(QStringLiteral("/dev/ttyUSB0")), -1);
    EXPECT_FALSE(broken.Map(5, QStringLiteral("/dev/ttyUSB0")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

namespace TestComPortTableImpl {

// Creates the parent folders as needed, so a test can lay out a tree by naming its files. The
// ASSERT leaves only this helper: after a failed open the calling test runs on, already marked as
// failed.
void WriteText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace TestComPortTableImpl

TEST(SysfsSerialDeviceLister, ListsHardwarePortsWithDescriptionsAndStableNames)
{
    using TestComPortTableImpl::WriteText;
    QTemporaryDir dir;
    const QString sys = dir.filePath(QStringLiteral("sys"));
    const QString dev = dir.filePath(QStringLiteral("dev"));
    // A USB adapter: tty -> interface -> USB device with a product text.
    const QString usbDevice = sys + QStringLiteral("/devices/usb1/1-2");
    WriteText(usbDevice + QStringLiteral("/idVendor"), "0403\n");
    WriteText(usbDevice + QStringLiteral("/product"), "Vostrel Gauge Cable\n");
    WriteText(usbDevice + QStringLiteral("/1-2:1.0/ttyUSB0/dummy"), "");
    const QString tty = sys + QStringLiteral("/class/tty");
    QDir().mkpath(tty + QStringLiteral("/ttyUSB0"));
    // The link leads to the interface folder, while the product text lies further up at the USB
    // device, so the lister has to climb from the link's target to find it.
    QFile::link(usbDevice + QStringLiteral("/1-2:1.0/ttyUSB0"), tty + QStringLiteral("/ttyUSB0/device"));
    // An on-board UART that answers and one slot without a chip.
    WriteText(tty + QStringLiteral("/ttyS0/type"), "4\n");
    QDir().mkpath(sys + QStringLiteral("/devices/serial0"));
    QFile::link(sys + QStringLiteral("/devices/serial0"), tty + QStringLiteral("/ttyS0/device"));
    WriteText(tty + QStringLiteral("/ttyS1/type"), "0\n");
    // Both UARTs link to the same device, so the type file alone tells them apart: 4 for a port
    // that is listed, 0 for the empty slot.
    QFile::link(sys + QStringLiteral("/devices/serial0"), tty + QStringLiteral("/ttyS1/device"));
    // A virtual console (no device) and a bound RFCOMM link.
    WriteText(tty + QStringLiteral("/tty1/dev"), "4:1\n");
    // Like the console, this entry has no device link, yet it must be listed, so a missing link
    // alone cannot rule a port out.
    WriteText(tty + QStringLiteral("/rfcomm0/dev"), "216:0\n");
    // The stable name of the USB adapter.
    QDir().mkpath(dev + QStringLiteral("/serial/by-id"));
    WriteText(dev + QStringLiteral("/ttyUSB0"), "");
    // The target is relative to the link's own folder: two levels up from serial/by-id is the dev
    // root, where ttyUSB0 lies.
    QFile::link(QStringLiteral("../../ttyUSB0"), dev + QStringLiteral("/serial/by-id/usb-Vostrel_Cable_A1-if00"));

    TSysfsSerialDeviceLister lister(sys, dev);
    ASSERT_TRUE(lister.Available());
    const auto list = lister.List();
    // Three of the five tty entries remain. They come in order of their tty names and not of the
    // reported paths, as the serial/by-id path would otherwise sort before ttyS0.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].DevicePath, dev + QStringLiteral("/rfcomm0"));
    EXPECT_EQ(list[0].Description, QStringLiteral("Bluetooth Serial Port"));
    EXPECT_EQ(list[1].DevicePath, dev + QStringLiteral("/ttyS0"));
    EXPECT_EQ(list[1].Description, QStringLiteral("Communications Port"));
    EXPECT_EQ(list[2].DevicePath, dev + QStringLiteral("/serial/by-id/usb-Vostrel_Cable_A1-if00"));
    EXPECT_EQ(list[2].Description, QStringLiteral("Vostrel Gauge Cable"));

    EXPECT_FALSE(TSysfsSerialDeviceLister(dir.filePath(QStringLiteral("none")), dev).Available());
}
