#pragma once
// The Aspen and the Hazel over Bluetooth.
#include "comms/protocols/UnitVostrelAspenBaseInterface.h"
#include "comms/transports/UnitPacketTransports.h"

class TVostrelAspenBlueToothInterface : public TPacketBlueToothTransport<TVostrelAspenBaseInterface>
{
};
