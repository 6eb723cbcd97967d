#pragma once
// The Spruce coating-thickness gauge: a print-out is text lines, one number
// per line in the unit the gauge is set to, with statistics and heading
// lines between the groups; each run of number lines is one batch. A live
// reading is a line holding one number.
#include "comms/printstream/UnitVostrelPrintInterface.h"

#include <QByteArray>

TESSALY_PRINT_EXCEPTION(VostGaugeSpruceException);

// What a transfer keeps from line to line.
struct TSpruceTransfer
{
    int Counter = 0;           // row of the next reading; 0 while no batch is being filled
    std::uint8_t UnitCode = 0; // the gauge's unit
    // Ends the batch being filled, if any.
    void Finish(TBatchList &list);
};

class TVostrelSpruceInterface : public TVostrelPrintInterfaceOf<VostGaugeSpruceException>
{
public:
    explicit TVostrelSpruceInterface(const TCommsTimings &timings = {});

    // Applies a line (the caller holds the list's lock); True when it stored
    // a reading.
    static bool ApplyLine(TBatchList &list, const QByteArray &line, TSpruceTransfer &transfer,
                          std::uint8_t category);
    bool ProcessLine(TBatchList &list, TSpruceTransfer &transfer, std::uint8_t category);
    // One live line's number, in the gauge's unit; raises when it is none.
    double ReadLiveReading();
    static double ParseLiveReading(const QByteArray &line);
};
