#pragma once
// The download thread of the Willow: waits for a print-out at 4800 baud and
// parses its packets into batches, announcing a batch once its probe or
// first reading has arrived; live readings at the gauge's own rate. A
// print-out that stops in the middle ends the thread's run with the read
// error.
#include "comms/printstream/UnitVostrelWillowInterface.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"

class TThreadGaugeWillow : public TThreadGaugePrintStream
{
public:
    TThreadGaugeWillow(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                       const TCommsTimings &timings = {});
    ~TThreadGaugeWillow() override;

protected:
    void WaitForPrintStream() override;
    TPrintLiveReading ReadLiveReading() override;

private:
    TVostrelWillowInterface &Willow() const { return static_cast<TVostrelWillowInterface &>(Interface()); }
};
