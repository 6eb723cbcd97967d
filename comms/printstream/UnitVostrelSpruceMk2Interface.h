#pragma once
// The Spruce mk2 coating-thickness gauge: a print-out is keyword lines, per
// batch a batch line, type, units and scale lines, a readings line and one
// line per reading (side letter in column 8, value from column 10); a
// statistics line ends it. A live reading is a line holding one number in
// the unit the gauge is set to.
#include "comms/printstream/UnitVostrelPrintInterface.h"

#include <QByteArray>
#include <QStringList>

TESSALY_PRINT_EXCEPTION(VostGaugeSpruceMk2Exception);

inline constexpr TResStringRec SSpruceScale{12042, "SSpruceScale", "Scale %s"};
inline constexpr TResStringRec SListIndexError{12043, "SListIndexError", "List index out of bounds (%d)"};

// What a transfer keeps from line to line.
struct TSpruceMk2Transfer
{
    int Counter = 0; // -1 after a batch line, 0 after the readings line, then the next row
    bool Filling = false; // the last batch has not met its statistics line
    // Ends the batch being filled, if any.
    void Finish(TBatchList &list);
};

class TVostrelSpruceMk2Interface : public TVostrelPrintInterfaceOf<VostGaugeSpruceMk2Exception>
{
public:
    explicit TVostrelSpruceMk2Interface(const TCommsTimings &timings = {});

    static const QStringList &UnitNames();
    static const QStringList &MeasureTypeNames();

    // Applies a line (the caller holds the list's lock); False after the
    // statistics line. A batch number that is no integer raises the
    // conversion error, a reading before any batch the list's index error.
    static bool ApplyLine(TBatchList &list, const QByteArray &line, TSpruceMk2Transfer &transfer,
                          std::uint8_t category);
    bool ProcessLine(TBatchList &list, TSpruceMk2Transfer &transfer, std::uint8_t category);
    double ReadLiveReading();
    static double ParseLiveReading(const QByteArray &line);
};
