#pragma once
// The download thread of the Spruce: waits for a print-out at 1200 baud and
// turns each run of number lines into a batch in the gauge's unit; the
// print-out ends when the gauge stops sending. Live readings (1200 baud)
// are kept only while the gauge is linked to an existing batch file.
#include "comms/printstream/UnitVostrelSpruceInterface.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"

class TThreadGaugeSpruce : public TThreadGaugePrintStream
{
public:
    TThreadGaugeSpruce(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                       const TCommsTimings &timings = {});
    ~TThreadGaugeSpruce() override;

protected:
    // For the Spruce mk2, which keeps live readings the same way.
    TThreadGaugeSpruce(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                       const TCommsTimings &timings, std::unique_ptr<TVostrelPrintInterface> AInterface);
    void WaitForPrintStream() override;
    void ReadLiveValue() override;
    // The number of one live line, in the gauge's unit.
    virtual double ReadLiveNumber();
    // Appends, then publishes, a number in the gauge's unit: only when the
    // gauge's linked batch file exists.
    void KeepLiveNumber(double number);
};
