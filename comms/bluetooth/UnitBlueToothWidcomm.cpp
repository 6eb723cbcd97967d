#include "comms/bluetooth/UnitBlueToothWidcomm.h"

namespace UnitBlueToothWidcommImpl {

using THasLocalDevice = int (*)();

const QStringList EntryPoints = {
    QStringLiteral("RFCommCreate"),         QStringLiteral("RFCommTransportOpen"),
    QStringLiteral("RFCommTransportClose"), QStringLiteral("RFCommDestroy"),
    QStringLiteral("RFCommTransportWrite"), QStringLiteral("RFCommInquiry"),
    QStringLiteral("RFCommInRange"),        QStringLiteral("RFCommBond"),
    QStringLiteral("RFCommUnBond"),         QStringLiteral("RFCommBonded"),
    QStringLiteral("RFCommHasLocalDevice"),
};

void PollRadio()
{
    TBlueToothBinding &b = WidcommBinding();
    if (!b.Loaded())
        return;
    bool radio = false;
    {
        std::lock_guard<std::recursive_mutex> lock(b.StackLock());
        radio = b.Fn<THasLocalDevice>("RFCommHasLocalDevice")() != 0;
    }
    b.SetRadio(radio);
}

} // namespace UnitBlueToothWidcommImpl

TBlueToothBinding &WidcommBinding()
{
    static TBlueToothBinding binding;
    return binding;
}

bool WidcommAvailable()
{
    return WidcommBinding().Available();
}

bool WidcommSdkPresent()
{
    TDynamicLibrary sdk;
    return TBlueToothBinding::LoadLibraryFile(sdk, QString::fromLatin1(WidcommSdkLibrary));
}

void LoadTarnlink()
{
    TBlueToothBinding &b = WidcommBinding();
    b.SetLoaded(false);
    b.SetRadio(false);
    if (WidcommSdkPresent())
        b.Bind(QString::fromLatin1(TarnlinkLibrary), UnitBlueToothWidcommImpl::EntryPoints);
    b.StartPoll(UnitBlueToothWidcommImpl::PollRadio);
}

void UnloadTarnlink()
{
    WidcommBinding().Unbind();
}
