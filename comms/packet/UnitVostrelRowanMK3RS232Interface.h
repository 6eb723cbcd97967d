/*
 * Layers the RS-232 transport template over the Rowan mk3 protocol base and inherits its
 * constructors without adding behaviour.
 */
#pragma once
// The Rowan mk3 over RS-232.
#include "comms/packet/UnitVostrelRowanMK3BaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelRowanMK3RS232Interface : public TPacketRS232Transport<TVostrelRowanMK3BaseInterface>
{
public:
    using TPacketRS232Transport<TVostrelRowanMK3BaseInterface>::TPacketRS232Transport;
};
