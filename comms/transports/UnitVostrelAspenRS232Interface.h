#pragma once
// The Aspen and the Hazel over RS-232.
#include "comms/protocols/UnitVostrelAspenBaseInterface.h"
#include "comms/transports/UnitPacketTransports.h"

class TVostrelAspenRS232Interface : public TPacketRS232Transport<TVostrelAspenBaseInterface>
{
};
