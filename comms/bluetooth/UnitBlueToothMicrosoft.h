#pragma once
// The binding of the system Bluetooth stack, reached through our BlueZ layer
// library with the radio and device functions of the Windows Bluetooth API.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"

inline constexpr const char *MicrosoftStackLibrary = "libirprops.so";

// The radio search parameters the layer takes (only the size is set).
struct TBluetoothFindRadioParams
{
    std::uint32_t dwSize;
};

class TBlueToothMicrosoft : public TBlueToothBase
{
};

TBlueToothBinding &MicrosoftBinding();
bool MicrosoftAvailable();
void LoadMicrosoftStack();
void UnloadMicrosoftStack();
