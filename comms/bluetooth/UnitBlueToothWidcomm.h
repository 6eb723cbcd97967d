#pragma once
// The binding of the Widcomm stack through the Tarnlink bridge library,
// which is loaded only when the stack's own SDK library is present.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <mutex>

inline constexpr const char *WidcommSdkLibrary = "libWidcommSdk.so";
inline constexpr const char *TarnlinkLibrary = "libtarnlink.so";

// Port event masks after which the link counts as lost.
inline constexpr std::uint32_t WidcommLinkLostMasks[] = {16, 18, 0x8018};
// Device names from Tarnlink are read within this many bytes.
inline constexpr int WidcommNameLength = 248;

std::array<std::uint8_t, 6> WidcommAddressToBytes(std::uint64_t address);
std::uint64_t WidcommBytesToAddress(const std::uint8_t *bytes);
QString WidcommAddressToText(std::uint64_t address);

class TBlueToothWidcomm : public TBlueToothBase
{
public:
    explicit TBlueToothWidcomm(const TWidcommTimings &timings = {}) : FTimings(timings) {}
    ~TBlueToothWidcomm() override;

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
    void CheckGauges(TGaugeList &list, const TBlueToothContinue &continueCheck) override;

    // Tarnlink's callbacks; user is the object.
    static void WidcommDataCallback(std::uintptr_t user, const std::uint8_t *data, std::uint32_t count);
    static void WidcommEventCallback(std::uintptr_t user, std::uint32_t eventMask);
    static void WidcommDeviceFound(std::uintptr_t user, const std::uint8_t *address, const char *name);
    static std::int32_t WidcommContinueInquiry(std::uintptr_t user);

private:
    // Under the stack lock.
    void RunInquiry(TGaugeList &list, const TBlueToothContinue &continueCheck);

    const TWidcommTimings FTimings;
    TGaugeList *FInquiryList = nullptr;
    TBlueToothContinue FInquiryContinue;
    std::uint32_t FInquiryStart = 0;
    std::uintptr_t FHandle = 0;
    std::mutex FReceiveLock;
    QByteArray FReceiveBuffer;
};

TBlueToothBinding &WidcommBinding();
bool WidcommAvailable();
// Whether the stack's SDK library loads (it is released at once).
bool WidcommSdkPresent();
void LoadTarnlink(const TBlueToothTimings &timings = {});
void UnloadTarnlink();
