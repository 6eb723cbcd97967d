#pragma once
// Helpers shared by the tests of the Bluetooth stack bindings.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "tests/sim/UnitSimPacketGauge.h"

#include <QString>

namespace BlueToothTest {

// The message of the Bluetooth error f raises; empty when none.
template <class F>
QString Raised(F &&f)
{
    try {
        f();
    } catch (const VostBlueToothException &e) {
        return e.Message();
    }
    return {};
}

// The gauge the link tests read through each stack: one batch, "Deck 1",
// of three readings in slot 0x1C.
inline void HoldDeck1(TSimPacketGauge &gauge)
{
    TSimBatch batch;
    batch.ListName = TSimPacketGauge::HexName(QStringLiteral("Deck 1"));
    batch.Slot = 0x1C;
    batch.Readings = 3;
    gauge.Batches = {batch};
}

} // namespace BlueToothTest
