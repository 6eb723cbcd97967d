#pragma once
// The packet gauge interface of the Aspen mk4. Transports derive from it and
// supply the link.
#include "comms/packet/UnitVostrelPacketInterface.h"

class TVostrelAspenMK4BaseInterface : public TVostrelPacketInterface
{
public:
    TVostrelAspenMK4BaseInterface() : TVostrelPacketInterface(TPacketFamily::AspenMK4) {}
};
