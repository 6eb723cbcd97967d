// Arbitrary gauge bytes into the packet reader and the readings parsers of
// every family, the live line reader, the identification and the screen
// read. Every outcome must be a reply or an Exception; nothing else.
#include "core/batch/UnitBatchItem.h"
#include "tests/sim/UnitMemoryLink.h"
#include "comms/packet/UnitVostrelPacketInterface.h"

#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace FuzzPacket {

// Feeds fuzz bytes to the packet interface as if a gauge had sent them. The first input byte is a
// mode that picks the gauge family and one reader path, and the rest is queued on an in-memory
// link before any read. Each input gets a fresh bench, so no link or interface carries over from
// one run to the next. The readers' results are mostly discarded, because what is tested is how a
// call ends.
struct TBench
{
    explicit TBench(TPacketFamily family, QByteArrayView bytes) : Interface(family)
    {
        auto link = std::make_unique<TMemoryLink>();
        link->Deliver(bytes.toByteArray());
        Interface.SetLink(std::move(link));
        PacketProtocol::TPacketTimeouts t;
        t.ByteMs = 0; // an empty link fails at once
        t.YieldMs = 0;
        Interface.SetTimeouts(t);
    }
    TVostrelPacketInterface Interface;
};

// The remainder gives every value a family. Run passes the high four bits of the mode, so 0x10
// gives Aspen, 0x20 RowanMK3 and 0x30 AspenMK4 again.
TPacketFamily FamilyOf(std::uint8_t b)
{
    switch (b % 3) {
    case 0: return TPacketFamily::AspenMK4;
    case 1: return TPacketFamily::Aspen;
    default: return TPacketFamily::RowanMK3;
    }
}

// The low three bits of the mode choose the reader and bit 3 the batch offset. Mode 0x19, for
// example, reads readings (1) as Aspen (1) with an offset of 0.5.
void Run(std::uint8_t mode, QByteArrayView bytes)
{
    TBench b(FamilyOf(mode >> 4), bytes);
    TVostrelPacketInterface &i = b.Interface;
    switch (mode & 7) {
    case 0: {
        PacketProtocol::TPacket p;
        for (int n = 0; n < 64; ++n) {
            i.ReadPacket(p);
            for (int f = 0; f < PacketProtocol::FieldCount(p.Text) && f < 8; ++f) {
                PacketProtocol::GetField(p.Text, f);
                // A field that fails one conversion skips its remaining ones, but the next field
                // is still tried. Without this inner catch the first malformed field would end the
                // whole run.
                try {
                    PacketProtocol::FieldHex(p.Text, f);
                    PacketProtocol::FieldSingle(p.Text, f);
                    PacketProtocol::FieldInt32(p.Text, f);
                    PacketProtocol::DecodeName(PacketProtocol::GetField(p.Text, f));
                } catch (const Exception &) {
                }
            }
        }
        break;
    }
    case 1: {
        TBatchItem batch;
        batch.SetRowCount(40);
        batch.Offset = (mode & 8) ? 0.5 : 0.0;
        int row = 0, added = 0;
        if (i.Family() == TPacketFamily::RowanMK3) {
            // The list holds bare pointers, so the owning vector has to outlive the reads.
            std::vector<std::unique_ptr<TBatchItem>> owned;
            QList<TBatchItem *> list;
            for (int k = 0; k < 8; ++k) {
                owned.push_back(std::make_unique<TBatchItem>());
                owned.back()->SetRowCount(40);
                list << owned.back().get();
            }
            while (i.ReadReadingsPacket(row, added, list)) {
            }
        } else {
            while (i.ReadReadingsPacket(row, added, batch)) {
            }
        }
        break;
    }
    case 2: {
        double v;
        QString probe;
        std::uint8_t units;
        TReadingTypeSet kind;
        for (int n = 0; n < 16; ++n)
            i.ReadLineReading(v, probe, units, kind);
        break;
    }
    case 3: {
        TBatchItem batch;
        batch.BatchType = 3;
        if (i.Family() == TPacketFamily::RowanMK3) {
            std::vector<std::unique_ptr<TBatchItem>> owned;
            QList<TBatchItem *> list;
            for (int k = 0; k < 8; ++k) {
                owned.push_back(std::make_unique<TBatchItem>());
                list << owned.back().get();
            }
            i.ReadBatchHeader(1, list);
        } else {
            i.ReadBatchHeader(1, batch);
        }
        break;
    }
    case 4: {
        TBatchItem batch;
        while (i.ReadBatchListEntry(3, batch)) {
        }
        break;
    }
    case 5: {
        bool valid = false;
        TPacketIdentification id;
        i.ReadIdentification(valid, id);
        break;
    }
    case 6: {
        TScreenAspen screen;
        bool present = false;
        i.ReadScreen(screen, present, 0x200);
        break;
    }
    // Reached only when the low bits are 7, as 0 to 6 have their own cases.
    default: {
        double a, b2, c, d, e, f, g;
        bool va, vb, vc, vd, ve, vf, vg;
        i.ReadLiveValues(a, b2, c, d, e, f, g, va, vb, vc, vd, ve, vf, vg);
        break;
    }
    }
}

} // namespace FuzzPacket

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The mode byte must exist before data[0] is read. A single byte is still a valid input: it
    // runs the chosen reader against an empty link.
    if (size < 1)
        return 0;
    try {
        FuzzPacket::Run(data[0], QByteArrayView(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    } catch (const Exception &) {
    }
    return 0;
}
