/*
 * Builds the user's list of serial ports from two sources: the devices the current lister finds
 * and the names ListRegistryComPorts returns. ListComPorts merges them by port number and sorts
 * the result. The lister is shared state behind ListerLock.
 */
#include "comms/ports/UnitEnumComPort.h"

#include "comms/ports/CPort.h"
#include "platform/UnitComPortTable.h"

#include <algorithm>
#include <mutex>

namespace UnitEnumComPortImpl {

std::mutex ListerLock;
std::shared_ptr<TSerialDeviceLister> Lister = std::make_shared<TSysfsSerialDeviceLister>();

// Hands out a shared copy, so a lister replaced during a listing lives until that listing is done.
// The lock is held only for the copy.
std::shared_ptr<TSerialDeviceLister> CurrentLister()
{
    std::lock_guard<std::mutex> lock(ListerLock);
    return Lister;
}

} // namespace UnitEnumComPortImpl

void SetSerialDeviceLister(std::unique_ptr<TSerialDeviceLister> lister)
{
    std::lock_guard<std::mutex> lock(UnitEnumComPortImpl::ListerLock);
    UnitEnumComPortImpl::Lister = std::move(lister);
}

QStringList ListDeviceComPorts()
{
    QStringList result;
    const auto lister = UnitEnumComPortImpl::CurrentLister();
    if (!lister || !lister->Available())
        return result;
    TComPortTable &table = ComPortTable();
    for (const TSerialDeviceInfo &device : lister->List()) {
        const int number = table.NumberOf(device.DevicePath, true);
        if (number < 1)
            continue;
        result.append(QStringLiteral("%1 (COM%2)").arg(device.Description).arg(number));
    }
    return result;
}

void ListComPorts(QStringList &list)
{
    QStringList ports = ListDeviceComPorts();
    const QStringList known = ListRegistryComPorts();
    for (const QString &name : known) {
        const int number = ComPortNumber(name);
        // Compares numbers, not texts: "Gauge (COM3)" and "COM3" both give 3, so the bare name is
        // dropped. Names without a number all count as -1, so just the first of them gets in.
        const bool listed = std::any_of(ports.cbegin(), ports.cend(),
                                        [number](const QString &p) { return ComPortNumber(p) == number; });
        if (!listed)
            ports.append(name);
    }
    std::stable_sort(ports.begin(), ports.end(),
                     [](const QString &a, const QString &b) { return CompareComPortNumbers(a, b) < 0; });
    list = ports;
}
