#pragma once
// The Aspen and the Hazel over RS-232.
#include "comms/packet/UnitVostrelAspenBaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelAspenRS232Interface : public TPacketRS232Transport<TVostrelAspenBaseInterface>
{
public:
    using TPacketRS232Transport<TVostrelAspenBaseInterface>::TPacketRS232Transport;
};
