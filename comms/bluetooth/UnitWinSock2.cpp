/*
 * Binds the socket library of the Bluetooth stack at run time and hands out its entry points as
 * one table. LoadWinSock2 fills the table and starts the library, WinSock2 gives the table to
 * callers, and UnloadWinSock2 shuts the library down again. All three share the state below under
 * one lock, and callers get null until a load has fully succeeded.
 */
#include "comms/bluetooth/UnitWinSock2.h"
#include "comms/UnitLogComms.h"

#include "comms/bluetooth/UnitBlueToothBinding.h"
#include "platform/UnitDynamicLibrary.h"

#include <mutex>

namespace UnitWinSock2Impl {

std::mutex Lock;
TDynamicLibrary Library;
TWinSock2 Functions;
bool Bound = false;

} // namespace UnitWinSock2Impl

const TWinSock2 *WinSock2()
{
    using namespace UnitWinSock2Impl;
    std::lock_guard<std::mutex> lock(Lock);
    return Bound ? &Functions : nullptr;
}

void LoadWinSock2()
{
    using namespace UnitWinSock2Impl;
    std::lock_guard<std::mutex> lock(Lock);
    // A second load while bound does nothing, so one Startup is matched by one Cleanup.
    if (Bound || !TBlueToothBinding::LoadLibraryFile(Library, QString::fromLatin1(BT_SOCKET_LIBRARY)))
        return;
    TWinSock2 f;
    const bool all = Library.Resolve(f.Startup, "WSAStartup") && Library.Resolve(f.Cleanup, "WSACleanup") &&
                     Library.Resolve(f.GetLastError, "WSAGetLastError") && Library.Resolve(f.Socket, "ws2_socket") &&
                     Library.Resolve(f.Connect, "ws2_connect") && Library.Resolve(f.CloseSocket, "closesocket") &&
                     Library.Resolve(f.Shutdown, "ws2_shutdown") && Library.Resolve(f.Recv, "ws2_recv") &&
                     Library.Resolve(f.Send, "ws2_send") && Library.Resolve(f.Select, "ws2_select") &&
                     Library.Resolve(f.SetSockOpt, "ws2_setsockopt") &&
                     Library.Resolve(f.LookupServiceBegin, "WSALookupServiceBeginA") &&
                     Library.Resolve(f.LookupServiceEnd, "WSALookupServiceEnd");
    TWsData data{};
    // Startup runs only when every name was resolved; 0x0202 asks for version 2.2.
    if (!all || f.Startup(0x0202, &data) != 0) {
        // The other platform ends the program here; the stack just cannot
        // link then.
        qCWarning(lcComms) << "Bluetooth socket library not usable:" << Library.LoadedPath();
        Library.Release();
        return;
    }
    Functions = f;
    Bound = true;
}

void UnloadWinSock2()
{
    using namespace UnitWinSock2Impl;
    std::lock_guard<std::mutex> lock(Lock);
    // Cleanup is code inside the library, so it has to run before Release.
    if (Bound)
        Functions.Cleanup();
    Bound = false;
    Functions = TWinSock2();
    Library.Release();
}
