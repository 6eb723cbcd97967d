#include "comms/bluetooth/UnitBlueToothToshiba.h"

#include <array>

namespace UnitBlueToothToshibaImpl {

using TOpenApi = int (*)(void *window, const char *applicationName, std::int32_t *status);
using TCloseApi = int (*)(std::int32_t *status);
using TGetLocalInfo2 = int (*)(void *info, std::int32_t *status);

const QStringList EntryPoints = {
    QStringLiteral("BtOpenAPI"),        QStringLiteral("BtCloseAPI"),          QStringLiteral("BtMemAlloc"),
    QStringLiteral("BtMemReAlloc"),     QStringLiteral("BtMemSize"),           QStringLiteral("BtMemFree"),
    QStringLiteral("BtDiscoverRemoteDevice2"), QStringLiteral("BtSetAutoReplyPinCode"), QStringLiteral("BtConnect"),
    QStringLiteral("BtDisconnect"),     QStringLiteral("BtConnectCOMM2"),      QStringLiteral("BtDisconnectCOMM"),
    QStringLiteral("BtCreateCOMM"),     QStringLiteral("BtDestroyCOMM"),       QStringLiteral("BtGetCOMMInfoList2"),
    QStringLiteral("BtRemoveRemoteDevice"), QStringLiteral("BtNotifyEvent"),   QStringLiteral("BtGetLocalInfo2"),
};

// Made without the stack lock.
void PollRadio()
{
    TBlueToothBinding &b = ToshibaBinding();
    if (!b.Loaded())
        return;
    std::array<std::uint8_t, 512> info{};
    std::int32_t status = 0;
    b.SetRadio(b.Fn<TGetLocalInfo2>("BtGetLocalInfo2")(info.data(), &status) != 0);
}

} // namespace UnitBlueToothToshibaImpl

TBlueToothBinding &ToshibaBinding()
{
    static TBlueToothBinding binding;
    return binding;
}

bool ToshibaAvailable()
{
    return ToshibaBinding().Available();
}

void LoadToshibaStack()
{
    using namespace UnitBlueToothToshibaImpl;
    TBlueToothBinding &b = ToshibaBinding();
    b.Bind(QString::fromLatin1(ToshibaStackLibrary), EntryPoints);
    {
        std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
        if (b.Loaded()) {
            std::int32_t status = -1;
            b.Fn<TOpenApi>("BtOpenAPI")(nullptr, ToshibaApplicationName, &status);
            b.SetLoaded(status == 0);
        }
    }
    b.StartPoll(PollRadio);
}

void UnloadToshibaStack()
{
    using namespace UnitBlueToothToshibaImpl;
    TBlueToothBinding &b = ToshibaBinding();
    b.StopPoll();
    {
        std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
        if (b.Loaded()) {
            std::int32_t status = 0;
            b.Fn<TCloseApi>("BtCloseAPI")(&status);
        }
    }
    b.Unbind();
}
