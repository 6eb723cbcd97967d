#pragma once
// The download thread of the Alder, Birch and Cedar gauges and their DL
// types: waits at 9600 baud for the logger files the gauge sends and makes
// one batch of each; the transfer ends after the tenth file's last slot or
// when the gauge stops sending. Live readings at 1200 baud.
#include "comms/printstream/UnitVostrelAlderInterface.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"

class TThreadGaugeAlder : public TThreadGaugePrintStream
{
public:
    TThreadGaugeAlder(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                      const TCommsTimings &timings = {});
    ~TThreadGaugeAlder() override;

protected:
    void WaitForPrintStream() override;
    int LiveBaud() override { return 1200; }
    TPrintLiveReading ReadLiveReading() override;

private:
    TVostrelAlderInterface &Alder() const { return static_cast<TVostrelAlderInterface &>(Interface()); }
};
