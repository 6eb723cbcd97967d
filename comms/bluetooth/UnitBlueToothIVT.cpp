#include "comms/bluetooth/UnitBlueToothIVT.h"

#include "platform/UnitTickCount.h"

#include <array>

namespace UnitBlueToothIVTImpl {

using TIsReady = int (*)(int);
using TInitialize = int (*)();
using TUninitialize = void (*)();
using TRegisterCallback = int (*)(std::uint8_t event, void *callback);
using TUnregisterCallback = int (*)(std::uint8_t event);
using TGetVersion = std::uint32_t (*)();

const QStringList Required = {
    QStringLiteral("BT_InitializeLibrary"),  QStringLiteral("BT_UninitializeLibrary"),
    QStringLiteral("BT_IsBluetoothReady"),   QStringLiteral("BT_InquireDevices"),
    QStringLiteral("BT_GetRemoteDeviceInfo"), QStringLiteral("BT_BrowseServices"),
    QStringLiteral("BT_PairDevice"),         QStringLiteral("BT_UnpairDevice"),
    QStringLiteral("BT_ConnectService"),     QStringLiteral("BT_DisconnectService"),
    QStringLiteral("BT_GetConnectInfo"),     QStringLiteral("BT_RegisterCallback"),
    QStringLiteral("BT_UnregisterCallback"), QStringLiteral("BT_GetVersion"),
    QStringLiteral("BT_StartBluetooth"),     QStringLiteral("BT_StopBluetooth"),
};
const QStringList Optional = {QStringLiteral("BT_EnumConnections")};

TDynamicLibrary PairingLibrary;
std::mutex PinCallbackLock;
std::uint32_t PinCallbackTick = 0;

// Link-drop notices of the stack; the link objects hook in here.
extern "C" void IVTConnectionCallback(void *, const std::uint8_t *, std::uint8_t) {}

std::array<int, 4> ParseVersionText(const QString &text)
{
    std::array<int, 4> parts{0, 0, 0, 0};
    int start = 0;
    for (int part = 0; part < 4 && start <= text.size(); ++part) {
        int end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('.') && text.at(end) != QLatin1Char(','))
            ++end;
        parts[static_cast<std::size_t>(part)] = QStringView(text).mid(start, end - start).trimmed().toInt();
        start = end + 1;
    }
    return parts;
}

void PollRadio()
{
    TBlueToothBinding &b = IVTBinding();
    bool loaded, previous;
    {
        std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
        loaded = b.Loaded();
        previous = b.Radio();
    }
    if (!loaded)
        return;
    bool ready;
    {
        std::lock_guard<std::recursive_mutex> lock(b.StackLock());
        ready = (b.Fn<TIsReady>("BT_IsBluetoothReady")(0) & 0xFF) != 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(b.StackLock());
        if (ready && !previous) {
            ready = (b.Fn<TInitialize>("BT_InitializeLibrary")() & 0xFF) != 0;
            if (ready)
                b.Fn<TRegisterCallback>("BT_RegisterCallback")(IVTEventConnection,
                                                               reinterpret_cast<void *>(&IVTConnectionCallback));
        } else if (!ready && previous) {
            b.Fn<TUnregisterCallback>("BT_UnregisterCallback")(IVTEventConnection);
            b.Fn<TUninitialize>("BT_UninitializeLibrary")();
        }
    }
    {
        std::lock_guard<std::mutex> pinLock(PinCallbackLock);
        if (PinCallbackTick != 0 && GetTickCount32() - PinCallbackTick > std::uint32_t(IVTPinCallbackIdleMs)) {
            PinCallbackTick = 0;
            std::lock_guard<std::recursive_mutex> lock(b.StackLock());
            b.Fn<TUnregisterCallback>("BT_UnregisterCallback")(IVTEventPin);
        }
    }
    b.SetRadio(ready);
}

void FinishPoll()
{
    TBlueToothBinding &b = IVTBinding();
    if (!b.Loaded())
        return;
    std::lock_guard<std::mutex> pinLock(PinCallbackLock);
    std::lock_guard<std::recursive_mutex> lock(b.StackLock());
    if (PinCallbackTick != 0) {
        PinCallbackTick = 0;
        b.Fn<TUnregisterCallback>("BT_UnregisterCallback")(IVTEventPin);
    }
    if (b.Radio()) {
        b.Fn<TUnregisterCallback>("BT_UnregisterCallback")(IVTEventConnection);
        b.Fn<TUninitialize>("BT_UninitializeLibrary")();
    }
}

// The version gate. The exact minimum version is usable only beside a
// BlueSoleil program of a recent version, which Linux never runs.
bool VersionAccepted(std::uint32_t version)
{
    const int order = CompareVersionText(IVTVersionText(version), QString::fromLatin1(IVTMinimumVersion));
    return order > 0;
}

} // namespace UnitBlueToothIVTImpl

int CompareVersionText(const QString &a, const QString &b)
{
    const auto x = UnitBlueToothIVTImpl::ParseVersionText(a);
    const auto y = UnitBlueToothIVTImpl::ParseVersionText(b);
    for (std::size_t i = 0; i < 4; ++i)
        if (x[i] != y[i])
            return x[i] > y[i] ? 1 : -1;
    return 0;
}

QString IVTVersionText(std::uint32_t version)
{
    return QStringLiteral("%1.%2").arg(version & 0xFF).arg((version >> 8) & 0xFF);
}

TBlueToothBinding &IVTBinding()
{
    static TBlueToothBinding binding;
    return binding;
}

bool IVTAvailable()
{
    return IVTBinding().Available();
}

bool IVTPairingLibraryLoaded()
{
    return UnitBlueToothIVTImpl::PairingLibrary.Loaded();
}

void LoadIVTStack()
{
    using namespace UnitBlueToothIVTImpl;
    {
        std::lock_guard<std::mutex> lock(PinCallbackLock);
        PinCallbackTick = 0;
    }
    TBlueToothBinding &b = IVTBinding();
    TBlueToothBinding::LoadLibraryFile(PairingLibrary, QString::fromLatin1(IVTPairingLibrary));
    if (b.Bind(QString::fromLatin1(IVTStackLibrary), Required, Optional)) {
        const std::uint32_t version = b.Fn<TGetVersion>("BT_GetVersion")();
        if (!VersionAccepted(version))
            b.SetLoaded(false);
    }
    b.StartPoll(PollRadio, FinishPoll);
}

void UnloadIVTStack()
{
    IVTBinding().Unbind();
    UnitBlueToothIVTImpl::PairingLibrary.Release();
}
