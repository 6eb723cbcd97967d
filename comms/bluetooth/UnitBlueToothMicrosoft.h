#pragma once
// The binding of the system Bluetooth stack: radios, devices and pairing
// through the radio library (on Linux our BlueZ layer, libirprops.so), the
// gauge link over an RFCOMM socket of the socket library (UnitWinSock2).
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/bluetooth/UnitBlueToothBinding.h"
#include "platform/bluetooth/UnitRadioApi.h"
#include "platform/bluetooth/UnitSocketApi.h"

inline constexpr const char *MicrosoftStackLibrary = BT_RADIO_LIBRARY;

// "00:19:A1:B2:C3:D4": six upper-case pairs, most significant first.
QString MicrosoftAddressToText(std::uint64_t address);

class TBlueToothMicrosoft : public TBlueToothBase
{
public:
    explicit TBlueToothMicrosoft(const TMicrosoftTimings &timings = {}) : FTimings(timings) {}
    ~TBlueToothMicrosoft() override; // closes an open socket, without waits

    // Asks the stack whether the device of the link is connected.
    bool GetConnected() override;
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
    TBtDeviceInfo GetDeviceInfo(std::uint64_t address) const;
    void ScanDevices(TGaugeList &list, bool issueInquiry);
    bool HasSocket() const { return FSocket != WS_INVALID_SOCKET; }

    const TMicrosoftTimings FTimings;
    TWsSocket FSocket = WS_INVALID_SOCKET;
};

TBlueToothBinding &MicrosoftBinding();
bool MicrosoftAvailable();
void LoadMicrosoftStack(const TBlueToothTimings &timings = {});
void UnloadMicrosoftStack();
