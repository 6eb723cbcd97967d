#pragma once
// The download thread of the gauge type "VOSTREL_HAZEL".
#include "comms/packet/UnitThreadGaugeProtocol.h"

class TThreadGaugeHazel : public TThreadGaugeProtocol
{
public:
    TThreadGaugeHazel(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                     const TCommsTimings &timings = {})
        : TThreadGaugeProtocol(AGaugeKey, ACategory, AMode, timings)
    {
        ExpectedModel = 1; // "QHAZ"
    }
};
