#pragma once
// The packet gauge interface of the Rowan mk3. Transports derive from it and
// supply the link.
#include "comms/packet/UnitVostrelPacketInterface.h"

class TVostrelRowanMK3BaseInterface : public TVostrelPacketInterface
{
public:
    TVostrelRowanMK3BaseInterface() : TVostrelPacketInterface(TPacketFamily::RowanMK3) {}
};
