#pragma once
// The Alder, Birch and Cedar thickness gauges: "send all files" prints up to
// ten logger files as text lines: a units line, then per file a "FILE" line
// and 100 slot lines (a number, or anything else for an empty slot). A live
// reading is a line with the value in columns 1-8 and the unit in 9-12.
#include "comms/printstream/UnitVostrelPrintInterface.h"

#include <QByteArray>
#include <QStringList>

TESSALY_PRINT_EXCEPTION(VostGaugeAlderException);

// What a transfer keeps from line to line.
struct TAlderTransfer
{
    static constexpr int Slots = 100; // slots of one logger file
    static constexpr int Files = 10;  // logger files of the gauge

    int Counter = 0;           // rows stored in the current batch
    int Slot = 0;              // slot lines consumed in the current file
    std::uint8_t UnitCode = 0; // unit of the files that follow
    // Ends the current file when it has not had all its slots.
    void Finish(TBatchList &list);
};

class TVostrelAlderInterface : public TVostrelPrintInterfaceOf<VostGaugeAlderException>
{
public:
    explicit TVostrelAlderInterface(const TCommsTimings &timings = {});

    static const QStringList &UnitNames();

    // Applies a line (the caller holds the list's lock); False once the
    // tenth file has had its 100th slot.
    static bool ApplyLine(TBatchList &list, const QByteArray &line, TAlderTransfer &transfer,
                          std::uint8_t category);
    bool ProcessLine(TBatchList &list, TAlderTransfer &transfer, std::uint8_t category);
    // One live line: value in base units and unit code; raises for an
    // unknown unit or a value that is no number.
    void ReadLiveReading(double &value, std::uint8_t &units);
    static void ParseLiveReading(const QByteArray &line, double &value, std::uint8_t &units);
};
