/*
 * Joins the protocol base fixed to the Rowan mk3 with the Bluetooth transport template, whose
 * constructors it inherits unchanged.
 */
#pragma once
// The Rowan mk3 over Bluetooth.
#include "comms/packet/UnitVostrelRowanMK3BaseInterface.h"
#include "comms/packet/UnitPacketTransports.h"

class TVostrelRowanMK3BlueToothInterface : public TPacketBlueToothTransport<TVostrelRowanMK3BaseInterface>
{
public:
    using TPacketBlueToothTransport<TVostrelRowanMK3BaseInterface>::TPacketBlueToothTransport;
};
