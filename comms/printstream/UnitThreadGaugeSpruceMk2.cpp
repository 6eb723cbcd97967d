/*
 * Reads the Spruce mk2's print-outs with its own line parser, and supplies only the number of a
 * live line, which the Spruce's live step then converts and keeps.
 */
#include "comms/printstream/UnitThreadGaugeSpruceMk2.h"
#include "comms/UnitLogComms.h"

#include "core/batch/UnitBatchItem.h"

TThreadGaugeSpruceMk2::TThreadGaugeSpruceMk2(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                             const TCommsTimings &timings)
    : TThreadGaugeSpruce(AGaugeKey, ACategory, AMode, timings, std::make_unique<TVostrelSpruceMk2Interface>(timings))
{
}

TThreadGaugeSpruceMk2::~TThreadGaugeSpruceMk2()
{
    // Stops the thread before this class's overrides are gone; the base destructor would be too
    // late for that.
    TerminateAndWait();
}

void TThreadGaugeSpruceMk2::WaitForPrintStream()
{
    Mk2().SetBaud(1200);
    try {
        Mk2().WaitForData(Timings().PrintStream.FirstByteMs);
    } catch (const VostGaugeCommsException &) {
        return;
    }
    BeginPrintOut();
    TSpruceMk2Transfer transfer;
    try {
        while (!Terminated()) {
            const bool more = StepReportingNewBatch([&] { return Mk2().ProcessLine(BatchList, transfer, Category); });
            if (!more)
                break;
        }
    } catch (const std::exception &e) {
        // A read or a line that fails ends the print-out.
        qCDebug(lcComms) << "Spruce mk2 print-out ended:" << e.what();
    }
    {
        // Reached after the last line, a failed read and a stop alike, so the last batch is closed
        // in each case.
        std::lock_guard<TBatchList> lock(BatchList);
        transfer.Finish(BatchList);
    }
    EndPrintOut();
}

double TThreadGaugeSpruceMk2::ReadLiveNumber()
{
    return Mk2().ReadLiveReading();
}
