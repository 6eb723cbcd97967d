/*
 * Opens a serial link to a device given as address text and passes later notifications to plain
 * callbacks. OpenCode parses the address, searches for a serial port record and lets Connect start
 * the open; Connect then blocks on FConnectSignal, which ConnectEvent sets from a port
 * notification. While FConnecting is true, events go to that waiting opener instead of the user's
 * callback. Enter and Leave keep a list of the threads now inside callbacks, and Destroy uses it
 * to decide who frees the port and when.
 */
#include "tarnlink/UnitRfCommExp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace UnitRfCommExpImpl {

// Takes upper case letters only, because ParseAddress raises its text first; -1 marks any other
// character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The library has no window: the message goes to the standard error.
void ShowMessage(const char *text)
{
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}

} // namespace UnitRfCommExpImpl

CRfCommExp::CRfCommExp(const TTarnlinkTimings &timings)
    : FTimings(timings.RfComm), FRfCommIf(std::make_unique<CRfCommIf>()),
      FSelection(std::make_unique<CBtServiceSelection>(timings.Selection))
{
}

CRfCommExp::~CRfCommExp() = default;

int CRfCommExp::Open(const char *text)
{
    return OpenCode(text) == OpenOk ? 1 : 0;
}

int CRfCommExp::OpenCode(const char *text)
{
    if (!ParseAddress(text, FRemoteAddress))
        return OpenBadAddress;
    FSelection->SetTarget(FRemoteAddress);
    const CSdpDiscoveryRec *record = nullptr;
    const int found = FSelection->FindSerialService(record);
    // The search's codes 3 to 5 go out unchanged; this class's own open codes leave those numbers
    // free.
    if (found != CBtServiceSelection::Found)
        return found;
    return Connect(*record);
}

bool CRfCommExp::ParseAddress(const char *text, Wbt::TBdAddr &address)
{
    using UnitRfCommExpImpl::HexDigit;
    // Six digit pairs and five colons make 17 characters. Checking the length first keeps the
    // fixed indexes below inside the text.
    if (!text || std::strlen(text) != 17)
        return false;
    char upper[17];
    for (int i = 0; i < 17; ++i)
        upper[i] = (text[i] >= 'a' && text[i] <= 'z') ? char(text[i] - 'a' + 'A') : text[i];
    for (int i = 2; i < 17; i += 3)
        if (upper[i] != ':')
            return false;
    Wbt::TBdAddr parsed{};
    for (int i = 0; i < 6; ++i) {
        const int hi = HexDigit(upper[i * 3]);
        const int lo = HexDigit(upper[i * 3 + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The pair "1F" gives 1 * 16 + 15 = 31. The leftmost pair of the text becomes Bytes[0].
        parsed.Bytes[i] = std::uint8_t(hi * 16 + lo);
    }
    // Written only after all six pairs have passed, so a failed parse leaves the caller's address
    // as it was.
    address = parsed;
    return true;
}

// Moves the results 2 to 10 into the range 10 to 18, clear of the search codes and this class's
// own codes; any unlisted value becomes 1. The order is not a plain offset: 3 gives 12 and 4 gives
// 11.
int CRfCommExp::MapOpenResult(int result)
{
    switch (result) {
    case 0: return 0;
    case 2: return 10;
    case 3: return 12;
    case 4: return 11;
    case 5: return 13;
    case 6: return 14;
    case 7: return 15;
    case 8: return 16;
    case 9: return 17;
    case 10: return 18;
    default: return 1;
    }
}

int CRfCommExp::Connect(const CSdpDiscoveryRec &record)
{
    int code = OpenOk;
    std::uint8_t scn = 0;
    // The test stops at the first failure, so scn is assigned only after the record has supplied
    // it.
    if (!record.FindRFCommScn(scn) || !FRfCommIf->AssignScnValue(record.ServiceClass(), scn, "")) {
        code = OpenNoChannel;
    } else if (!FRfCommIf->SetSecurityLevel(record.ServiceName(), ClientSecurityLevel, false)) {
        UnitRfCommExpImpl::ShowMessage("\nConnection BAD_SET_SECURITY");
        code = OpenSecurityFailed;
    } else {
        // Both steps come before OpenClient, because the event may arrive before that call
        // returns. A later Reset could wipe out the signal, and an event seen with FConnecting
        // false would miss ConnectEvent.
        FConnecting = true;
        FConnectSignal.Reset();
        code = MapOpenResult(OpenClient(scn, FRemoteAddress, DesiredFrameSize));
        if (code == OpenOk) {
            // The signal says only that the attempt was settled; FIsConnected then tells success
            // from error. A timeout and an error event give the same code.
            if (!FConnectSignal.Wait(FTimings.ConnectWaitMs))
                code = OpenNotConnected;
            else if (!FIsConnected)
                code = OpenNotConnected;
        }
    }
    // This also covers failures before OpenClient, so every failed Connect takes the pause in
    // Close, 1000 ms by default.
    if (code != OpenOk)
        Close();
    return code;
}

void CRfCommExp::Close()
{
    Purge(0);
    TarnlinkSleep(FTimings.ClosePurgeSleepMs);
    // Qualified, because a plain Close() here would call this method again.
    CRfCommPort::Close();
}

void CRfCommExp::Write(const void *data, std::uint32_t length)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    const std::int64_t start = TarnlinkNowMs();
    std::uint32_t done = 0;
    while (done < length) {
        // The port's length is 16 bits wide: 70000 bytes are offered as 65535 and then 4465, if
        // each piece is taken whole.
        const std::uint16_t piece = std::uint16_t(std::min<std::uint32_t>(length - done, WritePiece));
        std::uint16_t written = 0;
        CRfCommPort::Write(bytes + done, piece, &written);
        // Advances by what the port took, so a partial write resumes at the first unsent byte. The
        // minimum keeps done from passing length.
        done += std::min<std::uint32_t>(written, piece);
        // The limit covers the whole call, not one piece, and it ends the loop when the port
        // accepts nothing.
        if (TarnlinkNowMs() - start > FTimings.WriteGiveUpMs)
            break;
    }
}

void CRfCommExp::ConnectEvent(std::uint32_t eventMask)
{
    // Other events during the connect are dropped here and do not wake the opener.
    if (!(eventMask & (EventConnectError | EventConnected)))
        return;
    // Both bits at once: connected wins. The state is settled before the one
    // signal, so the waiting opener never reads a half-handled event.
    FIsConnected = (eventMask & EventConnected) != 0;
    FConnecting = false;
    FConnectSignal.Set();
}

void CRfCommExp::OnEventReceived(std::uint32_t eventMask)
{
    if (FConnecting)
        ConnectEvent(eventMask);
}

CRfCommCallbackPort::CRfCommCallbackPort(TarnlinkDataCallback onData, TarnlinkEventCallback onEvent,
                                         TarnlinkUser user, const TTarnlinkTimings &timings)
    : CRfCommExp(timings), FOnData(onData), FOnEvent(onEvent), FUser(user)
{
}

CRfCommCallbackPort::~CRfCommCallbackPort()
{
    // Skips the purge and pause of CRfCommExp::Close, and runs while the gate members that the
    // notifications use still exist.
    CRfCommPort::Close();
}

void CRfCommCallbackPort::Destroy(CRfCommCallbackPort *port)
{
    if (!port)
        return;
    const std::thread::id self = std::this_thread::get_id();
    bool inside = false;
    {
        // The inner block releases this lock before the delete below, which destroys the mutex
        // too.
        std::unique_lock<std::mutex> lock(port->FGateLock);
        // From here on Enter refuses, so the list can only shrink and the wait can end.
        port->FClosing = true;
        inside = std::find(port->FInCallback.begin(), port->FInCallback.end(), self) != port->FInCallback.end();
        // Callbacks on other threads finish first; ours cannot.
        port->FGateChanged.wait(lock, [&] {
            return std::all_of(port->FInCallback.begin(), port->FInCallback.end(),
                               [&](std::thread::id id) { return id == self; });
        });
        if (inside)
            port->FFreeOnLeave = true;
    }
    if (inside) {
        // No more notifications; the callback frame frees the object.
        port->CRfCommPort::Close();
        return;
    }
    delete port;
}

bool CRfCommCallbackPort::Enter()
{
    std::lock_guard<std::mutex> lock(FGateLock);
    if (FClosing)
        return false;
    FInCallback.push_back(std::this_thread::get_id());
    return true;
}

bool CRfCommCallbackPort::Leave()
{
    std::lock_guard<std::mutex> lock(FGateLock);
    const auto it = std::find(FInCallback.begin(), FInCallback.end(), std::this_thread::get_id());
    // Removes one entry, not all: nested callbacks on one thread hold one each, so only the
    // outermost Leave can report true.
    if (it != FInCallback.end())
        FInCallback.erase(it);
    // Notified under the lock, because a waiting Destroy may delete this object as soon as the
    // lock is released.
    FGateChanged.notify_all();
    return FFreeOnLeave && std::find(FInCallback.begin(), FInCallback.end(), std::this_thread::get_id()) ==
                               FInCallback.end();
}

void CRfCommCallbackPort::OnDataReceived(const void *data, std::uint16_t length)
{
    if (!Enter())
        return;
    if (FOnData)
        FOnData(FUser, static_cast<const std::uint8_t *>(data), length);
    if (Leave())
        delete this; // freed from inside its own callback: nothing after this
}

void CRfCommCallbackPort::OnEventReceived(std::uint32_t eventMask)
{
    // The event that settles the connect is used up here and does not reach FOnEvent.
    if (Connecting()) {
        ConnectEvent(eventMask);
        return;
    }
    if (!Enter())
        return;
    if (FOnEvent)
        FOnEvent(FUser, eventMask);
    if (Leave())
        delete this;
}
