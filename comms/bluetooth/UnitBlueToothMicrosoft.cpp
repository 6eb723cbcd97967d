/*
 * Drives the gauge link over the system Bluetooth stack: devices are searched, paired and removed
 * through entry points looked up by name, while the bytes of the link travel over an RFCOMM stream
 * socket. Loading brings up the socket library, binds the radio library and then starts a poll
 * that records whether a radio is present. Open stores a connected socket, which reading, writing
 * and Close then share. Link failures reach the caller as VostBlueToothException, and a failed
 * read or write also marks the link as not connected.
 */
#include "comms/bluetooth/UnitBlueToothMicrosoft.h"
#include "comms/UnitLogComms.h"

#include "comms/bluetooth/UnitWinSock2.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitTickCount.h"

#include <QThread>
#include <algorithm>
#include <cstring>

namespace UnitBlueToothMicrosoftImpl {

// Code below calls these without a null test once Loaded() is true, so a name that is called that
// way belongs in this list.
const QStringList EntryPoints = {
    QStringLiteral("BluetoothFindFirstRadio"),      QStringLiteral("BluetoothFindNextRadio"),
    QStringLiteral("BluetoothFindRadioClose"),      QStringLiteral("BluetoothGetRadioInfo"),
    QStringLiteral("BluetoothFindFirstDevice"),     QStringLiteral("BluetoothFindNextDevice"),
    QStringLiteral("BluetoothFindDeviceClose"),     QStringLiteral("BluetoothAuthenticateDevice"),
    QStringLiteral("BluetoothGetDeviceInfo"),       QStringLiteral("BluetoothEnumerateInstalledServices"),
    QStringLiteral("BluetoothRemoveDevice"),
};
// Bond tests this one for null before calling it, so pairing goes on without it.
const QStringList OptionalEntryPoints = {QStringLiteral("BluezSetPairSearchMs")};

// The serial port service class and the L2CAP protocol, as GUIDs in memory.
constexpr std::uint8_t SerialPortClass[16] = {0x01, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
                                              0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
constexpr std::uint8_t L2capProtocol[16] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
                                            0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

template <class TFn>
TFn Entry(const char *name)
{
    // There is no Loaded() check here; the callers make it first.
    return MicrosoftBinding().Fn<TFn>(name);
}

// Holds the flags lock for the whole check: no stack lock on this stack.
void PollRadio()
{
    TBlueToothBinding &b = MicrosoftBinding();
    std::lock_guard<std::recursive_mutex> lock(b.FlagsLock());
    // Without a library there is nothing to ask, and the radio flag keeps its last value.
    if (!b.Loaded())
        return;
    TBtRadioFindParams params{sizeof(TBtRadioFindParams)};
    void *radio = nullptr;
    void *find = b.Fn<TBtFindFirstRadio>("BluetoothFindFirstRadio")(&params, &radio);
    // The search handle alone is the answer: non-null means at least one radio, and only then is
    // there a search to close.
    b.SetRadio(find != nullptr);
    if (find)
        b.Fn<TBtFindRadioClose>("BluetoothFindRadioClose")(find); // radio handles go with their search
}

// A name of the stack's record: read within the record, whatever it holds.
QString NameText(const TBtNameChar *name)
{
    int length = 0;
    while (length < BtNameChars && name[length] != 0)
        ++length;
    // The length is passed along because a name that fills the whole field has no closing zero to
    // stop at.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
}

// Marked noreturn so that ReadByte can end in it without a return value.
[[noreturn]] void Raise(const TResStringRec &text)
{
    throw VostBlueToothException(LoadResStringCached(text));
}

// Waits for the socket to become readable: > 0 ready, 0 not, < 0 failed.
int WaitReadable(const TWinSock2 &ws, TWsSocket socket, int timeoutUs)
{
    // The set is a count and an array of sockets, as in Winsock, not a bit mask; Select therefore
    // needs no highest socket number and gets 0.
    TWsFdSet set{};
    set.Count = 1;
    set.Sockets[0] = socket;
    // Split into whole seconds and the remaining microseconds: 2500000 becomes 2 and 500000.
    TWsTimeVal limit{timeoutUs / 1000000, timeoutUs % 1000000};
    return ws.Select(0, &set, nullptr, nullptr, &limit);
}

} // namespace UnitBlueToothMicrosoftImpl

QString MicrosoftAddressToText(std::uint64_t address)
{
    QString text;
    for (int i = 5; i >= 0; --i) {
        if (i != 5)
            text += QLatin1Char(':');
        // Padded to two digits, so that a byte 0x05 gives "05" and the text keeps its fixed
        // length; bits above the low 48 are ignored.
        text += QStringLiteral("%1").arg((address >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

TBlueToothMicrosoft::~TBlueToothMicrosoft()
{
    if (HasSocket())
        if (const TWinSock2 *ws = WinSock2())
            ws->CloseSocket(FSocket);
}

TBtDeviceInfo TBlueToothMicrosoft::GetDeviceInfo(std::uint64_t address) const
{
    TBtDeviceInfo info;
    // Zeroed whole first, so that without a library the caller still gets a defined record with
    // the address in it.
    std::memset(&info, 0, sizeof info);
    info.Size = sizeof info;
    info.Address = address;
    if (MicrosoftBinding().Loaded())
        UnitBlueToothMicrosoftImpl::Entry<TBtGetDeviceInfo>("BluetoothGetDeviceInfo")(nullptr, &info);
    return info; // a failed call reads as "not connected"
}

bool TBlueToothMicrosoft::GetConnected()
{
    // Taken from the stack for the stored address, not from the value last given to SetConnected.
    // Close relies on this while it waits for the link to go down.
    return GetDeviceInfo(GetAddress()).Connected != 0;
}

bool TBlueToothMicrosoft::InRange(std::uint64_t address)
{
    const TWinSock2 *ws = WinSock2();
    if (!ws)
        return false;
    // The query keeps a bare pointer to this text, so it has to outlive the lookup call.
    const QByteArray context = MicrosoftAddressToText(address).toLatin1();
    TWsQuery query{};
    query.Size = sizeof query;
    query.ServiceClass = UnitBlueToothMicrosoftImpl::L2capProtocol;
    query.NameSpace = WsNameSpaceBluetooth;
    query.Context = context.constData();
    void *lookup = nullptr;
    // Beginning the lookup without error is the whole test; no result is fetched. The cache is
    // flushed so that an old answer does not stand in for a device that has gone.
    if (ws->LookupServiceBegin(&query, WsLookupFlushCache, &lookup) != 0)
        return false;
    ws->LookupServiceEnd(lookup);
    return true;
}

// True means newly paired. A device that was paired already gives false without an exception, and
// any other result raises.
bool TBlueToothMicrosoft::Bond(const QString &pin, std::uint64_t address)
{
    using namespace UnitBlueToothMicrosoftImpl;
    if (!MicrosoftBinding().Loaded())
        Raise(LinkStrings::SBTUnableAuthenticate);
    TBtDeviceInfo info = GetDeviceInfo(address);
    // Set before the authentication it is meant for. A negative setting becomes 0, since -1 as an
    // unsigned number would be 4294967295.
    if (const auto setSearch = Entry<TBtSetPairSearchMs>("BluezSetPairSearchMs"))
        setSearch(static_cast<std::uint32_t>(std::max(FTimings.PairSearchMs, 0)));
    std::u16string text = pin.toStdU16String();
    const std::uint32_t result = Entry<TBtAuthenticateDevice>("BluetoothAuthenticateDevice")(
        nullptr, nullptr, &info, reinterpret_cast<const TBtNameChar *>(text.c_str()),
        static_cast<std::uint32_t>(text.size()));
    // The local copy of the PIN is wiped before the result is looked at, so this also happens when
    // Raise follows.
    std::fill(text.begin(), text.end(), u'\0');
    if (result != BtSuccess && result != BtAlreadyPaired)
        Raise(LinkStrings::SBTUnableAuthenticate);
    // Both accepted results wait here, so the delay also applies to a device that was already
    // paired.
    QThread::msleep(static_cast<unsigned long>(FTimings.BondSleepMs));
    return result == BtSuccess;
}

void TBlueToothMicrosoft::UnBond(std::uint64_t address)
{
    // The result is not passed on: callers learn nothing about a device the stack did not remove.
    if (MicrosoftBinding().Loaded())
        UnitBlueToothMicrosoftImpl::Entry<TBtRemoveDevice>("BluetoothRemoveDevice")(&address);
}

void TBlueToothMicrosoft::Open(std::uint64_t address)
{
    using namespace UnitBlueToothMicrosoftImpl;
    const TWinSock2 *ws = WinSock2();
    if (!ws)
        Raise(LinkStrings::SBTUnableSetupConnection);
    if (HasSocket()) { // a second Open replaces the link
        // Closed at once, without the waits of Close. If the new connection fails, the old link is
        // gone too and FSocket stays invalid.
        ws->CloseSocket(FSocket);
        FSocket = WS_INVALID_SOCKET;
    }
    const TWsSocket socket = ws->Socket(WsAfBluetooth, WsSockStream, WsProtoRfcomm);
    if (socket == WS_INVALID_SOCKET)
        Raise(LinkStrings::SBTUnableSetupConnection);
    TWsBluetoothAddress target{};
    target.Family = WsAfBluetooth;
    target.Address = address;
    std::memcpy(target.ServiceClass, SerialPortClass, sizeof target.ServiceClass);
    target.Port = 0; // the stack finds the channel
    // The socket stays local until it is connected, so a failure closes it here and FSocket never
    // holds a half-made link.
    if (ws->Connect(socket, &target, sizeof target) != 0) {
        // The error is read before CloseSocket, which could replace it.
        qCInfo(lcComms) << "Bluetooth connection failed, socket error" << ws->GetLastError();
        ws->CloseSocket(socket);
        Raise(LinkStrings::SBTUnableSetupConnection);
    }
    FSocket = socket;
    SetAddress(address);
    SetConnected(true);
}

void TBlueToothMicrosoft::Close()
{
    const TWinSock2 *ws = WinSock2();
    if (HasSocket() && ws) {
        QThread::msleep(static_cast<unsigned long>(FTimings.CloseSleepMs));
        ws->CloseSocket(FSocket);
        const std::uint32_t closed = GetTickCount32();
        // Ends when the stack reports the device as disconnected or CloseWaitMs is over. The
        // unsigned difference survives a wrap of the tick counter: from 4294967290 to 4 it gives
        // 10.
        while (GetConnected() &&
               GetTickCount32() - closed < static_cast<std::uint32_t>(FTimings.CloseWaitMs))
            QThread::msleep(static_cast<unsigned long>(FTimings.ClosePollMs));
    }
    FSocket = WS_INVALID_SOCKET;
    // Cleared only after the wait, because GetConnected asks about this address.
    SetAddress(0);
    SetConnected(false);
}

std::uint8_t TBlueToothMicrosoft::ReadByte(int timeoutMs)
{
    using namespace UnitBlueToothMicrosoftImpl;
    const TWinSock2 *ws = WinSock2();
    // A negative timeout counts as 0, a mere look; otherwise milliseconds become microseconds, 250
    // giving 250000.
    if (ws && HasSocket() && WaitReadable(*ws, FSocket, std::max(timeoutMs, 0) * 1000) > 0) {
        char byte = 0;
        // A socket whose peer has closed is readable too, but Recv then returns 0 and the read
        // fails like a timeout.
        if (ws->Recv(FSocket, &byte, 1, 0) == 1)
            return static_cast<std::uint8_t>(byte);
    }
    // Timeout, closed peer, socket error and missing socket all end here. The socket itself is
    // kept until Close, a new Open or the destructor.
    SetConnected(false);
    Raise(LinkStrings::SBTReadTimeout);
}

void TBlueToothMicrosoft::Write(const void *buffer, int count)
{
    const TWinSock2 *ws = WinSock2();
    const char *bytes = static_cast<const char *>(buffer);
    // Send may take less than it was offered: if 4 of 10 bytes go, the next round offers 6 from
    // offset 4. A count of 0 or less sends nothing.
    while (count > 0) {
        const std::int32_t sent = ws && HasSocket() ? ws->Send(FSocket, bytes, count, 0) : WS_SOCKET_ERROR;
        // Zero is a failure as well, or the loop would repeat without getting further.
        if (sent <= 0) {
            SetConnected(false);
            UnitBlueToothMicrosoftImpl::Raise(LinkStrings::SBTReadTimeout);
        }
        bytes += sent;
        count -= sent;
    }
}

void TBlueToothMicrosoft::WriteString(const QByteArray &text)
{
    Write(text.constData(), static_cast<int>(text.size()));
}

bool TBlueToothMicrosoft::DataAvailable()
{
    const TWinSock2 *ws = WinSock2();
    // The limit is 100 microseconds, so this hardly waits. A closed peer also reads as available,
    // so true is no promise that ReadByte will get a byte.
    return ws && HasSocket() && UnitBlueToothMicrosoftImpl::WaitReadable(*ws, FSocket, 100) > 0;
}

void TBlueToothMicrosoft::Inquiry(TGaugeList &list)
{
    list.Clear();
    ScanDevices(list, true);
    const std::uint32_t scanned = GetTickCount32();
    // Names can arrive later than the devices. The repeated scans start no new inquiry and only
    // fill in names, until none is missing or NameWaitMs is over.
    while (list.HasUnnamedGauge() &&
           GetTickCount32() - scanned < static_cast<std::uint32_t>(FTimings.NameWaitMs)) {
        QThread::msleep(static_cast<unsigned long>(FTimings.NamePollMs));
        ScanDevices(list, false);
    }
    // Runs backwards so that a deletion does not shift entries still to be visited. What has no
    // name by now is dropped.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list.GetItem(i)->Description.isEmpty())
            list.Delete(i);
}

void TBlueToothMicrosoft::ScanDevices(TGaugeList &list, bool issueInquiry)
{
    using namespace UnitBlueToothMicrosoftImpl;
    if (!MicrosoftBinding().Loaded())
        Raise(LinkStrings::SBTUnableRadioInfo);
    TBtRadioFindParams radioParams{sizeof(TBtRadioFindParams)};
    void *radio = nullptr;
    void *radios = Entry<TBtFindFirstRadio>("BluetoothFindFirstRadio")(&radioParams, &radio);
    // No radio leaves the list as it is, whereas a missing library or unreadable radio information
    // raises.
    if (!radios)
        return;
    // The radio search is closed however the scan ends.
    struct TRadioSearch
    {
        void *Find;
        ~TRadioSearch() { Entry<TBtFindRadioClose>("BluetoothFindRadioClose")(Find); }
    } search{radios};
    // The first radio came with the search handle, so the body runs before the next one is asked
    // for; the device loop inside works the same way.
    do {
        TBtRadioInfo radioInfo{};
        radioInfo.Size = sizeof radioInfo;
        if (Entry<TBtGetRadioInfo>("BluetoothGetRadioInfo")(radio, &radioInfo) != BtSuccess)
            Raise(LinkStrings::SBTUnableRadioInfo);
        TBtDeviceSearchParams params{};
        params.Size = sizeof params;
        params.ReturnAuthenticated = 1;
        params.ReturnRemembered = 1;
        params.ReturnUnknown = 1;
        params.ReturnConnected = 1;
        params.IssueInquiry = issueInquiry ? 1 : 0;
        params.TimeoutMultiplier = static_cast<std::uint8_t>(FTimings.InquiryMultiplier);
        params.Radio = radio;
        TBtDeviceInfo device;
        std::memset(&device, 0, sizeof device);
        device.Size = sizeof device;
        void *devices = Entry<TBtFindFirstDevice>("BluetoothFindFirstDevice")(&params, &device);
        if (devices) {
            do {
                const QString name = NameText(device.Name);
                const int index = list.IndexOfAddress(device.Address);
                // Another radio or an earlier scan may have reported this device. The address
                // decides: a duplicate adds no entry, and a name once set is kept.
                if (index < 0) {
                    TGaugeItem *item = list.Add();
                    item->Address = device.Address;
                    item->Description = name;
                } else if (list.GetItem(index)->Description.isEmpty()) {
                    list.GetItem(index)->Description = name;
                }
                // Wiped for each device, so that nothing of the previous name is left in the
                // record.
                std::memset(&device, 0, sizeof device);
                device.Size = sizeof device;
            } while (Entry<TBtFindNextDevice>("BluetoothFindNextDevice")(devices, &device));
            Entry<TBtFindDeviceClose>("BluetoothFindDeviceClose")(devices);
        }
    } while (Entry<TBtFindNextRadio>("BluetoothFindNextRadio")(radios, &radio));
}

TBlueToothBinding &MicrosoftBinding()
{
    static TBlueToothBinding binding;
    return binding;
}

bool MicrosoftAvailable()
{
    return MicrosoftBinding().Available();
}

void LoadMicrosoftStack(const TBlueToothTimings &timings)
{
    LoadWinSock2();
    MicrosoftBinding().Bind(QString::fromLatin1(MicrosoftStackLibrary), UnitBlueToothMicrosoftImpl::EntryPoints,
                            UnitBlueToothMicrosoftImpl::OptionalEntryPoints);
    // Started last, since the poll calls into the library bound above.
    MicrosoftBinding().StartPoll(timings, UnitBlueToothMicrosoftImpl::PollRadio);
}

void UnloadMicrosoftStack()
{
    MicrosoftBinding().Unbind();
    UnloadWinSock2();
}
