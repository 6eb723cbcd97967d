#pragma once
// The Rowan mk3 over RS-232.
#include "comms/protocols/UnitVostrelRowanMK3BaseInterface.h"
#include "comms/transports/UnitPacketTransports.h"

class TVostrelRowanMK3RS232Interface : public TPacketRS232Transport<TVostrelRowanMK3BaseInterface>
{
};
