#include "comms/bluetooth/UnitBlueToothMicrosoft.h"

namespace UnitBlueToothMicrosoftImpl {

using TFindFirstRadio = void *(*)(const TBluetoothFindRadioParams *params, void **radio);
using TFindRadioClose = int (*)(void *find);

const QStringList EntryPoints = {
    QStringLiteral("BluetoothFindFirstRadio"),      QStringLiteral("BluetoothFindNextRadio"),
    QStringLiteral("BluetoothFindRadioClose"),      QStringLiteral("BluetoothGetRadioInfo"),
    QStringLiteral("BluetoothFindFirstDevice"),     QStringLiteral("BluetoothFindNextDevice"),
    QStringLiteral("BluetoothFindDeviceClose"),     QStringLiteral("BluetoothAuthenticateDevice"),
    QStringLiteral("BluetoothGetDeviceInfo"),       QStringLiteral("BluetoothEnumerateInstalledServices"),
    QStringLiteral("BluetoothRemoveDevice"),
};

// Holds the flags lock for the whole check: no stack lock on this stack.
void PollRadio()
{
    TBlueToothBinding &b = MicrosoftBinding();
    std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
    if (!b.Loaded())
        return;
    const auto findFirst = b.Fn<TFindFirstRadio>("BluetoothFindFirstRadio");
    const auto findClose = b.Fn<TFindRadioClose>("BluetoothFindRadioClose");
    TBluetoothFindRadioParams params{sizeof(TBluetoothFindRadioParams)};
    void *radio = nullptr;
    void *find = findFirst(&params, &radio);
    b.SetRadio(find != nullptr);
    if (find)
        findClose(find); // the layer's radio handles need no closing of their own
}

} // namespace UnitBlueToothMicrosoftImpl

TBlueToothBinding &MicrosoftBinding()
{
    static TBlueToothBinding binding;
    return binding;
}

bool MicrosoftAvailable()
{
    return MicrosoftBinding().Available();
}

void LoadMicrosoftStack()
{
    MicrosoftBinding().Bind(QString::fromLatin1(MicrosoftStackLibrary), UnitBlueToothMicrosoftImpl::EntryPoints);
    MicrosoftBinding().StartPoll(UnitBlueToothMicrosoftImpl::PollRadio);
}

void UnloadMicrosoftStack()
{
    MicrosoftBinding().Unbind();
}
