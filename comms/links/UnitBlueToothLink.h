#pragma once
// The packet link over a Bluetooth stack object (TBlueToothBase): the stack
// made by CreateBlueToothStack when the link is made, freed with it.
#include "comms/UnitCommsTimings.h"
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/links/UnitPacketLink.h"

#include <memory>

class TBlueToothLink : public TPacketLink
{
public:
    // Takes the stack object of CreateBlueToothStack (raises when none).
    explicit TBlueToothLink(const TCommsTimings &timings = {});
    explicit TBlueToothLink(std::unique_ptr<TBlueToothBase> stack, const TBlueToothLinkTimings &timings = {});
    ~TBlueToothLink() override;

    TBlueToothBase &Stack() { return *FStack; }

    // Pairing and opening as a gauge link needs it: first with the caller's
    // settings, and when that fails once more with a fresh pairing.
    void OpenLink(bool Authenticate, std::uint64_t Address, const QString &PinCode, QString LastPinCode,
                  bool &Paired);

    bool Connected() override;
    void Write(QByteArrayView bytes) override;
    int Available() override;
    bool WaitReadable(int timeoutMs) override;
    int ReadSome(char *buffer, int max) override;
    // Reads and drops what the gauge sends, for at most PurgeMs; a gauge
    // still sending after that fails with "Read data timeout".
    void Purge() override;
    void SetBaud(int baud) override { FBaud = baud; }
    int Baud() override { return FBaud; }
    void Close() override;

private:
    void OpenOnce(bool Authenticate, std::uint64_t Address, const QString &PinCode, const QString &LastPinCode,
                  bool &Paired);

    const TBlueToothLinkTimings FTimings;
    std::unique_ptr<TBlueToothBase> FStack;
    int FBaud = 0;
};
