/*
 * Puts the Aspen mk4 packet protocol on top of the RS-232 transport template, reusing that
 * template's constructors.
 */
#pragma once
// The Aspen mk4 over RS-232.
#include "comms/packet/UnitVostrelAspenMK4BaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelAspenMK4RS232Interface : public TPacketRS232Transport<TVostrelAspenMK4BaseInterface>
{
public:
    using TPacketRS232Transport<TVostrelAspenMK4BaseInterface>::TPacketRS232Transport;
};
