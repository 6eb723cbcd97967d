#pragma once
// The download thread of the Spruce mk2: waits for a print-out at 1200 baud
// and parses its keyword lines into batches until the statistics line (or
// until the gauge stops sending). Live readings as the Spruce's.
#include "comms/printstream/UnitVostrelSpruceMk2Interface.h"
#include "comms/printstream/UnitThreadGaugeSpruce.h"

class TThreadGaugeSpruceMk2 : public TThreadGaugeSpruce
{
public:
    TThreadGaugeSpruceMk2(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                          const TCommsTimings &timings = {});
    ~TThreadGaugeSpruceMk2() override;

protected:
    void WaitForPrintStream() override;
    double ReadLiveNumber() override;

private:
    TVostrelSpruceMk2Interface &Mk2() const { return static_cast<TVostrelSpruceMk2Interface &>(Interface()); }
};
