#pragma once
// The Aspen and the Hazel over Bluetooth.
#include "comms/packet/UnitVostrelAspenBaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelAspenBlueToothInterface : public TPacketBlueToothTransport<TVostrelAspenBaseInterface>
{
public:
    using TPacketBlueToothTransport<TVostrelAspenBaseInterface>::TPacketBlueToothTransport;
};
