#pragma once
// The serial ports of the machine for the user interface, and the number in
// a port name.
#include "platform/UnitSerialDevices.h"
#include <QStringList>
#include <memory>

// The integer of the last run of decimal digits in the name; -1 without one.
int ComPortNumber(const QString &name);
// -1, 0 or 1 by ComPortNumber, names without a number first.
int CompareComPortNumbers(const QString &a, const QString &b);

// One entry "Description (COMn)" per present device; devices seen for the
// first time get a number in the COM table.
QStringList ListDeviceComPorts();
// Replaces the list with one entry per port, sorted by port number: the
// present devices with their description, then the other ports of the COM
// table by their bare names.
void ListComPorts(QStringList &list);

// The device lister behind ListDeviceComPorts (sysfs by default); tests
// install a fake. nullptr leaves the list to the COM table alone.
void SetSerialDeviceLister(std::unique_ptr<TSerialDeviceLister> lister);
