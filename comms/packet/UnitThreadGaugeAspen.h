#pragma once
// The download thread of the gauge type "VOSTREL_ASPEN".
#include "comms/packet/UnitThreadGaugeProtocol.h"

class TThreadGaugeAspen : public TThreadGaugeProtocol
{
public:
    TThreadGaugeAspen(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                     const TCommsTimings &timings = {})
        : TThreadGaugeProtocol(AGaugeKey, ACategory, AMode, timings)
    {
        ExpectedModel = 0; // "QASP"
    }
};
