#pragma once
// The download thread of the older gauges that print their memory: it
// opens the gauge's COM port, waits for a print-out and parses it into its
// batch list (states 0 and 1), hands the batches found so far to the
// connection panel when asked (state 2), idles (state 5) and, in the
// live-reading mode, turns each reading line into the gauge's latest
// reading and a new row of its linked batch file (state 6). Each family
// gives its interface and the two steps WaitForPrintStream and
// ReadLiveValue (or just ReadLiveReading, when the common live step fits).
#include "comms/printstream/UnitVostrelPrintInterface.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"

#include <functional>
#include <memory>

// "Transfering batch %s ..." and the Spruce's text without a name.
inline constexpr TResStringRec SStatusTransferingBatch{12040, "SStatusTransferingBatch", "Transfering batch %s ..."};
inline constexpr TResStringRec SStatusTransferingBatchPlain{12041, "SStatusTransferingBatchPlain", "Transfering batch ..."};

// One reading line, as a family reads it.
struct TPrintLiveReading
{
    double Value = 0;         // base units
    QString Probe;            // the live record's Probe
    QString SideTag;          // the appended row's side tag
    std::uint8_t Units = 0;   // batch unit code
};

class TThreadGaugePrintStream : public TThreadGaugeComms
{
public:
    ~TThreadGaugePrintStream() override;

    TVostrelPrintInterface &Interface() const { return *FInterface; }

protected:
    // Takes the family's interface; its OnTimeoutContinue answers "go on"
    // until the thread is asked to stop.
    TThreadGaugePrintStream(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                            const TCommsTimings &timings, std::unique_ptr<TVostrelPrintInterface> AInterface);

    void Execute() override;
    // A stop ends the interface's wait on the link at once.
    void TerminatedSet() override;

    // Opens the interface on the gauge's address (a family on another
    // adapter opens its own).
    virtual void OpenInterface(bool trace, std::uint64_t address);
    // Right after OnConnect (the Rowan empties the port here).
    virtual void AfterConnect() {}
    // One pass of the main loop: below 2 WaitForPrintStream, 2 the download
    // request, 6 ReadLiveValue, else an idle pause.
    virtual void RunState(std::uint8_t state);
    virtual void WaitForPrintStream() = 0;
    // The common live step: the live rate, a line within the first-byte
    // wait, ReadLiveReading; then publish and append. Unreadable lines are
    // dropped.
    virtual void ReadLiveValue();
    // The rate of live readings (by default the gauge's BaudRate).
    virtual int LiveBaud();
    // Reads and parses one live line; raises when it cannot.
    virtual TPrintLiveReading ReadLiveReading();

    // State 2: hands the batches found so far to the panel, then idles.
    void ServeDownloadRequest();
    // Steps 3 and 4 of a print-out: OnDataIncoming, empty list, no progress.
    void BeginPrintOut();
    // The end of a print-out: OnBatchList. A print-out the device's going
    // away ended has its last record's batches marked cut short.
    void EndPrintOut();
    // Batches one record of the print-out fills at once (the last ones of
    // a cut print-out are marked).
    virtual int BatchesPerRecord() const { return 1; }
    // "Transfering batch <name> ...".
    void StatusBatch(const QString &name);
    // Runs one step of a print-out and says StatusBatch of the batch the
    // step began, if it began one. Returns what the step returns.
    bool StepReportingNewBatch(const std::function<bool()> &step);
    // The gauge's latest reading, under the gauge list's lock, then the
    // thread's live record.
    void PublishLiveReading(const TPrintLiveReading &reading);
    // The linked batch file's path when the gauge has one and it exists;
    // empty otherwise.
    QString ExistingLinkedFile();
    // A new row [reading, edited] in the linked file through the saver.
    void AppendLiveReading(const QString &path, const TPrintLiveReading &reading);
    // Idle pause that ends when the thread is asked to stop.
    void Idle();

private:
    void MarkCutPrintOut();

    std::unique_ptr<TVostrelPrintInterface> FInterface;
    bool FPrintOutOpen = false; // between BeginPrintOut and EndPrintOut
};
