/*
 * Runs the Spruce's print-outs and live readings on the gauge's link. A print-out is read line by
 * line into BatchList until a read or a line fails, which is its normal end and not an error for
 * the thread. Live lines pass from ReadLiveValue through ReadLiveNumber to KeepLiveNumber, so a
 * derived class can change how the number is read and leave the rest as it is.
 */
#include "comms/printstream/UnitThreadGaugeSpruce.h"
#include "comms/UnitLogComms.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/settings/UnitGaugeList.h"
#include "core/text/UnitPerformance.h"

TThreadGaugeSpruce::TThreadGaugeSpruce(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                       const TCommsTimings &timings)
    : TThreadGaugeSpruce(AGaugeKey, ACategory, AMode, timings, std::make_unique<TVostrelSpruceInterface>(timings))
{
}

TThreadGaugeSpruce::TThreadGaugeSpruce(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                       const TCommsTimings &timings,
                                       std::unique_ptr<TVostrelPrintInterface> AInterface)
    : TThreadGaugePrintStream(AGaugeKey, ACategory, AMode, timings, std::move(AInterface))
{
}

TThreadGaugeSpruce::~TThreadGaugeSpruce()
{
    // The thread must end while this class's overrides are in place: after this destructor,
    // virtual calls would go to the base class.
    TerminateAndWait();
}

void TThreadGaugeSpruce::WaitForPrintStream()
{
    // This cast and the one in ReadLiveNumber hold only for the Spruce's own interface; a derived
    // class that passes another type must override both methods.
    auto &spruce = static_cast<TVostrelSpruceInterface &>(Interface());
    spruce.SetBaud(1200);
    try {
        spruce.WaitForData(Timings().PrintStream.FirstByteMs);
    } catch (const VostGaugeCommsException &) {
        return;
    }
    BeginPrintOut();
    TSpruceTransfer transfer;
    WithGauge([&](TGaugeItem &gauge) { transfer.UnitCode = gauge.GaugeUnits; });
    try {
        while (!Terminated()) {
            // The batch count around each line shows whether the line began a batch. Both counts
            // are taken in short locks, released before ProcessLine waits on the link.
            int before = 0, after = 0;
            {
                std::lock_guard<TBatchList> lock(BatchList);
                before = BatchList.Count();
            }
            spruce.ProcessLine(BatchList, transfer, Category);
            {
                std::lock_guard<TBatchList> lock(BatchList);
                after = BatchList.Count();
            }
            if (after != before)
                DoStatus(LoadResStringCached(SStatusTransferingBatchPlain));
        }
    } catch (const std::exception &e) {
        // The gauge stopped sending: the print-out is over.
        qCDebug(lcComms) << "Spruce print-out ended:" << e.what();
    }
    {
        // The last group may end with the print-out, without a statistics line.
        std::lock_guard<TBatchList> lock(BatchList);
        transfer.Finish(BatchList);
    }
    EndPrintOut();
}

double TThreadGaugeSpruce::ReadLiveNumber()
{
    return static_cast<TVostrelSpruceInterface &>(Interface()).ReadLiveReading();
}

void TThreadGaugeSpruce::ReadLiveValue()
{
    Interface().SetBaud(1200);
    try {
        Interface().WaitForData(Timings().PrintStream.FirstByteMs);
    } catch (const VostGaugeCommsException &) {
        // No line came in time: the next pass waits again.
        return;
    }
    double number = 0;
    try {
        number = ReadLiveNumber();
    } catch (const std::exception &e) {
        qCDebug(lcComms) << "Live line dropped:" << e.what();
        return;
    }
    KeepLiveNumber(number);
}

void TThreadGaugeSpruce::KeepLiveNumber(double number)
{
    TPrintLiveReading reading;
    try {
        // Unit and value are set in one WithGauge call, so both come from the same gauge setting.
        WithGauge([&](TGaugeItem &gauge) {
            reading.Units = gauge.GaugeUnits;
            reading.Value = ConvertToBaseUnits(gauge.GaugeUnits, number);
        });
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Live reading not kept:" << e.what();
        return;
    }
    const QString path = ExistingLinkedFile();
    if (path.isEmpty())
        return;
    AppendLiveReading(path, reading);
    // The row is already appended, so a failure here is only logged and the thread goes on.
    try {
        PublishLiveReading(reading);
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Live reading not published:" << e.what();
    }
}
