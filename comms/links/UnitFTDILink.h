#pragma once
// The packet link over an FTDI device through the D2XX layer. The device is
// found in the FTDI device cache by its location id and opened by serial
// number; every call's status goes through RaiseFTDIError.
#include "comms/links/UnitPacketLink.h"
#include "comms/links/UnitFTDIDeviceCache.h"
#include "platform/UnitD2xx.h"

#include "comms/UnitCommsTimings.h"

#include <vector>

class TFTDILink : public TPacketLink
{
public:
    explicit TFTDILink(const TFTDILinkTimings &timings = {});
    ~TFTDILink() override;

    // Copies the device cache, opens the device at locationId (none found:
    // the first set-up call fails with "Invalid handle"), 8N1, no flow
    // control, RTS and DTR on, 115200 baud.
    void OpenDevice(std::uint32_t locationId);
    // The cache copy taken by the last OpenDevice.
    const std::vector<FT_DEVICE_LIST_INFO_NODE> &Devices() const { return FDevices; }
    int CurrentBaud() const { return FCurrentBaud; }

    bool Connected() override;
    void Write(QByteArrayView bytes) override;
    int Available() override;
    bool WaitReadable(int timeoutMs) override;
    int ReadSome(char *buffer, int max) override;
    void Purge() override;
    void SetBaud(int baud) override;
    int Baud() override { return FCurrentBaud; }
    void Close() override;

private:
    void OpenAt(std::uint32_t locationId);

    const TFTDILinkTimings FTimings;
    TD2xxEntryPoints FApi;
    FT_HANDLE FHandle = nullptr;
    int FCurrentBaud = -1;
    std::vector<FT_DEVICE_LIST_INFO_NODE> FDevices;
};
