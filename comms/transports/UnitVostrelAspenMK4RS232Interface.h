#pragma once
// The Aspen mk4 over RS-232.
#include "comms/protocols/UnitVostrelAspenMK4BaseInterface.h"
#include "comms/transports/UnitPacketTransports.h"

class TVostrelAspenMK4RS232Interface : public TPacketRS232Transport<TVostrelAspenMK4BaseInterface>
{
};
