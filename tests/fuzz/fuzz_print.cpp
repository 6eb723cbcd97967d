// Arbitrary gauge bytes into the print-stream parsers of every older
// family: the packet and line readers, the parsers that fill the batches,
// and the live-line readers. Every outcome must be batches or an
// Exception; nothing written past a batch's rows.
#include "comms/printstream/UnitVostrelAlderInterface.h"
#include "comms/printstream/UnitVostrelJuniperInterface.h"
#include "comms/printstream/UnitVostrelMapleInterface.h"
#include "comms/printstream/UnitVostrelRowanInterface.h"
#include "comms/printstream/UnitVostrelSpruceInterface.h"
#include "comms/printstream/UnitVostrelSpruceMk2Interface.h"
#include "comms/printstream/UnitVostrelWillowInterface.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "tests/sim/UnitMemoryLink.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace FuzzPrint {

// An empty link fails at once instead of waiting for more bytes.
TCommsTimings NoWaits()
{
    // Both waits are zero because the whole input is delivered before the first read; waiting
    // could bring nothing more and would only slow each run.
    TCommsTimings t;
    t.PrintStream.ByteMs = 0;
    t.PrintStream.FirstByteMs = 0;
    return t;
}

// Builds the interface first, since the link needs the opening baud rate of its family. The bytes
// are delivered before SetLink, because the move leaves this function without a link to fill.
template <class TInterface>
std::unique_ptr<TInterface> On(QByteArrayView bytes)
{
    auto i = std::make_unique<TInterface>(NoWaits());
    auto link = std::make_unique<TMemoryLink>(i->Family().OpenBaud);
    link->Deliver(bytes.toByteArray());
    i->SetLink(std::move(link));
    return i;
}

// Every batch's rows are readable and its counts within them.
void Check(const TBatchList &list)
{
    for (int b = 0; b < list.Count(); ++b) {
        const TBatchItem &batch = *list[b];
        // Equal counts are allowed: a full batch has as many readings as rows.
        if (batch.Readings > batch.Rows)
            __builtin_trap();
        // Goes up to Rows, not Readings, so the rows that hold no reading yet are read as well.
        for (int r = 0; r < batch.Rows; ++r)
            (void)batch.GetReading(r);
    }
}

template <class F>
void Guard(F fn)
{
    // Only Exception is an accepted outcome. Anything else thrown leaves Guard and ends the run as
    // a failure. Batches filled before the throw stay in the list, so Check still sees them.
    try {
        fn();
    } catch (const Exception &) {
    }
}

void Run(std::uint8_t mode, QByteArrayView bytes)
{
    TBatchList list;
    // Bounds the parsing loops, so a parser that goes on reporting success without using up bytes
    // cannot hang the run.
    const int steps = 4096;
    // The remainder picks the parser, and some cases take further choices from the same byte. Mode
    // 52 (0x34) gives 52 % 13 = 0, the Maple packets, and 52 >> 4 = 3 as the unit code.
    switch (mode % 13) {
    case 0: {
        auto i = On<TVostrelMapleInterface>(bytes);
        TMapleTransfer t;
        t.UnitCode = std::uint8_t(mode >> 4);
        Guard([&] {
            for (int n = 0; n < steps && i->ProcessPacket(list, t, 3); ++n) {
            }
        });
        // Stands outside the Guard, so a batch cut short by an exception is finished too, and an
        // exception from finishing itself is not swallowed.
        PrintStream::FinishBatch(list, t.Counter);
        break;
    }
    case 1: {
        auto i = On<TVostrelWillowInterface>(bytes);
        TWillowTransfer t;
        Guard([&] {
            for (int n = 0; n < steps && i->ProcessPacket(list, t, 3); ++n) {
            }
        });
        t.Finish(list);
        break;
    }
    case 2: {
        auto i = On<TVostrelSpruceInterface>(bytes);
        TSpruceTransfer t;
        // The high four bits, 0 to 15, are folded into 0 to 8. Mode 171 (0xAB) lands here because
        // 171 % 13 = 2, and its 10 becomes unit code 1.
        t.UnitCode = std::uint8_t((mode >> 4) % 9);
        Guard([&] {
            // Nothing returned ends this loop; it runs until an exception or the step limit.
            for (int n = 0; n < steps; ++n)
                i->ProcessLine(list, t, 3);
        });
        t.Finish(list);
        break;
    }
    case 3: {
        auto i = On<TVostrelSpruceMk2Interface>(bytes);
        TSpruceMk2Transfer t;
        Guard([&] {
            for (int n = 0; n < steps && i->ProcessLine(list, t, 3); ++n) {
            }
        });
        t.Finish(list);
        break;
    }
    case 4: {
        auto i = On<TVostrelAlderInterface>(bytes);
        TAlderTransfer t;
        Guard([&] {
            for (int n = 0; n < steps && i->ProcessLine(list, t, 5); ++n) {
            }
        });
        t.Finish(list);
        break;
    }
    case 5: {
        auto i = On<TVostrelJuniperInterface>(bytes);
        // Bits 0x10 and 0x20 vary the separators independently. Mode 57 (0x39) has both set and
        // reads dates with a point and decimals with a comma.
        i->Locale.DateSeparator = (mode & 0x10) ? QLatin1Char('.') : QLatin1Char('/');
        i->Locale.DecimalSeparator = (mode & 0x20) ? QLatin1Char(',') : QLatin1Char('.');
        Guard([&] {
            for (int n = 0; n < steps; ++n)
                i->ProcessLine(list);
        });
        break;
    }
    case 6: {
        auto i = On<TVostrelMapleInterface>(bytes);
        double v = 0;
        std::uint8_t u = 0;
        // The Guard is inside the loop here, so a failed reading does not end the case: the next
        // attempt goes on with whatever the link still holds.
        for (int n = 0; n < 64; ++n)
            Guard([&] { i->ReadLiveReading(v, u); });
        break;
    }
    case 7: {
        auto i = On<TVostrelWillowInterface>(bytes);
        double v = 0;
        std::uint8_t u = 0;
        for (int n = 0; n < 64; ++n)
            Guard([&] { i->ReadLiveReading(v, u); });
        break;
    }
    case 8: {
        auto i = On<TVostrelAlderInterface>(bytes);
        double v = 0;
        std::uint8_t u = 0;
        for (int n = 0; n < 64; ++n)
            Guard([&] { i->ReadLiveReading(v, u); });
        break;
    }
    case 9: {
        auto i = On<TVostrelSpruceInterface>(bytes);
        for (int n = 0; n < 64; ++n)
            Guard([&] { i->ReadLiveReading(); });
        break;
    }
    case 10: {
        auto i = On<TVostrelSpruceMk2Interface>(bytes);
        for (int n = 0; n < 64; ++n)
            Guard([&] { i->ReadLiveReading(); });
        break;
    }
    case 11: {
        auto i = On<TVostrelRowanInterface>(bytes);
        Guard([&] {
            for (int n = 0; n < steps && i->ReadRecord(list); ++n) {
            }
        });
        // Every batch of a Rowan print-out has one row per record.
        for (int b = 1; b < list.Count(); ++b)
            if (list[b]->Rows != list[0]->Rows)
                __builtin_trap();
        break;
    }
    default: {
        // Only remainder 12 gets here. A line is read only once DataStarted has reported data.
        auto i = On<TVostrelMapleInterface>(bytes);
        Guard([&] {
            if (i->DataStarted())
                i->ReadLine();
        });
        break;
    }
    }
    // Runs for every mode; the live readers are not given the list, so for them it is empty.
    Check(list);
}

} // namespace FuzzPrint

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The mode byte must exist before it is read. A single byte is enough: the parsers then get an
    // empty link.
    if (size < 1)
        return 0;
    FuzzPrint::Run(data[0], QByteArrayView(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    return 0;
}
