/*
 * Polls for bytes and, once some wait, reads printed lines into BatchList until a read fails or
 * the thread is terminated. The base class calls this from its loop, and BeginPrintOut and
 * EndPrintOut frame each print-out.
 */
#include "comms/printstream/UnitThreadGaugeJuniper.h"
#include "comms/UnitLogComms.h"

#include "core/batch/UnitBatchItem.h"

TThreadGaugeJuniper::TThreadGaugeJuniper(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                         const TCommsTimings &timings)
    : TThreadGaugePrintStream(AGaugeKey, ACategory, AMode, timings, std::make_unique<TVostrelJuniperInterface>(timings))
{
}

TThreadGaugeJuniper::~TThreadGaugeJuniper()
{
    TerminateAndWait();
}

void TThreadGaugeJuniper::WaitForPrintStream()
{
    if (!Juniper().DataAvailable()) {
        // Keeps the base loop from spinning while the gauge is silent.
        SleepUnlessTerminated(Timings().PrintStream.PollMs);
        return;
    }
    BeginPrintOut();
    try {
        while (!Terminated()) {
            StepReportingNewBatch([&] {
                Juniper().ProcessLine(BatchList);
                // ProcessLine reports no end of the print-out, so the result is fixed and unused;
                // an exception or termination ends the loop.
                return true;
            });
        }
    } catch (const std::exception &e) {
        // The gauge stopped sending, or a line came before any batch.
        qCDebug(lcComms) << "Juniper print-out ended:" << e.what();
    }
    EndPrintOut();
}
