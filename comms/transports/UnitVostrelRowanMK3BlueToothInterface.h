#pragma once
// The Rowan mk3 over Bluetooth.
#include "comms/protocols/UnitVostrelRowanMK3BaseInterface.h"
#include "comms/transports/UnitPacketTransports.h"

class TVostrelRowanMK3BlueToothInterface : public TPacketBlueToothTransport<TVostrelRowanMK3BaseInterface>
{
};
