/*
 * Finds the COM port of an attached USB device by comparing serial numbers in the table that
 * USBInterfaceGetDevices fills.
 */
#include "comms/ports/UnitFindVostrelDevice.h"

#include "platform/UnitUsbInterface.h"

#include <algorithm>
#include <memory>

QString FindVostrelDevice(std::uint32_t vendorId, std::uint32_t productId, const QString &serial)
{
    auto table = std::make_unique<TUSBDeviceTable>(); // zeroed
    table->ProductId = productId;
    table->VendorId = vendorId;
    USBInterfaceGetDevices(table.get());
    QString result;
    // Capped, so a reported count above the table's size cannot lead the loop past its entries.
    const std::uint32_t count = std::min<std::uint32_t>(table->Count, USBDeviceTableEntries);
    for (std::uint32_t i = 0; i < count; ++i)
        if (USBTableText(table->Entries[i].SerialNumber, 128) == serial)
            result = USBTableText(table->Entries[i].ComPort, 11);
    return result;
}
