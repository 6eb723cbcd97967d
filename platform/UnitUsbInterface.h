#pragma once
// The maker's USB device listing: the attached USB devices of one vendor and
// product id with their serial numbers and the COM port name of the serial
// device each one brings, read from sysfs. The table keeps the layout the
// gauge code was written against.
#include <QString>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct TUSBDeviceEntry
{
    char16_t SerialNumber[128]; // zero-terminated when shorter
    std::uint8_t Reserved1[512];
    char16_t ComPort[11];       // "COM5", zero-terminated when shorter
    std::uint8_t Reserved2[512];
};

struct TUSBDeviceTable
{
    std::uint32_t ProductId; // set by the caller
    std::uint32_t VendorId;  // set by the caller
    std::uint32_t Count;     // devices found; only the first 20 have entries
    TUSBDeviceEntry Entries[20];
};
#pragma pack(pop)
static_assert(sizeof(TUSBDeviceEntry) == 1302);
static_assert(offsetof(TUSBDeviceEntry, ComPort) == 768);
static_assert(sizeof(TUSBDeviceTable) == 26052);
static_assert(offsetof(TUSBDeviceTable, Entries) == 12);

inline constexpr int USBDeviceTableEntries = 20;

// Fills Count and the entries for the table's vendor and product id. A
// device whose serial driver is not bound has an empty COM port name.
void USBInterfaceGetDevices(TUSBDeviceTable *table);

// Where the listing looks: <sysRoot>/bus/usb/devices, and <devRoot> for the
// device names that the COM table knows (tests use a fixture tree).
void SetUSBInterfaceRoots(const QString &sysRoot, const QString &devRoot);

// The text of a zero-terminated UTF-16 field of at most maxChars characters.
QString USBTableText(const char16_t *field, int maxChars);
