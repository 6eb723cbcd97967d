#pragma once
// The download thread of the Rowan ("VOSTREL_ROWAN"): it empties the port
// once connected, then waits for print-outs at 19200 baud and reads each
// into five climate batches, one row per record, until the gauge stops
// sending. The Rowan has no live readings.
#include "comms/printstream/UnitVostrelRowanInterface.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"

class TThreadGaugeRowan : public TThreadGaugePrintStream
{
public:
    TThreadGaugeRowan(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                      const TCommsTimings &timings = {});
    ~TThreadGaugeRowan() override;

protected:
    // Whatever the gauge sent before the link was up is no print-out.
    void AfterConnect() override { Interface().Purge(); }
    void WaitForPrintStream() override;
    int BatchesPerRecord() const override { return 5; } // RH, Ta, Ts, Td, Delta T
    void ReadLiveValue() override { Idle(); }

private:
    TVostrelRowanInterface &Rowan() const { return static_cast<TVostrelRowanInterface &>(Interface()); }
};
