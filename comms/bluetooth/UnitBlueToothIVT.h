#pragma once
// The binding of the IVT BlueSoleil stack: its function library (one entry
// point optional), the pairing library as a flag, the version gate, and a
// radio poll that brings the library up when a radio appears and down when
// it goes.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"
#include <QString>

inline constexpr const char *IVTStackLibrary = "libbtfunc.so";
inline constexpr const char *IVTPairingLibrary = "libbssdk.so";
// The oldest library version used as it is; this exact version needs a
// new enough BlueSoleil program running beside it.
inline constexpr const char *IVTMinimumVersion = "0.79";
inline constexpr const char *IVTMinimumProgramVersion = "1.6.1.4";
inline constexpr std::uint8_t IVTEventPin = 2;
inline constexpr std::uint8_t IVTEventConnection = 3;
inline constexpr int IVTPinCallbackIdleMs = 15000;

class TBlueToothIVT : public TBlueToothBase
{
};

TBlueToothBinding &IVTBinding();
bool IVTAvailable();
// The pairing library loaded (pairing with a PIN is offered only then).
bool IVTPairingLibraryLoaded();
void LoadIVTStack();
void UnloadIVTStack();

// Version texts "a.b.c.d" (parts split at "." or ","; empty or missing
// parts 0): 1 when a is higher, -1 when lower, 0 when equal.
int CompareVersionText(const QString &a, const QString &b);
// The library version as "%d.%d" of its lowest byte and the next one.
QString IVTVersionText(std::uint32_t version);
