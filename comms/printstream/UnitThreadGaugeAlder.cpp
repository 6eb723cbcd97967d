/*
 * Downloads logger files line by line into BatchList and supplies live readings to the
 * print-stream base class, whose loop calls both overrides. A transfer ends when ProcessLine
 * reports no more, when reading fails or when the thread is terminated; all three ways go through
 * transfer.Finish and EndPrintOut.
 */
#include "comms/printstream/UnitThreadGaugeAlder.h"
#include "comms/UnitLogComms.h"

#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"

TThreadGaugeAlder::TThreadGaugeAlder(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                     const TCommsTimings &timings)
    : TThreadGaugePrintStream(AGaugeKey, ACategory, AMode, timings, std::make_unique<TVostrelAlderInterface>(timings))
{
}

TThreadGaugeAlder::~TThreadGaugeAlder()
{
    // Execute calls this class's overrides, so the thread has to stop before this part of the
    // object is gone.
    TerminateAndWait();
}

void TThreadGaugeAlder::WaitForPrintStream()
{
    // Set again on each pass, because the live state runs the port at 1200 baud.
    Alder().SetBaud(9600);
    try {
        Alder().WaitForData(Timings().PrintStream.FirstByteMs);
    } catch (const VostGaugeCommsException &) {
        // Nothing arrived in time; returning lets the base loop look at termination and the state
        // before the next wait.
        return;
    }
    BeginPrintOut();
    TAlderTransfer transfer;
    WithGauge([&](TGaugeItem &gauge) { transfer.UnitCode = gauge.GaugeUnits; });
    try {
        while (!Terminated()) {
            const bool more = StepReportingNewBatch([&] { return Alder().ProcessLine(BatchList, transfer, Category); });
            if (!more)
                break;
        }
    } catch (const std::exception &e) {
        // The gauge stopped sending: the files read so far are the transfer.
        qCDebug(lcComms) << "Alder transfer ended:" << e.what();
    }
    {
        std::lock_guard<TBatchList> lock(BatchList);
        transfer.Finish(BatchList);
    }
    EndPrintOut();
}

TPrintLiveReading TThreadGaugeAlder::ReadLiveReading()
{
    TPrintLiveReading reading;
    Alder().ReadLiveReading(reading.Value, reading.Units);
    reading.Probe = QStringLiteral("U");
    reading.SideTag = QStringLiteral("U");
    return reading;
}
