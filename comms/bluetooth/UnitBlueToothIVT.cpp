/*
 * Drives the IVT stack through entry points looked up by name in its library. LoadIVTStack binds
 * the library, applies a version gate and starts the radio poll, which initialises the library
 * when a radio appears and uninitialises it when the radio goes. A link is opened by finding or
 * making a connection, asking which COM port it was given, and then moving the data through that
 * port. The stack's callbacks know only a device address, so living objects are kept in a shared
 * list and matched by it. Where the pin lock and the stack lock are both needed, the pin lock is
 * taken first.
 */
#include "comms/bluetooth/UnitBlueToothIVT.h"
#include "comms/UnitLogComms.h"
#include "comms/bluetooth/UnitBlueToothComPort.h"

#include "comms/bluetooth/UnitEnumProcs.h"
#include "comms/ports/CPort.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitTickCount.h"

#include <QThread>
#include <algorithm>
#include <cstring>
#include <vector>

namespace UnitBlueToothIVTImpl {

// Bind refuses the library if one of these is missing, so the code calls them without a null
// check.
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
// May be absent; ExistingConnection then reports that there is no connection to reuse.
const QStringList Optional = {QStringLiteral("BT_EnumConnections")};

// Only its loaded state matters here: Bond calls BT_PairDevice, which comes from the stack
// library, only while this one is loaded.
TDynamicLibrary PairingLibrary;
std::mutex PinCallbackLock;
// Tick of the last use of the PIN callback, guarded by PinCallbackLock; 0 means that the callback
// is not registered.
std::uint32_t PinCallbackTick = 0;

// Every living object; the stack's callbacks find the object of an address.
std::mutex ObjectsLock;
// Plain pointers, not owned: the constructor adds an object and the destructor removes it, both
// under ObjectsLock.
std::vector<TBlueToothIVT *> Objects;

// The type is not checked against the library; TFn has to match the function of that name.
template <class TFn>
TFn Entry(const char *name)
{
    return IVTBinding().Fn<TFn>(name);
}

void *ConnectionCallbackAddress()
{
    return reinterpret_cast<void *>(&TBlueToothIVT::ConnectionCallback);
}

// Splits at dots and commas into four numbers. Parts that are missing or not numeric become 0, so
// "6.4" gives 6, 4, 0, 0; anything after the fourth part is ignored.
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
        // The flags are copied and their lock released before the library is called, so Available
        // does not have to wait for a slow call.
        std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
        loaded = b.Loaded();
        previous = b.Radio();
    }
    if (!loaded)
        return;
    bool ready;
    {
        std::lock_guard<std::recursive_mutex> lock(b.StackLock());
        // Only the low byte of the result counts as the answer; the bits above it are masked off.
        ready = (Entry<TIvtIsBluetoothReady>("BT_IsBluetoothReady")(0) & 0xFF) != 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(b.StackLock());
        // The library is initialised only on the change from no radio to radio. If that fails,
        // ready turns false, the Radio flag stays off and the next poll tries again.
        if (ready && !previous) {
            ready = (Entry<TIvtInitializeLibrary>("BT_InitializeLibrary")() & 0xFF) != 0;
            if (ready)
                Entry<TIvtRegisterCallback>("BT_RegisterCallback")(IvtEventConnection, ConnectionCallbackAddress());
        } else if (!ready && previous) {
            // The mirror of the branch above: the callback is taken out before the library is shut
            // down.
            Entry<TIvtUnregisterCallback>("BT_UnregisterCallback")(IvtEventConnection);
            Entry<TIvtUninitializeLibrary>("BT_UninitializeLibrary")();
        }
    }
    {
        std::lock_guard<std::mutex> pinLock(PinCallbackLock);
        // Unsigned subtraction keeps the idle time right when the tick counter wraps: from
        // 0xFFFFFF00 to 0x00000100 it gives 0x200, or 512 ms.
        if (PinCallbackTick != 0 && GetTickCount32() - PinCallbackTick > std::uint32_t(IVTPinCallbackIdleMs)) {
            PinCallbackTick = 0;
            std::lock_guard<std::recursive_mutex> lock(b.StackLock());
            Entry<TIvtUnregisterCallback>("BT_UnregisterCallback")(IvtEventPin);
        }
    }
    // Comes last, so that Available turns true only after the library has been initialised.
    b.SetRadio(ready);
}

void FinishPoll()
{
    TBlueToothBinding &b = IVTBinding();
    if (!b.Loaded())
        return;
    // Same lock order as in PollRadio and RegisterPinCallback, pin lock before stack lock; mixing
    // the orders could deadlock.
    std::lock_guard<std::mutex> pinLock(PinCallbackLock);
    std::lock_guard<std::recursive_mutex> lock(b.StackLock());
    if (PinCallbackTick != 0) {
        PinCallbackTick = 0;
        Entry<TIvtUnregisterCallback>("BT_UnregisterCallback")(IvtEventPin);
    }
    // A set Radio flag means that PollRadio initialised the library, so the matching shut-down is
    // due here.
    if (b.Radio()) {
        Entry<TIvtUnregisterCallback>("BT_UnregisterCallback")(IvtEventConnection);
        Entry<TIvtUninitializeLibrary>("BT_UninitializeLibrary")();
    }
}

// The version gate: newer than the minimum, or the minimum itself beside
// a recent enough BlueSoleil program.
bool VersionAccepted(std::uint32_t version)
{
    // A version above the minimum passes without a look at the running processes; one below it
    // fails whatever program is running.
    const int order = CompareVersionText(IVTVersionText(version), QString::fromLatin1(IVTMinimumVersion));
    return order > 0 || (order == 0 && IVTProgramAccepted());
}

// Registered at the first in-range probe or link, unregistered by the
// radio poll once it has not been used for a while.
void RegisterPinCallback()
{
    std::lock_guard<std::mutex> pinLock(PinCallbackLock);
    if (PinCallbackTick == 0) {
        std::lock_guard<std::recursive_mutex> lock(IVTBinding().StackLock());
        Entry<TIvtRegisterCallback>("BT_RegisterCallback")(IvtEventPin,
                                                          reinterpret_cast<void *>(&TBlueToothIVT::PinCallback));
    }
    // At least 1, because a tick count of exactly 0 would read as "not registered".
    PinCallbackTick = std::max<std::uint32_t>(GetTickCount32(), 1);
}

std::array<std::uint8_t, IvtDeviceRecordSize> DeviceRecord(std::uint64_t address)
{
    // The record starts with its own size as a 32-bit number and carries the address at its
    // offset; the rest stays zero.
    std::array<std::uint8_t, IvtDeviceRecordSize> record{};
    const std::uint32_t size = IvtDeviceRecordSize;
    std::memcpy(record.data(), &size, sizeof size);
    const auto bytes = IVTAddressToBytes(address);
    std::memcpy(record.data() + IvtDeviceAddressOffset, bytes.data(), bytes.size());
    return record;
}

[[noreturn]] void Raise(const TResStringRec &text)
{
    throw VostBlueToothException(LoadResStringCached(text));
}

void Sleep(int ms)
{
    // A negative wait becomes 0; cast to unsigned as it stands, it would turn into a very long
    // sleep.
    QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
}

// The handle of an existing connection to the address; 0 when none.
std::uint32_t ExistingConnection(std::uint64_t address)
{
    const auto enumConnections = Entry<TIvtEnumConnections>("BT_EnumConnections");
    if (!enumConnections)
        return 0;
    std::array<std::uint8_t, IvtConnectionsBufferSize> entries{};
    std::uint32_t size = IvtConnectionsBufferSize;
    if (enumConnections(&size, entries.data()) != IvtSuccess)
        return 0;
    // The size comes back from the library, so it is capped at the buffer before the loop trusts
    // it. The loop then reads whole entries only.
    size = std::min<std::uint32_t>(size, IvtConnectionsBufferSize);
    for (std::uint32_t at = 0; at + IvtConnectionEntrySize <= size; at += IvtConnectionEntrySize) {
        if (IVTBytesToAddress(entries.data() + at + IvtConnectionAddressOffset) != address)
            continue;
        std::uint32_t handle = 0;
        std::memcpy(&handle, entries.data() + at, sizeof handle);
        return handle;
    }
    return 0;
}

} // namespace UnitBlueToothIVTImpl

bool IVTProgramAccepted(const QString &procRoot)
{
    TProcessList processes(procRoot);
    for (int i = 0; i < processes.Count(); ++i) {
        const TProcess *p = processes.GetItem(i);
        if (p->ExeName.compare(QLatin1String("BLUESOLEIL.EXE"), Qt::CaseInsensitive) != 0)
            continue;
        // The first such process decides, whatever its version.
        return CompareVersionText(FileProductVersion(p->ExePath + p->ExeName),
                                  QString::fromLatin1(IVTMinimumProgramVersion)) >= 0;
    }
    // Without a running BlueSoleil process the answer is no.
    return false;
}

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
    // The major number sits in the lowest byte and the minor in the next: 0x0206 becomes "6.2".
    // Higher bits are ignored.
    return QStringLiteral("%1.%2").arg(version & 0xFF).arg((version >> 8) & 0xFF);
}

// Lowest byte first: 0x112233445566 becomes 66 55 44 33 22 11. Bits above the 48 of the address
// are dropped.
std::array<std::uint8_t, 6> IVTAddressToBytes(std::uint64_t address)
{
    std::array<std::uint8_t, 6> bytes{};
    for (int i = 0; i < 6; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(address >> (8 * i));
    return bytes;
}

std::uint64_t IVTBytesToAddress(const std::uint8_t *bytes)
{
    std::uint64_t address = 0;
    // Starts at the last byte, which is the highest, and so reverses IVTAddressToBytes. The caller
    // must supply six readable bytes.
    for (int i = 5; i >= 0; --i)
        address = (address << 8) | bytes[i];
    return address;
}

TBlueToothIVT::TBlueToothIVT(const TIVTTimings &timings, const TComPortTimings &portTimings)
    : FTimings(timings), FComPort(std::make_unique<TComPort>(portTimings))
{
    std::lock_guard<std::mutex> lock(UnitBlueToothIVTImpl::ObjectsLock);
    UnitBlueToothIVTImpl::Objects.push_back(this);
}

TBlueToothIVT::~TBlueToothIVT()
{
    try {
        // Either sign is enough. After a lost link the connected flag is off but the handle
        // remains, and an Open that failed after connecting also leaves only the handle.
        if (FConnectionHandle != 0 || GetConnected())
            Close();
    } catch (...) {
        // An exception must not leave a destructor, so a failed Close is only logged.
        qCWarning(lcComms) << "IVT link not closed cleanly";
    }
    // Taken after Close and not around it, so that a callback can still get this lock while Close
    // is inside the library.
    std::lock_guard<std::mutex> lock(UnitBlueToothIVTImpl::ObjectsLock);
    auto &objects = UnitBlueToothIVTImpl::Objects;
    objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

void TBlueToothIVT::PinCallback(const std::uint8_t *address, std::uint8_t *pinLength, std::uint8_t *pin)
{
    if (!address || !pinLength || !pin)
        return;
    const std::uint64_t wanted = IVTBytesToAddress(address);
    // Held for the whole loop, which keeps the objects alive, since a destructor needs this lock
    // to remove its object.
    std::lock_guard<std::mutex> lock(UnitBlueToothIVTImpl::ObjectsLock);
    for (TBlueToothIVT *object : UnitBlueToothIVTImpl::Objects) {
        if (object->GetAddress() != wanted)
            continue;
        // Bond may be replacing the PIN at the same moment. The text is cut to the buffer size
        // less one, which leaves room for the closing zero.
        std::lock_guard<std::mutex> pinLock(object->FPinLock);
        // The stack's buffer holds a Bluetooth PIN (at most 16 bytes) and its zero.
        const auto length = static_cast<std::uint8_t>(std::min<qsizetype>(object->FPinText.size(), IvtPinBufferSize - 1));
        std::memcpy(pin, object->FPinText.constData(), length);
        pin[length] = 0;
        *pinLength = length;
    }
}

void TBlueToothIVT::ConnectionCallback(void *, const std::uint8_t *address, std::uint8_t status)
{
    if (!address || (status != IvtLinkLost && status != IvtLinkClosed))
        return;
    const std::uint64_t dropped = IVTBytesToAddress(address);
    std::lock_guard<std::mutex> lock(UnitBlueToothIVTImpl::ObjectsLock);
    // Only the flag is cleared. Address, handle and COM port stay as they are until the object is
    // closed.
    for (TBlueToothIVT *object : UnitBlueToothIVTImpl::Objects)
        if (object->GetAddress() == dropped)
            object->SetConnected(false);
}

bool TBlueToothIVT::InRange(std::uint64_t address)
{
    using namespace UnitBlueToothIVTImpl;
    if (!IVTBinding().Loaded())
        return false;
    // Called before the stack lock is taken, because it takes the pin lock first and the stack
    // lock after it.
    RegisterPinCallback();
    auto record = DeviceRecord(address);
    std::array<std::uint8_t, IvtServiceListSize> services{};
    std::uint32_t size = IvtServiceListSize;
    std::lock_guard<std::recursive_mutex> lock(IVTBinding().StackLock());
    // The service list itself is not used; a browse that succeeds is the proof that the device
    // answered.
    return Entry<TIvtBrowseServices>("BT_BrowseServices")(record.data(), 1, &size, services.data()) == IvtSuccess;
}

bool TBlueToothIVT::Bond(const QString &pin, std::uint64_t address)
{
    using namespace UnitBlueToothIVTImpl;
    // Set before pairing, because PinCallback finds this object, and with it the PIN, by this
    // address.
    SetAddress(address);
    QByteArray text = pin.toUtf8();
    {
        std::lock_guard<std::mutex> lock(FPinLock);
        FPinText = text;
    }
    // Stays true when no pairing is attempted; the PIN is then only kept for PinCallback to hand
    // out.
    bool paired = true;
    if (IVTPairingLibraryLoaded() && IVTBinding().Loaded()) {
        auto record = DeviceRecord(address);
        std::lock_guard<std::recursive_mutex> lock(IVTBinding().StackLock());
        paired = Entry<TIvtPairDevice>("BT_PairDevice")(record.data(), static_cast<std::uint16_t>(text.size()),
                                                        reinterpret_cast<const std::uint8_t *>(text.constData()), 0,
                                                        0) == IvtSuccess;
    }
    text.fill('\0');
    return paired;
}

void TBlueToothIVT::UnBond(std::uint64_t address)
{
    using namespace UnitBlueToothIVTImpl;
    if (!IVTBinding().Loaded())
        return;
    // The call gets eight bytes: the six of the address, lowest first, and two zeros.
    std::array<std::uint8_t, 8> bytes{};
    const auto six = IVTAddressToBytes(address);
    std::copy(six.begin(), six.end(), bytes.begin());
    std::lock_guard<std::recursive_mutex> lock(IVTBinding().StackLock());
    Entry<TIvtUnpairDevice>("BT_UnpairDevice")(bytes.data());
}

// Reuses a connection the stack already has, or browses the device and connects to its service,
// then opens the COM port behind it. Each failure raises.
void TBlueToothIVT::Open(std::uint64_t address)
{
    using namespace UnitBlueToothIVTImpl;
    TBlueToothBinding &b = IVTBinding();
    if (!b.Loaded())
        Raise(LinkStrings::SBTUnableSetupConnection);
    RegisterPinCallback();
    int wait;
    {
        std::array<std::uint8_t, IvtRemoteInfoSize> info{};
        const std::uint32_t size = IvtRemoteInfoSize;
        std::memcpy(info.data(), &size, sizeof size);
        const auto bytes = IVTAddressToBytes(address);
        std::memcpy(info.data() + IvtDeviceAddressOffset, bytes.data(), bytes.size());
        std::uint32_t flag = 0;
        std::lock_guard<std::recursive_mutex> lock(b.StackLock());
        const bool known = Entry<TIvtGetRemoteDeviceInfo>("BT_GetRemoteDeviceInfo")(IvtRemoteInfoMask, info.data()) ==
                           IvtSuccess;
        std::memcpy(&flag, info.data() + IvtRemoteInfoFlagOffset, sizeof flag);
        // The short wait needs both a successful query and a flag that is not zero; otherwise the
        // long one applies to each pause below.
        wait = known && flag != 0 ? FTimings.ShortWaitMs : FTimings.LongWaitMs;
    }
    // Held until the method ends, pauses included, so the radio poll and other objects' library
    // calls wait for the whole set-up.
    std::lock_guard<std::recursive_mutex> lock(b.StackLock());
    auto record = DeviceRecord(address);
    std::array<std::uint8_t, IvtServiceListSize> services{};
    std::uint32_t size = IvtServiceListSize;
    Sleep(wait);
    FConnectionHandle = ExistingConnection(address);
    Sleep(wait);
    // Skipped when a connection was found. If the browse fails, the handle stays 0 and the check
    // further down raises.
    if (FConnectionHandle == 0 &&
        Entry<TIvtBrowseServices>("BT_BrowseServices")(record.data(), 1, &size, services.data()) == IvtSuccess) {
        Sleep(wait);
        if (Entry<TIvtConnectService>("BT_ConnectService")(record.data(), services.data(), nullptr,
                                                           &FConnectionHandle) != IvtSuccess) {
            // Whatever the failed call left in the handle is discarded, so Close will not try to
            // disconnect it.
            FConnectionHandle = 0;
            Raise(LinkStrings::SBTUnableSetupConnection);
        }
    }
    std::array<std::uint8_t, IvtConnectInfoSize> connectInfo{};
    std::uint32_t infoSize = IvtConnectInfoSize;
    if (FConnectionHandle == 0 ||
        Entry<TIvtGetConnectInfo>("BT_GetConnectInfo")(FConnectionHandle, &infoSize, connectInfo.data()) != IvtSuccess)
        Raise(LinkStrings::SBTUnableSetupConnection);
    // The port number is a single byte of the reply: 7 gives "COM7".
    FComPort->PortName = QStringLiteral("COM%1").arg(connectInfo[IvtConnectInfoComOffset]);
    FComPort->Baud = 115200;
    FComPort->DataBits = 3; // eight
    FComPort->StopBits = 0; // one
    FComPort->Parity->Kind = 0;
    FComPort->Open();
    FComPort->SetDTR(true);
    FComPort->SetRTS(true);
    // Reached only with the port open. If the port raised earlier, the handle is still set, and
    // that makes the destructor call Close.
    SetAddress(address);
    SetConnected(true);
}

void TBlueToothIVT::Close()
{
    using namespace UnitBlueToothIVTImpl;
    std::lock_guard<std::recursive_mutex> lock(IVTBinding().StackLock());
    // The port is closed first, while the connection beneath it still exists.
    FComPort->Close();
    if (IVTBinding().Loaded() && FConnectionHandle != 0)
        Entry<TIvtDisconnectService>("BT_DisconnectService")(FConnectionHandle);
    // With the address at 0, later callbacks for the device no longer match this object.
    SetAddress(0);
    SetConnected(false);
    FConnectionHandle = 0;
}

std::uint8_t TBlueToothIVT::ReadByte(int timeoutMs)
{
    return BlueToothComPort::ReadByte(*FComPort, timeoutMs, FTimings.ReadPollMs);
}

void TBlueToothIVT::Write(const void *buffer, int count)
{
    BlueToothComPort::Write(*FComPort, buffer, count);
}

void TBlueToothIVT::WriteString(const QByteArray &text)
{
    FComPort->WriteString(text);
}

bool TBlueToothIVT::DataAvailable()
{
    return FComPort->InBufCount() > 0;
}

void TBlueToothIVT::Inquiry(TGaugeList &list)
{
    using namespace UnitBlueToothIVTImpl;
    std::lock_guard<std::recursive_mutex> lock(IVTBinding().StackLock());
    FDeviceRecords.fill(0);
    // Cleared before the first check, so a missing library or a failed inquiry leaves an empty
    // list and not the old entries.
    list.Clear();
    if (!IVTBinding().Loaded())
        return;
    std::uint32_t size = static_cast<std::uint32_t>(FDeviceRecords.size());
    const auto inquire = Entry<TIvtInquireDevices>("BT_InquireDevices");
    if (inquire(3, 10, &size, FDeviceRecords.data()) != IvtSuccess)
        return;
    // The stack lock stays held during this pause. The records used below are those in the buffer
    // after the second call.
    Sleep(FTimings.InquirySleepMs);
    if (inquire(0, 1, &size, FDeviceRecords.data()) != IvtSuccess)
        return;
    // Counts whole records only and never more than the limit, whatever size the library reports.
    const std::uint32_t records = std::min<std::uint32_t>(size / IvtDeviceRecordSize, IvtInquiryRecords);
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint8_t *record = FDeviceRecords.data() + i * IvtDeviceRecordSize;
        // The name is read within its record, terminated or not.
        const char *name = reinterpret_cast<const char *>(record + IvtDeviceNameOffset);
        const std::size_t length = strnlen(name, IvtDeviceRecordSize - IvtDeviceNameOffset);
        // Devices that sent no name are left out of the list.
        if (length == 0)
            continue;
        TGaugeItem *item = list.Add();
        item->Address = IVTBytesToAddress(record + IvtDeviceAddressOffset);
        item->Description = QString::fromUtf8(name, static_cast<qsizetype>(length));
    }
}

TBlueToothBinding &IVTBinding()
{
    // Built at the first call, which C++ makes safe even if several threads arrive together.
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

void LoadIVTStack(const TBlueToothTimings &timings)
{
    using namespace UnitBlueToothIVTImpl;
    {
        std::lock_guard<std::mutex> lock(PinCallbackLock);
        // A newly bound library has no PIN callback registered yet, so a tick from an earlier load
        // must not survive.
        PinCallbackTick = 0;
    }
    TBlueToothBinding &b = IVTBinding();
    // The result is not checked: without this library the stack still works, and only the explicit
    // pairing in Bond is left out.
    TBlueToothBinding::LoadLibraryFile(PairingLibrary, QString::fromLatin1(IVTPairingLibrary));
    if (b.Bind(QString::fromLatin1(IVTStackLibrary), Required, Optional)) {
        const std::uint32_t version = Entry<TIvtGetVersion>("BT_GetVersion")();
        // Turned down before the poll starts. The library stays in memory, but PollRadio returns
        // at once and Available stays false.
        if (!VersionAccepted(version))
            b.SetLoaded(false);
    }
    b.StartPoll(timings, PollRadio, FinishPoll);
}

void UnloadIVTStack()
{
    // Goes first, because it waits for the poll thread, whose finish step still calls into the
    // stack library.
    IVTBinding().Unbind();
    UnitBlueToothIVTImpl::PairingLibrary.Release();
}
