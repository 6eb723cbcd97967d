#pragma once
// The Rowan mk3 over an FTDI device.
#include "comms/packet/UnitVostrelRowanMK3BaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelRowanMK3FTDIInterface : public TPacketFTDITransport<TVostrelRowanMK3BaseInterface>
{
public:
    using TPacketFTDITransport<TVostrelRowanMK3BaseInterface>::TPacketFTDITransport;
};
