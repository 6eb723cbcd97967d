#include "comms/printstream/UnitThreadGaugeRowan.h"
#include "comms/UnitLogComms.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"

TThreadGaugeRowan::TThreadGaugeRowan(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                     const TCommsTimings &timings)
    : TThreadGaugePrintStream(AGaugeKey, ACategory, AMode, timings, std::make_unique<TVostrelRowanInterface>(timings))
{
}

TThreadGaugeRowan::~TThreadGaugeRowan()
{
    TerminateAndWait();
}

// One print-out: records until a read fails. OnDataIncoming comes with the
// first record applied, so stray bytes raise nothing; a record whose time
// does not read ends the connection (raised on).
void TThreadGaugeRowan::WaitForPrintStream()
{
    try {
        Rowan().WaitForData(Timings().Rowan.PrintOutStartMs);
    } catch (const VostGaugeCommsException &) {
        return; // nothing yet: the next pass waits again
    }
    {
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.Clear();
    }
    StatusPercent = -1;
    bool incoming = false;
    while (!Terminated()) {
        const bool applied = StepReportingNewBatch([&] {
            if (!Rowan().ReadRecord(BatchList))
                return false;
            if (!incoming) {
                incoming = true;
                DoEvent(OnDataIncoming);
            }
            return true;
        });
        if (!applied)
            break;
    }
    {
        std::lock_guard<TBatchList> lock(BatchList);
        bool anyReading = false;
        for (int i = 0; i < BatchList.Count(); ++i) {
            TBatchItem &b = *BatchList[i];
            b.Readings = b.CountedReadings();
            anyReading = anyReading || b.Readings > 0;
        }
        if (!anyReading)
            BatchList.Clear();
    }
    EndPrintOut();
}
