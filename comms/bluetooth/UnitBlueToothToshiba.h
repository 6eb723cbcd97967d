#pragma once
// The binding of the Toshiba stack: its library counts only when every
// entry point resolves and the library opens for us.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"

inline constexpr const char *ToshibaStackLibrary = "libtosbtapi.so";
inline constexpr const char *ToshibaApplicationName = "Tessaly";

class TBlueToothToshiba : public TBlueToothBase
{
};

TBlueToothBinding &ToshibaBinding();
bool ToshibaAvailable();
void LoadToshibaStack();
void UnloadToshibaStack();
