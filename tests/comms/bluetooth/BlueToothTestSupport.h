#pragma once
// Helpers shared by the tests of the Bluetooth stack bindings.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "tests/comms/GaugeThreadTestSupport.h"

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

} // namespace BlueToothTest
