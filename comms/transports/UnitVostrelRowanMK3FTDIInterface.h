#pragma once
// The Rowan mk3 over an FTDI device.
#include "comms/protocols/UnitVostrelRowanMK3BaseInterface.h"
#include "comms/transports/UnitPacketTransports.h"

class TVostrelRowanMK3FTDIInterface : public TPacketFTDITransport<TVostrelRowanMK3BaseInterface>
{
};
