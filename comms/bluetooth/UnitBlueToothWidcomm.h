#pragma once
// The binding of the Widcomm stack through the Tarnlink bridge library,
// which is loaded only when the stack's own SDK library is present.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"

inline constexpr const char *WidcommSdkLibrary = "libWidcommSdk.so";
inline constexpr const char *TarnlinkLibrary = "libtarnlink.so";

class TBlueToothWidcomm : public TBlueToothBase
{
};

TBlueToothBinding &WidcommBinding();
bool WidcommAvailable();
// Whether the stack's SDK library loads (it is released at once).
bool WidcommSdkPresent();
void LoadTarnlink();
void UnloadTarnlink();
