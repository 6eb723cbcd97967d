#pragma once
// The Willow coating-thickness gauge: a print-out is "(" and then packets
// ended by ";" whose first letter says what they hold (B batch, P probe,
// S probe serial, T time, U units, L limit, R and N readings, X batch end),
// ended by ")"; a live reading is a line with the value in columns 5-13
// and the unit in columns 15-18.
#include "comms/printstream/UnitVostrelPrintInterface.h"

#include <QByteArray>
#include <QStringList>

TESSALY_PRINT_EXCEPTION(VostGaugeWillowException);

namespace VostrelWillow {
// One packet: its characters without the terminator; Last when ")" ended it.
struct TPacket
{
    QByteArray Text;
    bool Last = false;
};
} // namespace VostrelWillow

// What a transfer keeps from packet to packet.
struct TWillowTransfer
{
    int Counter = -1;          // row of the next reading; -1 until probe or first reading
    std::uint8_t UnitCode = 0; // unit of the next batch
    bool Filling = false;      // the last batch has not met its end packet
    // Ends the batch being filled, if any (the print-out ended without its
    // end packet).
    void Finish(TBatchList &list);
};

class TVostrelWillowInterface : public TVostrelPrintInterfaceOf<VostGaugeWillowException>
{
public:
    explicit TVostrelWillowInterface(const TCommsTimings &timings = {});

    static const QStringList &LiveUnitNames();

    VostrelWillow::TPacket ReadPacket();
    // Applies a packet (the caller holds the list's lock); False at the end.
    static bool ApplyPacket(TBatchList &list, const VostrelWillow::TPacket &packet, TWillowTransfer &transfer,
                            std::uint8_t category);
    bool ProcessPacket(TBatchList &list, TWillowTransfer &transfer, std::uint8_t category);
    void ReadLiveReading(double &value, std::uint8_t &units);
    static void ParseLiveReading(const QByteArray &line, double &value, std::uint8_t &units);
};
