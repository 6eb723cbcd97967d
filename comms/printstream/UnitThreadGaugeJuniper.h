#pragma once
// The download thread of the Juniper: whenever bytes arrive at 19200 baud
// it reads the printed test batches until the gauge stops sending, two
// batches per printed batch. The Juniper has no live readings.
#include "comms/printstream/UnitVostrelJuniperInterface.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"

class TThreadGaugeJuniper : public TThreadGaugePrintStream
{
public:
    TThreadGaugeJuniper(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                        const TCommsTimings &timings = {});
    ~TThreadGaugeJuniper() override;

protected:
    void WaitForPrintStream() override;
    int BatchesPerRecord() const override { return 2; } // oscillations and durations
    void ReadLiveValue() override { Idle(); }

private:
    TVostrelJuniperInterface &Juniper() const { return static_cast<TVostrelJuniperInterface &>(Interface()); }
};
