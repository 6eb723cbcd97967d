#pragma once
// The packet gauge interface of the Aspen and the Hazel. Transports derive from it and
// supply the link.
#include "comms/packet/UnitVostrelPacketInterface.h"

class TVostrelAspenBaseInterface : public TVostrelPacketInterface
{
public:
    TVostrelAspenBaseInterface() : TVostrelPacketInterface(TPacketFamily::Aspen) {}
};
