#pragma once
// The serial ports of the machine for the user interface, and the number in
// a port name.
#include "comms/ports/UnitComPortName.h"
#include "platform/UnitSerialDevices.h"
#include <QStringList>
#include <memory>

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
