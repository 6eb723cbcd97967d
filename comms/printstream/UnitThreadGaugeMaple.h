#pragma once
// The download thread of the Maple and Larch gauges: waits for a print-out
// at 4800 baud and parses its packets into batches; live readings at the
// gauge's own rate. A print-out that stops in the middle ends the thread's
// run with the read error.
#include "comms/printstream/UnitVostrelMapleInterface.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"

class TThreadGaugeMaple : public TThreadGaugePrintStream
{
public:
    TThreadGaugeMaple(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                      const TCommsTimings &timings = {});
    ~TThreadGaugeMaple() override;

protected:
    void WaitForPrintStream() override;
    TPrintLiveReading ReadLiveReading() override;

private:
    TVostrelMapleInterface &Maple() const { return static_cast<TVostrelMapleInterface &>(Interface()); }
};
