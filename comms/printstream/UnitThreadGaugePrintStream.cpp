/*
 * Runs the connection to a gauge that sends print-outs by itself. Execute opens the port and then
 * lets RunState do one step per pass, chosen by the current state, until the thread is terminated,
 * the link drops or a step throws. Derived classes supply the reading of print-outs and live
 * values, and frame each print-out with BeginPrintOut and EndPrintOut. BatchList is shared, so it
 * is touched here only under its own lock, which is released before events and status calls.
 */
#include "comms/printstream/UnitThreadGaugePrintStream.h"
#include "comms/UnitLogComms.h"
#include "comms/links/UnitCommsErrors.h"
#include "comms/ports/UnitLinkStrings.h"

#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/text/UnitPerformance.h"
#include "core/files/UnitThreadBatchSave.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitTickCount.h"

#include <QFileInfo>
#include <algorithm>

TThreadGaugePrintStream::TThreadGaugePrintStream(std::int32_t AGaugeKey, std::uint8_t ACategory,
                                                 std::uint8_t AMode, const TCommsTimings &timings,
                                                 std::unique_ptr<TVostrelPrintInterface> AInterface)
    : TThreadGaugeComms(AGaugeKey, ACategory, AMode, timings), FInterface(std::move(AInterface))
{
    // Answers the interface's question whether to go on after a time-out: yes until the thread is
    // terminated.
    FInterface->OnTimeoutContinue = [this](TVostrelPrintInterface *, bool &ATimeoutContinue) {
        ATimeoutContinue = !Terminated();
    };
}

TThreadGaugePrintStream::~TThreadGaugePrintStream()
{
    // The thread uses FInterface, so it must have ended before that member is destroyed. Derived
    // classes make the same call earlier, while their overrides still exist.
    TerminateAndWait();
}

void TThreadGaugePrintStream::TerminatedSet()
{
    TThreadGaugeComms::TerminatedSet();
    // Tells the interface to give up its waits, so that termination need not sit out a read
    // time-out.
    FInterface->StopWaits();
}

void TThreadGaugePrintStream::OpenInterface(bool trace, std::uint64_t address)
{
    FInterface->Open(trace, address);
}

void TThreadGaugePrintStream::Execute()
{
    std::uint64_t address = 0;
    try {
        WithGauge([&](TGaugeItem &gauge) { address = gauge.Address; });
        OpenInterface(TraceRequested(), address);
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Gauge port not opened:" << e.what();
        // After termination a failure is only logged; the same holds for the other errors below.
        if (!Terminated())
            DoError(ExceptionText(e));
        return;
    }
    try {
        DoEvent(OnConnect);
        AfterConnect();
        while (!Terminated() && FInterface->Connected()) {
            SwitchMode(GaugeState::Live, GaugeState::Poll);
            RunState(GetState());
        }
        // A device that went away (unplugged) is an error the user must see,
        // also when a step took its failure for the end of a print-out.
        if (!Terminated() && FInterface->LinkLost())
            DoError(LoadResStringCached(LinkStrings::SCommunicationsError));
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Print-stream connection ended:" << e.what();
        // The flag is still set when a step threw between BeginPrintOut and EndPrintOut. The
        // batches are then marked here, but OnBatchList is not raised.
        if (FPrintOutOpen && FInterface->LinkLost())
            MarkCutPrintOut();
        if (!Terminated())
            DoError(ExceptionText(e));
    }
    // Reached after a normal end and after an error alike. It has its own handler, so a failing
    // close does not escape from the thread's run.
    try {
        FInterface->Close();
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Port not closed cleanly:" << e.what();
    }
}

void TThreadGaugePrintStream::RunState(std::uint8_t state)
{
    // Relies on the numeric order of the GaugeState constants: each state below Download waits for
    // a print-out, and those above it other than Live just idle.
    if (state < GaugeState::Download)
        WaitForPrintStream();
    else if (state == GaugeState::Download)
        ServeDownloadRequest();
    else if (state == GaugeState::Live)
        ReadLiveValue();
    else
        Idle();
}

void TThreadGaugePrintStream::Idle()
{
    SleepUnlessTerminated(Timings().PrintStream.IdleMs);
}

// The next state is set before the event, so that a state the panel sets
// from inside it stands.
void TThreadGaugePrintStream::ServeDownloadRequest()
{
    DoStatus(QString());
    SetState(GaugeState::Idle);
    // Nothing is requested from the gauge here; the event only tells the listener to go on with
    // the batches already read.
    DoEvent(OnBatchReadings);
}

void TThreadGaugePrintStream::BeginPrintOut()
{
    FPrintOutOpen = true;
    // Raised before the list is cleared, so the listener can still find the previous print-out's
    // batches in it.
    DoEvent(OnDataIncoming);
    {
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.Clear();
    }
    StatusPercent = -1;
}

void TThreadGaugePrintStream::EndPrintOut()
{
    // A print-out that ends because the device went away is cut short:
    // what was read is handed on, marked so.
    if (FInterface->LinkLost())
        MarkCutPrintOut();
    // Reset before the event, so an exception from the listener does not make Execute mark the
    // batches again.
    FPrintOutOpen = false;
    DoEvent(OnBatchList);
}

void TThreadGaugePrintStream::MarkCutPrintOut()
{
    std::lock_guard<TBatchList> lock(BatchList);
    const int count = BatchList.Count();
    // Marks the batches of the last record: with 5 batches and 2 per record, indexes 3 and 4. The
    // lower bound of 0 covers a list shorter than one record, and an empty list marks nothing.
    for (int i = std::max(0, count - BatchesPerRecord()); i < count; ++i)
        MarkCutShort(*BatchList[i]);
}

void TThreadGaugePrintStream::StatusBatch(const QString &name)
{
    DoStatus(LoadResStringCached(SStatusTransferingBatch).replace(QLatin1String("%s"), name));
}

// Runs one parsing step and announces the last batch if the list's count changed. The lock is not
// held here during the step, which may wait for the gauge. A step that adds two batches announces
// only the second.
bool TThreadGaugePrintStream::StepReportingNewBatch(const std::function<bool()> &step)
{
    int before = 0;
    {
        std::lock_guard<TBatchList> lock(BatchList);
        before = BatchList.Count();
    }
    const bool more = step();
    QString name;
    {
        std::lock_guard<TBatchList> lock(BatchList);
        if (BatchList.Count() != before && BatchList.Count() > 0)
            name = BatchList[BatchList.Count() - 1]->Name;
    }
    // Null means no new batch; a name that is empty but not null is still announced.
    if (!name.isNull())
        StatusBatch(name);
    return more;
}

int TThreadGaugePrintStream::LiveBaud()
{
    int baud = 0;
    WithGauge([&](TGaugeItem &gauge) { baud = gauge.BaudRate; });
    return baud;
}

TPrintLiveReading TThreadGaugePrintStream::ReadLiveReading()
{
    // No reading is returned here, so Raise has to leave by an exception. ReadLiveValue catches it
    // and drops the line, which makes this the default for a gauge class without its own live
    // reader.
    FInterface->Raise(SCommsInvalidReading);
}

// Handles at most one reading per pass. Waiting, parsing and publishing each have their own
// handler, so a failure there costs this reading and not the connection.
void TThreadGaugePrintStream::ReadLiveValue()
{
    // Set on each pass, because waiting for a print-out may have put the port at another rate.
    FInterface->SetBaud(LiveBaud());
    try {
        FInterface->WaitForData(Timings().PrintStream.FirstByteMs);
    } catch (const VostGaugeCommsException &) {
        return; // nothing arrived
    }
    TPrintLiveReading reading;
    try {
        reading = ReadLiveReading();
    } catch (const std::exception &e) {
        qCDebug(lcComms) << "Live line dropped:" << e.what();
        return;
    }
    try {
        PublishLiveReading(reading);
    } catch (const std::exception &e) {
        // The gauge went from the list meanwhile: its reading goes nowhere.
        qCWarning(lcComms) << "Live reading not published:" << e.what();
        return;
    }
    const QString path = ExistingLinkedFile();
    if (!path.isEmpty())
        AppendLiveReading(path, reading);
}

void TThreadGaugePrintStream::PublishLiveReading(const TPrintLiveReading &reading)
{
    // Comes first, since it throws when the gauge is no longer listed; the live record is then not
    // set either.
    WithGauge([&](TGaugeItem &gauge) {
        gauge.LastReadingValue = reading.Value;
        gauge.LastReadingType = TReadingTypeSet{rtReading};
        gauge.LastReadingFile = gauge.BatchFileName;
    });
    TReadingRecord record;
    record.Tick = GetTickCount32();
    record.Value = reading.Value;
    record.Probe = reading.Probe;
    record.Units = reading.Units;
    record.ReadingType = TReadingTypeSet{rtReading};
    SetLiveReading(record);
}

// Gives the path of the batch file linked to the gauge, or an empty string when none is linked,
// the gauge cannot be reached or the file does not exist. ReadLiveValue then skips the append.
QString TThreadGaugePrintStream::ExistingLinkedFile()
{
    QString path;
    try {
        WithGauge([&](TGaugeItem &gauge) {
            if (!gauge.BatchFileName.isEmpty())
                path = GaugeList().BatchFilePath(gauge.BatchFileName);
        });
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "No linked file:" << e.what();
        return QString();
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    return path;
}

void TThreadGaugePrintStream::AppendLiveReading(const QString &path, const TPrintLiveReading &reading)
{
    TThreadBatchSave *saver = BatchSaver();
    // Without a saver the reading is still published, just not written to the file.
    if (!saver)
        return;
    // The stored reading carries rtEdited besides rtReading, unlike the published record, which
    // has rtReading alone.
    saver->AppendLiveReading(path, reading.Value, TReadingTypeSet{rtReading, rtEdited}, reading.SideTag, Now());
}
