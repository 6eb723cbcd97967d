#pragma once
// Which Bluetooth stack to use, its name, and the factory of stack objects.
#include "comms/UnitCommsTimings.h"
#include "comms/bluetooth/UnitBlueToothBase.h"
#include <QString>
#include <cstdint>
#include <memory>

enum : std::uint8_t {
    BlueToothStackNone = 0,
    BlueToothStackMicrosoft = 1,
    BlueToothStackWidcomm = 2,
    BlueToothStackIVT = 3,
    BlueToothStackToshiba = 4,
};

// The first available stack in the order Microsoft, Widcomm, IVT, Toshiba;
// 0 when none. Never raises.
std::uint8_t DetectBlueToothStack();
QString BlueToothStackName(std::uint8_t kind);
// A new object of the detected stack, not connected, address 0, with its
// stack's timings; raises when no stack is available.
std::unique_ptr<TBlueToothBase> CreateBlueToothStack(const TCommsTimings &timings = {});

// Binds the four stacks and starts their radio polls (start-up), and the
// reverse (shut-down).
void InitializeBlueToothStacks(const TBlueToothTimings &timings = {});
void FinalizeBlueToothStacks();
