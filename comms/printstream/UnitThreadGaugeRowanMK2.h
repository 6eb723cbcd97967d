#pragma once
// The download thread of the Rowan mk2: asks the gauge for its logged
// batches (up to eight) and downloads the picked ones, each as five batches
// (RH, Ta, Ts, Td, Delta T). The gauge has no live readings.
#include "comms/printstream/UnitVostrelRowanMK2Interface.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"

#include <memory>

inline constexpr TResStringRec SRowanPleaseWait{12650, "SRowanPleaseWait", "Please Wait..."};
inline constexpr TResStringRec SRowanTransferingBatch{12651, "SRowanTransferingBatch", "Transfering batch %s ..."};

class TThreadGaugeRowanMK2 : public TThreadGaugeComms
{
public:
    TThreadGaugeRowanMK2(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                         const TCommsTimings &timings = {});
    ~TThreadGaugeRowanMK2() override;

    std::unique_ptr<TVostrelRowanMK2Interface> Interface;
    // Written by ListLoggerBatches.
    QString StatusFirmware;
    QString StatusSecond;
    std::uint8_t TemperatureUnits = buCelsius;

protected:
    void Execute() override;
    void ListLoggerBatches();
    void DownloadLoggerBatches();
};
