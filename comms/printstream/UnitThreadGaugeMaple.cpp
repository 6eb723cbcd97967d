/*
 * Reads a print-out packet by packet into BatchList and takes live readings, both called from the
 * loop of the print-stream base class. A failure in mid print-out is passed on to that class and
 * ends the connection, while a normal end or termination goes through EndPrintOut.
 */
#include "comms/printstream/UnitThreadGaugeMaple.h"

#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"

TThreadGaugeMaple::TThreadGaugeMaple(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                     const TCommsTimings &timings)
    : TThreadGaugePrintStream(AGaugeKey, ACategory, AMode, timings, std::make_unique<TVostrelMapleInterface>(timings))
{
}

TThreadGaugeMaple::~TThreadGaugeMaple()
{
    TerminateAndWait();
}

void TThreadGaugeMaple::WaitForPrintStream()
{
    // Set on each pass, since the live state may have left the port at another rate.
    Maple().SetBaud(4800);
    if (!Maple().DataStarted())
        return;
    TMapleTransfer transfer;
    // A header without a unit letter keeps the unit the gauge is set to.
    WithGauge([&](TGaugeItem &gauge) { transfer.UnitCode = gauge.GaugeUnits; });
    BeginPrintOut();
    try {
        while (!Terminated()) {
            const int before = BatchList.Count();
            const bool more = Maple().ProcessPacket(BatchList, transfer, Category);
            QString name;
            {
                std::lock_guard<TBatchList> lock(BatchList);
                if (BatchList.Count() > before)
                    name = BatchList[BatchList.Count() - 1]->Name;
            }
            // A higher count than before the packet means a new batch. Its name was copied under
            // the lock, so the status call runs without holding the list.
            if (BatchList.Count() > before)
                StatusBatch(name);
            if (!more)
                break;
        }
    } catch (...) {
        // The batch being filled ends as at a normal end before the error
        // ends the run.
        std::lock_guard<TBatchList> lock(BatchList);
        PrintStream::FinishBatch(BatchList, transfer.Counter);
        // Skips EndPrintOut, so the print-out still counts as open when Execute catches the error
        // and, with the link lost, marks the batch as cut short.
        throw;
    }
    {
        std::lock_guard<TBatchList> lock(BatchList);
        // Termination can leave the loop before the parser has reported an end, so the batch being
        // filled is finished here.
        if (Terminated())
            PrintStream::FinishBatch(BatchList, transfer.Counter);
    }
    EndPrintOut();
}

TPrintLiveReading TThreadGaugeMaple::ReadLiveReading()
{
    TPrintLiveReading reading;
    Maple().ReadLiveReading(reading.Value, reading.Units);
    return reading;
}
