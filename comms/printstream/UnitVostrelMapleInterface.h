#pragma once
// The Maple and Larch coating-thickness gauges: a print-out is a stream of
// short packets, each ended by a character that says what it is ("(" starts
// it, ":" a batch header, "L" and "H" limits, "," a reading, "?" a marked
// reading, ")" the end); a live reading is a line ended by carriage return
// with the value in columns 7-12 and the unit in columns 14-17.
#include "comms/printstream/UnitVostrelPrintInterface.h"

#include <QByteArray>
#include <QStringList>

TESSALY_PRINT_EXCEPTION(VostGaugeMapleException);

// One parsed packet: its kind (below) and its characters without the
// terminator.
struct TPacketRecord
{
    std::uint8_t Kind = 0;
    QByteArray Text;
};

namespace MaplePacket {
inline constexpr std::uint8_t Header = 1;
inline constexpr std::uint8_t LowLimit = 2;
inline constexpr std::uint8_t HighLimit = 3;
inline constexpr std::uint8_t Reading = 4;
inline constexpr std::uint8_t MarkedReading = 5;
inline constexpr std::uint8_t End = 6;
} // namespace MaplePacket

// What a transfer keeps from packet to packet.
struct TMapleTransfer
{
    int Counter = 0;          // row of the next reading in the batch being filled
    std::uint8_t UnitCode = 0; // unit of the next batch
};

class TVostrelMapleInterface : public TVostrelPrintInterfaceOf<VostGaugeMapleException>
{
public:
    explicit TVostrelMapleInterface(const TCommsTimings &timings = {});

    // Unit names of live lines, by unit code.
    static const QStringList &LiveUnitNames();

    // One packet; "Communication lost" when it takes more than 5 s.
    TPacketRecord ReadPacket();
    // Applies a packet to the list (the caller holds its lock); False at the
    // end of the print-out.
    static bool ApplyPacket(TBatchList &list, const TPacketRecord &packet, TMapleTransfer &transfer,
                            std::uint8_t category);
    // Reads a packet, then applies it under the list's lock.
    bool ProcessPacket(TBatchList &list, TMapleTransfer &transfer, std::uint8_t category);
    // One live line: value in base units and the unit code.
    void ReadLiveReading(double &value, std::uint8_t &units);
    static void ParseLiveReading(const QByteArray &line, double &value, std::uint8_t &units);
};
