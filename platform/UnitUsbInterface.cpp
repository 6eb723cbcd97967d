/*
 * Walks the USB device directories in sysfs, keeps those whose ids equal the ones the caller put
 * in the table, and fills in serial numbers and COM names. A COM name starts from the tty
 * directory below one of the device's interfaces, which becomes a stable path and then a number
 * from the COM port table. RootLock guards only the two root paths; the table has no lock.
 */
#include "platform/UnitUsbInterface.h"

#include "platform/UnitComPortTable.h"
#include "platform/UnitSerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace UnitUsbInterfaceImpl {

std::mutex RootLock;
QString SysRoot = QStringLiteral("/sys");
QString DevRoot = QStringLiteral("/dev");

// A file that cannot be opened reads as empty text; trimming drops the newline that ends a sysfs
// value.
QString ReadText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(1024)).trimmed();
}

// Takes the digits as hexadecimal, so "0403" gives 1027. Empty or malformed text returns false,
// which makes the listing skip that device.
bool ReadHexId(const QString &path, std::uint32_t &value)
{
    bool ok = false;
    value = ReadText(path).toUInt(&ok, 16);
    return ok;
}

// The terminal device of a USB device: tty/<name> under an interface (CDC
// ACM) or ttyUSB<n> directly under it (USB serial converters).
QString TtyOf(const QString &deviceDir, const QString &deviceName)
{
    QDir dir(deviceDir);
    // For device "1-2" this matches interfaces such as "1-2:1.0", but not "1-2.1", a device behind
    // a hub.
    const QStringList interfaces =
        dir.entryList({deviceName + QLatin1String(":*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &intf : interfaces) {
        QDir intfDir(dir.filePath(intf));
        const QStringList ttys = QDir(intfDir.filePath(QStringLiteral("tty")))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!ttys.isEmpty())
            return ttys.first();
        const QStringList converters =
            intfDir.entryList({QStringLiteral("tty*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!converters.isEmpty())
            return converters.first();
    }
    return {};
}

void PutText(char16_t *field, int maxChars, const QString &text)
{
    // Clearing the whole field first terminates a shorter text and removes old contents. A text of
    // maxChars or more fills the field and leaves no terminator, so readers must stop at the
    // length, as USBTableText does.
    std::memset(field, 0, sizeof(char16_t) * static_cast<std::size_t>(maxChars));
    const int n = std::min<int>(static_cast<int>(text.size()), maxChars);
    for (int i = 0; i < n; ++i)
        field[i] = text.at(i).unicode();
}

} // namespace UnitUsbInterfaceImpl

void SetUSBInterfaceRoots(const QString &sysRoot, const QString &devRoot)
{
    std::lock_guard<std::mutex> lock(UnitUsbInterfaceImpl::RootLock);
    UnitUsbInterfaceImpl::SysRoot = sysRoot;
    UnitUsbInterfaceImpl::DevRoot = devRoot;
}

QString USBTableText(const char16_t *field, int maxChars)
{
    int n = 0;
    while (n < maxChars && field[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar *>(field), n);
}

void USBInterfaceGetDevices(TUSBDeviceTable *table)
{
    using namespace UnitUsbInterfaceImpl;
    if (!table)
        return;
    // Copied together under the lock, so both roots come from the same SetUSBInterfaceRoots call
    // and the slow file reads run unlocked.
    QString sysRoot, devRoot;
    {
        std::lock_guard<std::mutex> lock(RootLock);
        sysRoot = SysRoot;
        devRoot = DevRoot;
    }
    table->Count = 0;
    QDir devices(sysRoot + QLatin1String("/bus/usb/devices"));
    const QStringList names = devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (name.contains(QLatin1Char(':')))
            continue; // interfaces, not devices
        const QString dir = devices.filePath(name);
        std::uint32_t vendor = 0, product = 0;
        if (!ReadHexId(dir + QLatin1String("/idVendor"), vendor) ||
            !ReadHexId(dir + QLatin1String("/idProduct"), product))
            continue;
        if (vendor != table->VendorId || product != table->ProductId)
            continue;
        // Count goes on rising when the entries are full: 23 matches give Count 23 but only
        // entries 0 to 19.
        const std::uint32_t index = table->Count++;
        if (index >= static_cast<std::uint32_t>(USBDeviceTableEntries))
            continue;
        TUSBDeviceEntry &entry = table->Entries[index];
        PutText(entry.SerialNumber, 128, ReadText(dir + QLatin1String("/serial")));
        QString comPort;
        const QString tty = TtyOf(dir, name);
        if (!tty.isEmpty()) {
            const int number = ComPortTable().NumberOf(StableSerialDevicePath(tty, devRoot), true);
            if (number > 0)
                comPort = QStringLiteral("COM%1").arg(number);
        }
        PutText(entry.ComPort, 11, comPort);
    }
}
