#pragma once
// The socket library of the system Bluetooth stack, bound at start-up
// before the stack's radio library: all thirteen entry points or none.
#include "platform/bluetooth/UnitSocketApi.h"

struct TWinSock2
{
    TWsStartup Startup = nullptr;
    TWsCleanup Cleanup = nullptr;
    TWsGetLastError GetLastError = nullptr;
    TWsSocketFn Socket = nullptr;
    TWsConnect Connect = nullptr;
    TWsCloseSocket CloseSocket = nullptr;
    TWsShutdown Shutdown = nullptr;
    TWsRecv Recv = nullptr;
    TWsSend Send = nullptr;
    TWsSelect Select = nullptr;
    TWsSetSockOpt SetSockOpt = nullptr;
    TWsLookupServiceBegin LookupServiceBegin = nullptr;
    TWsLookupServiceEnd LookupServiceEnd = nullptr;
};

// The bound functions; null when the library is missing or did not start
// (the stack then cannot link or probe; nothing else is affected).
const TWinSock2 *WinSock2();
void LoadWinSock2();
void UnloadWinSock2();
