#pragma once
// The Aspen mk4 over the maker's USB virtual COM port.
#include "comms/packet/UnitVostrelAspenMK4BaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelAspenMK4USBInterface : public TPacketUSBTransport<TVostrelAspenMK4BaseInterface>
{
public:
    using TPacketUSBTransport<TVostrelAspenMK4BaseInterface>::TPacketUSBTransport;
};
