/*
 * Puts the Aspen mk4 packet protocol on top of the Bluetooth transport template and takes over
 * that template's constructors unchanged.
 */
#pragma once
// The Aspen mk4 over Bluetooth.
#include "comms/packet/UnitVostrelAspenMK4BaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelAspenMK4BlueToothInterface : public TPacketBlueToothTransport<TVostrelAspenMK4BaseInterface>
{
public:
    using TPacketBlueToothTransport<TVostrelAspenMK4BaseInterface>::TPacketBlueToothTransport;
};
