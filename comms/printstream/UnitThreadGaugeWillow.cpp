/*
 * Feeds the Willow's packets into BatchList, names each new batch in the status, and closes the
 * last batch however the print-out ends. The base class's live step calls ReadLiveReading for
 * single readings.
 */
#include "comms/printstream/UnitThreadGaugeWillow.h"

#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"

TThreadGaugeWillow::TThreadGaugeWillow(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                       const TCommsTimings &timings)
    : TThreadGaugePrintStream(AGaugeKey, ACategory, AMode, timings, std::make_unique<TVostrelWillowInterface>(timings))
{
}

TThreadGaugeWillow::~TThreadGaugeWillow()
{
    // Ends the thread while its calls still reach this class's overrides.
    TerminateAndWait();
}

void TThreadGaugeWillow::WaitForPrintStream()
{
    Willow().SetBaud(4800);
    if (!Willow().DataStarted())
        return;
    TWillowTransfer transfer;
    // Batches before any unit packet are in the unit the gauge is set to.
    WithGauge([&](TGaugeItem &gauge) { transfer.UnitCode = gauge.GaugeUnits; });
    BeginPrintOut();
    int reported = 0;
    try {
        while (!Terminated()) {
            const bool more = Willow().ProcessPacket(BatchList, transfer, Category);
            QString name;
            int count = 0;
            {
                std::lock_guard<TBatchList> lock(BatchList);
                count = BatchList.Count();
                if (count > 0)
                    name = BatchList[count - 1]->Name;
            }
            // While Counter is negative the batch is not announced and reported stays put, so the
            // check repeats after the next packet. With reported at 1 and count at 2, the second
            // batch is named once Counter reaches 0.
            if (count != reported && count >= 1 && transfer.Counter >= 0) {
                StatusBatch(name);
                reported = count;
            }
            if (!more)
                break;
        }
    } catch (...) {
        // The batch is closed before the error goes on to the caller; EndPrintOut is not run on
        // this path.
        std::lock_guard<TBatchList> lock(BatchList);
        transfer.Finish(BatchList);
        throw;
    }
    {
        std::lock_guard<TBatchList> lock(BatchList);
        transfer.Finish(BatchList);
    }
    EndPrintOut();
}

TPrintLiveReading TThreadGaugeWillow::ReadLiveReading()
{
    TPrintLiveReading reading;
    Willow().ReadLiveReading(reading.Value, reading.Units);
    return reading;
}
