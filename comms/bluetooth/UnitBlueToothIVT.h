#pragma once
// The binding of the IVT BlueSoleil stack: its function library (one entry
// point optional), the pairing library as a flag, the version gate, a radio
// poll that brings the library up when a radio appears and down when it
// goes, and the link over the virtual COM port the stack assigns.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"
#include "platform/bluetooth/UnitBtfuncApi.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <mutex>

class TComPort;

inline constexpr const char *IVTStackLibrary = IVT_STACK_LIBRARY;
inline constexpr const char *IVTPairingLibrary = IVT_PAIRING_LIBRARY;
// The oldest library version used as it is; this exact version needs a
// new enough BlueSoleil program running beside it.
inline constexpr const char *IVTMinimumVersion = "0.79";
inline constexpr const char *IVTMinimumProgramVersion = "1.6.1.4";
inline constexpr std::uint8_t IVTEventPin = IvtEventPin;
inline constexpr std::uint8_t IVTEventConnection = IvtEventConnection;
inline constexpr int IVTPinCallbackIdleMs = 15000;

class TBlueToothIVT : public TBlueToothBase
{
public:
    // portTimings: of the virtual COM port the link goes through.
    explicit TBlueToothIVT(const TIVTTimings &timings = {}, const TComPortTimings &portTimings = {});
    ~TBlueToothIVT() override; // closes an open connection first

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

    // The stack's callbacks (on its own threads).
    static void PinCallback(const std::uint8_t *address, std::uint8_t *pinLength, std::uint8_t *pin);
    static void ConnectionCallback(void *, const std::uint8_t *address, std::uint8_t status);

private:
    const TIVTTimings FTimings;
    std::mutex FPinLock;
    QByteArray FPinText;
    std::uint32_t FConnectionHandle = 0;
    std::array<std::uint8_t, IvtDeviceRecordSize * IvtInquiryRecords> FDeviceRecords{};
    std::unique_ptr<TComPort> FComPort;
};

TBlueToothBinding &IVTBinding();
bool IVTAvailable();
// The pairing library loaded (pairing with a PIN is offered only then).
bool IVTPairingLibraryLoaded();
void LoadIVTStack(const TBlueToothTimings &timings = {});
void UnloadIVTStack();

// Version texts "a.b.c.d" (parts split at "." or ","; empty or missing
// parts 0): 1 when a is higher, -1 when lower, 0 when equal.
int CompareVersionText(const QString &a, const QString &b);
// A BlueSoleil program of at least the minimum version runs (the first
// process named "BlueSoleil.exe", any case, decides).
bool IVTProgramAccepted(const QString &procRoot = QStringLiteral("/proc"));
// The library version as "%d.%d" of its lowest byte and the next one.
QString IVTVersionText(std::uint32_t version);
// Address bytes of the stack, least significant first.
std::array<std::uint8_t, 6> IVTAddressToBytes(std::uint64_t address);
std::uint64_t IVTBytesToAddress(const std::uint8_t *bytes);
