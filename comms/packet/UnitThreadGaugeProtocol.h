#pragma once
// The download thread of the older packet gauges, the Aspen and the Hazel:
// the Aspen mk4 thread over their protocol object, plus the switch of a new
// enough Aspen on RS-232 to 115200 baud, the start-up screen they keep, and
// the Hazel's probe letter. Only the two model classes are registered.
#include "comms/packet/UnitThreadGaugeAspenMK4.h"

class TThreadGaugeProtocol : public TThreadGaugeAspenMK4
{
public:
    // Bluetooth or RS-232; any other kind raises "Invalid gauge type".
    TThreadGaugeProtocol(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                         const TCommsTimings &timings = {});

protected:
    void Identified() override;
    void HeaderRead(TBatchItem &batch) override;
    QString LiveProbe(const QString &probe) const override;

private:
    // Firmware texts compare character by character ("400" and above).
    bool FirmwareAtLeast(const char *version) const;
    void SwitchBaud();
};
