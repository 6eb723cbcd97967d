#pragma once
// The RFCOMM client port: finds a device's serial port service, connects
// to its channel, waits until the link is up, writes in pieces and closes.
// CRfCommCallbackPort hands received data and port events to the caller.
#include "tarnlink/Tarnlink.h"
#include "tarnlink/UnitBtServiceSelection.h"
#include "tarnlink/UnitTarnlinkSync.h"
#include "tarnlink/UnitWidcommSdk.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CRfCommExp : public CRfCommPort
{
public:
    enum class Xcept { NoConnectSignal };

    // Open codes (0: success).
    enum {
        OpenOk = 0,
        OpenSdkFailed = 1,
        OpenBadAddress = 2,
        OpenNoChannel = 6,
        OpenSecurityFailed = 7,
        OpenNotConnected = 9,
    };
    static constexpr std::uint32_t EventConnected = 0x200;
    static constexpr std::uint32_t EventConnectError = 0x8000;
    static constexpr std::uint16_t DesiredFrameSize = 127;
    static constexpr std::uint32_t WritePiece = 65535;
    // The security level the link asks for: none, so that gauges that were
    // registered without pairing still connect.
    static constexpr std::uint8_t ClientSecurityLevel = 0;

    // timings: the port's (RfComm) and its service search's (Selection).
    explicit CRfCommExp(const TTarnlinkTimings &timings = {});
    ~CRfCommExp() override;

    // 1 when the link is up, else 0.
    int Open(const char *text);
    // The same, with the reason of a failure.
    int OpenCode(const char *text);
    void Close();
    void Write(const void *data, std::uint32_t length);

    static bool ParseAddress(const char *text, Wbt::TBdAddr &address);
    static int MapOpenResult(int result);

    bool IsConnected() const { return FIsConnected.load(); }
    bool Connecting() const { return FConnecting.load(); }
    const Wbt::TBdAddr &RemoteAddress() const { return FRemoteAddress; }

protected:
    // A port event while connecting.
    void ConnectEvent(std::uint32_t eventMask);
    void OnEventReceived(std::uint32_t eventMask) override;

private:
    int Connect(const CSdpDiscoveryRec &record);

    const TRfCommTimings FTimings;
    std::unique_ptr<CRfCommIf> FRfCommIf;
    Wbt::TBdAddr FRemoteAddress{};
    std::unique_ptr<CBtServiceSelection> FSelection;
    std::atomic<bool> FIsConnected{false};
    TTarnlinkEvent FConnectSignal;
    std::atomic<bool> FConnecting{false};
};

class CRfCommCallbackPort : public CRfCommExp
{
public:
    CRfCommCallbackPort(TarnlinkDataCallback onData, TarnlinkEventCallback onEvent, TarnlinkUser user,
                        const TTarnlinkTimings &timings = {});
    ~CRfCommCallbackPort() override;

    // Frees the port. From another thread it waits until the port's
    // callbacks there have returned; from inside one of them the port is
    // closed at once and freed when that callback returns.
    static void Destroy(CRfCommCallbackPort *port);

protected:
    void OnDataReceived(const void *data, std::uint16_t length) override;
    void OnEventReceived(std::uint32_t eventMask) override;

private:
    // Callbacks into the caller: Enter false when the port is going away;
    // Leave true when the caller on this thread must free the port.
    bool Enter();
    bool Leave();

    TarnlinkDataCallback FOnData;
    TarnlinkEventCallback FOnEvent;
    TarnlinkUser FUser;

    std::mutex FGateLock;
    std::condition_variable FGateChanged;
    std::vector<std::thread::id> FInCallback;
    bool FClosing = false;
    bool FFreeOnLeave = false;
};
