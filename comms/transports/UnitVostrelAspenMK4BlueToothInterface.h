#pragma once
// The Aspen mk4 over Bluetooth.
#include "comms/protocols/UnitVostrelAspenMK4BaseInterface.h"
#include "comms/transports/UnitPacketTransports.h"

class TVostrelAspenMK4BlueToothInterface : public TPacketBlueToothTransport<TVostrelAspenMK4BaseInterface>
{
};
