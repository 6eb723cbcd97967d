#pragma once
// The binding of the Toshiba stack. Its library reports progress by
// posting messages to a window, so every stack object has a worker thread
// with a hidden window and a message queue: the object posts a request to
// the worker and polls until the worker marks it done. The link is a
// virtual COM port of the stack (a free one numbered 30 or higher, or one
// the worker creates).
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"
#include "platform/UnitMessageQueue.h"
#include "platform/UnitVostThread.h"
#include "platform/bluetooth/UnitTosbtApi.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class TComPort;
class TGaugeList;

inline constexpr const char *ToshibaStackLibrary = TOSHIBA_STACK_LIBRARY;
inline constexpr const char *ToshibaApplicationName = "Tessaly";
inline constexpr const char *ToshibaWindowClass = "TTessalyBT";

// Requests from a stack object to its worker (thread messages).
inline constexpr std::uint32_t ToshibaRequestDiscover = 0x8001;
inline constexpr std::uint32_t ToshibaRequestOpenCom = 0x8002;
inline constexpr std::uint32_t ToshibaRequestCloseCom = 0x8003;
inline constexpr std::uint32_t ToshibaRequestProbe = 0x8004;
// The longest PIN handed to the stack (a Bluetooth PIN has at most 16).
inline constexpr int ToshibaPinLimit = 16;

class TThreadToshiba : public TVostThread
{
public:
    // ready runs on the worker once its queue exists.
    explicit TThreadToshiba(std::function<void()> ready);
    ~TThreadToshiba() override; // quits the loop and waits

    // Posts a request numbered serial; false when the worker's queue does
    // not take it.
    bool PostRequest(std::uint32_t message, std::uint32_t serial);
    void PostQuit();

    // The fields shared with the stack object, under the worker's lock.
    void SetRequest(std::uint64_t address, const QByteArray &pin);
    void ResetRequest();
    // The request numbered serial has finished (an earlier one that its
    // owner gave up on does not count).
    bool Done(std::uint32_t serial) const;
    bool Result() const;
    bool LinkUp() const;
    void SetLinkUp(bool value);
    QString PortNameText() const;
    void CopyFound(TGaugeList &list) const;

protected:
    void Execute() override;

private:
    std::intptr_t HandleNotification(TWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);
    TWindowHandle MakeWindow();
    void RenewOperationWindow();
    void Discover();
    void Probe();
    void OpenCom();
    void CloseCom();
    void TakeDevices();
    void SetAutoReplyPin();
    void Finish(bool result);

    mutable std::recursive_mutex FLock;
    std::function<void()> FReady;
    std::shared_ptr<TMessageQueue> FQueue; // set before ready runs
    TWindowHandle FWindow = nullptr; // stack events
    // The window the current request's stack operation reports to; each
    // request gets a new one, so late notices of an operation given up on
    // go to a window that is gone.
    TWindowHandle FOperationWindow = nullptr;
    std::unique_ptr<TGaugeList> FFoundList;
    std::uint64_t FRequestAddress = 0;
    QByteArray FRequestPin;
    QString FPortNameText;
    std::uint32_t FSerial = 0; // of the current request
    bool FDone = false;
    bool FResult = false;
    bool FLinkUp = false;
    std::uint8_t FComParamByte = 0;
    std::uint16_t FComParamWord = 0;
    // Stack call state.
    std::int32_t FStatus = 0;
    std::int32_t FNotifyStatus = 0;
    std::uint8_t *FDeviceList = nullptr; // the stack's
    std::uint16_t FProbeConnection = 0;
    std::array<std::uint8_t, TosConnectInfoSize> FConnectInfo{};
    std::uint32_t FComConnection = 0;
    std::array<std::uint8_t, 6> FAddressBytes{};
    std::array<char, 16> FPortName{};
};

class TBlueToothToshiba : public TBlueToothBase
{
public:
    // portTimings: of the virtual COM port the link goes through.
    explicit TBlueToothToshiba(const TToshibaTimings &timings = {}, const TComPortTimings &portTimings = {});
    // Does not close an open COM connection of the stack: owners call Close.
    ~TBlueToothToshiba() override;

    bool GetConnected() override;
    void SetConnected(bool value) override;
    bool InRange(std::uint64_t address) override;
    bool Bond(const QString &pin, std::uint64_t address) override;
    void UnBond(std::uint64_t address) override;
    void Open(std::uint64_t address) override;
    void Close() override;
    std::uint8_t ReadByte(int timeoutMs) override;
    void Write(const void *buffer, int count) override;
    void WriteString(const QByteArray &text) override;
    bool DataAvailable() override;
    void Inquiry(TGaugeList &list) override;

private:
    // Posts a request and polls for its end up to limitMs; true when done.
    bool Request(std::uint32_t message, int limitMs);
    void SetRequestFor(std::uint64_t address);

    const TToshibaTimings FTimings;
    std::unique_ptr<TComPort> FComPort;
    std::mutex FPinLock;
    QByteArray FPinText;
    std::uint64_t FPinAddress = 0; // the device the PIN is for
    std::unique_ptr<TThreadToshiba> FWorker;
    std::uint32_t FLastSerial = 0; // under the stack lock
};

TBlueToothBinding &ToshibaBinding();
bool ToshibaAvailable();
void LoadToshibaStack(const TBlueToothTimings &timings = {});
void UnloadToshibaStack();

// Address bytes of the stack, most significant first.
std::array<std::uint8_t, 6> ToshibaAddressToBytes(std::uint64_t address);
std::uint64_t ToshibaBytesToAddress(const std::uint8_t *bytes);
// The number of a port name (its last run of digits); -1 when it has none.
int ToshibaPortNumber(const QString &portName);
