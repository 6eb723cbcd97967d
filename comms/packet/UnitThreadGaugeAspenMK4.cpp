/*
 * Runs a gauge connection on its own thread. The constructor picks the transport, then Execute
 * opens the link and keeps running the step that fits the current state until a stop, a lost link
 * or an exception ends the loop. Steps leave their results in shared members such as BatchList and
 * Identification and then raise an event for the owner. BatchList is touched under its own lock,
 * the registered gauge inside WithGauge. Poll has to succeed before the screen steps, because they
 * take the page base from Identification. Derived threads override single steps and keep the loop.
 */
#include "comms/packet/UnitThreadGaugeAspenMK4.h"
#include "comms/UnitLogComms.h"

#include "comms/packet/UnitVostrelAspenMK4BlueToothInterface.h"
#include "comms/packet/UnitVostrelAspenMK4RS232Interface.h"
#include "comms/packet/UnitVostrelAspenMK4USBInterface.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/text/UnitPerformance.h"
#include "core/files/UnitThreadBatchSave.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"
#include "platform/UnitTickCount.h"

#include <QFileInfo>
#include <cmath>

namespace ThreadGaugeAspenMK4Impl {

// An unsupported kind throws out of the constructor, so no thread object comes to exist for it.
std::unique_ptr<TVostrelPacketInterface> MakeInterface(const TGaugeItem &gauge, const TCommsTimings &timings)
{
    switch (gauge.GaugeType) {
    case GaugeLink::BlueTooth: return std::make_unique<TVostrelAspenMK4BlueToothInterface>(timings);
    case GaugeLink::RS232: return std::make_unique<TVostrelAspenMK4RS232Interface>(timings);
    case GaugeLink::USB: {
        // The USB serial number has to be set here, because Open is later given the address and
        // the PIN codes but not the USB ID.
        auto usb = std::make_unique<TVostrelAspenMK4USBInterface>(timings);
        usb->SetSerialNumber(gauge.USBID);
        return usb;
    }
    default: throw Exception(LoadResStringCached(SInvalidGaugeType));
    }
}

// Rounds to the nearest whole percent, so 2 of 3 gives 67. A whole of zero or less gives 0 instead
// of a division by zero.
int Percent(long long part, long long whole)
{
    return whole > 0 ? int(std::llround(100.0 * double(part) / double(whole))) : 0;
}

} // namespace ThreadGaugeAspenMK4Impl

TThreadGaugeAspenMK4::TThreadGaugeAspenMK4(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                           const TCommsTimings &timings)
    : TThreadGaugeAspenMK4(AGaugeKey, ACategory, AMode, timings, ThreadGaugeAspenMK4Impl::MakeInterface)
{
}

TThreadGaugeAspenMK4::TThreadGaugeAspenMK4(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                           const TCommsTimings &timings, const TMakeInterface &makeInterface)
    : TThreadGaugeComms(AGaugeKey, ACategory, AMode, timings)
{
    WithGauge([&](TGaugeItem &gauge) { Interface = makeInterface(gauge, Timings()); });
    // Every wait of the protocol ends soon after the thread is asked to stop.
    Interface->OnTimeoutContinue = [this](TVostrelPacketInterface *, bool &ATimeoutContinue) {
        ATimeoutContinue = !Terminated();
    };
}

TThreadGaugeAspenMK4::~TThreadGaugeAspenMK4()
{
    // The thread must have ended before Interface and the other members are destroyed, since its
    // steps use them. A subclass with members of its own that the thread uses needs the same call
    // in its own destructor.
    TerminateAndWait();
}

void TThreadGaugeAspenMK4::TerminatedSet()
{
    TThreadGaugeComms::TerminatedSet();
    if (Interface)
        Interface->StopWaits();
}

// The percentage is stored before the text goes out, so a status handler reads the matching
// progress. The batch list step passes -1, as it has no total to measure against.
void TThreadGaugeAspenMK4::Status(const TResStringRec &text, std::int32_t percent)
{
    StatusPercent = percent;
    DoStatus(LoadResStringCached(text));
}

void TThreadGaugeAspenMK4::Pause(int ms)
{
    SleepUnlessTerminated(ms);
}

// A failure to open is reported and ends the thread at once. A later failure is only noted in
// error and failed, so that the gauge can be released and the link closed before DoError runs.
void TThreadGaugeAspenMK4::Execute()
{
    TGaugeConnection gauge;
    std::uint64_t address = 0;
    bool paired = false;
    try {
        WithGauge([&](TGaugeItem &g) {
            gauge.GaugeType = g.GaugeType;
            gauge.Address = g.Address;
            gauge.USBID = g.USBID;
            gauge.GaugeTypeID = g.GaugeTypeID;
            gauge.Authenticate = g.Authenticate;
            gauge.PinCode = g.PinCode;
            gauge.PinCodeOnAuth = g.PinCodeOnAuth;
        });
        // Called inside the try block so that an override can refuse the connection by throwing,
        // which then reaches the owner as an ordinary error.
        address = LinkAddress(gauge);
        Interface->Open(TraceRequested(), gauge.Authenticate, address, gauge.PinCode, gauge.PinCodeOnAuth, paired);
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Gauge link not opened:" << e.what();
        // Once a stop is requested, errors are logged but not reported, since ending the waits can
        // itself make a step fail.
        if (!Terminated())
            DoError(ExceptionText(e));
        return;
    }
    if (paired) {
        try {
            // Stores the PIN that was copied before opening, which is the one the pairing was made
            // with, even if the registered PIN has changed since. The next Open gets it as
            // PinCodeOnAuth.
            WithGauge([&](TGaugeItem &g) { g.PinCodeOnAuth = gauge.PinCode; });
            SaveGauges();
        } catch (const std::exception &e) {
            // The link is open; the pairing is simply made again next time.
            qCWarning(lcComms) << "Pairing not stored:" << e.what();
        }
    }
    DoEvent(OnConnect);

    QString error;
    bool failed = false;
    try {
        while (!Terminated() && Interface->GetConnected()) {
            // Mode changes are taken up here, between two steps. The state is read afterwards, so
            // one set by SwitchMode runs in the same round.
            SwitchMode(GaugeState::LeaveRemote, GaugeState::Poll);
            RunState(GetState());
        }
        // A link that went away (unplugged) is an error the user must see.
        if (!Terminated() && !Interface->GetConnected()) {
            error = LoadResStringCached(SCommsCommunicationLost);
            failed = true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Connection ended:" << e.what();
        error = ExceptionText(e);
        failed = true;
    }
    try {
        // Passing failed as keepList matters because DoError comes last: after an error the
        // batches must still be there, while a plain stop clears them.
        if (Interface->GetConnected() && GetCurrentMode() == GaugeMode::Download)
            LeaveRemoteMode(failed);
    } catch (const std::exception &e) {
        // Leaving is a courtesy to the gauge; the connection ends anyway.
        qCWarning(lcComms) << "Remote mode not left:" << e.what();
    }
    try {
        Interface->Close();
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Link not closed cleanly:" << e.what();
    }
    if (failed && !Terminated())
        DoError(error);
}

// Each step sets its next state before it raises its closing event, so a
// state the owner sets from inside that event is not overwritten.
void TThreadGaugeAspenMK4::RunState(std::uint8_t state)
{
    // Download runs both steps in one round, without returning to the loop's checks in between.
    // The default branch sleeps so that an idle connection does not spin.
    switch (state) {
    case GaugeState::Poll: Poll(); break;
    case GaugeState::BatchList: ReadBatchList(); break;
    case GaugeState::Download:
        ReadHeaders();
        ReadReadings();
        break;
    case GaugeState::Headers: ReadHeaders(); break;
    case GaugeState::Readings: ReadReadings(); break;
    case GaugeState::Live: LiveReading(); break;
    case GaugeState::LeaveRemote: LeaveRemoteMode(); break;
    case GaugeState::Screen: WriteScreen(); break;
    default: Pause(Timings().PacketThread.IdleMs); break;
    }
}

std::uint64_t TThreadGaugeAspenMK4::LinkAddress(const TGaugeConnection &gauge)
{
    return gauge.Address;
}

// Rotates the table so that the configured rate comes first: 19200 gives 19200, 14400, 4800, 2400,
// 1200, 9600, 115200. A rate not in the table, 0 included, leaves the index at 0 and starts with
// 9600.
QList<int> TThreadGaugeAspenMK4::PollRates(int configuredBaud) const
{
    const int rates = int(std::size(PacketPollBauds));
    int index = 0;
    for (int i = 0; i < rates; ++i)
        if (PacketPollBauds[i] == configuredBaud)
            index = i;
    QList<int> out;
    for (int i = 0; i < rates; ++i)
        out.append(PacketPollBauds[(index + i) % rates]);
    return out;
}

void TThreadGaugeAspenMK4::Poll()
{
    // What an earlier identification offered does not count until the gauge has answered again.
    SetScreenSupported(false);
    SetScreenEnabled(false);
    int baud = 0;
    WithGauge([&](TGaugeItem &gauge) { baud = gauge.BaudRate; });
    const QList<int> rates = PollRates(baud);
    int index = 0;
    Interface->SendDle();
    Pause(Timings().PacketThread.PollPauseMs);
    Status(SStatusPolling, StatusPercent);
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. The budget is checked between attempts, so the last attempt may run past it.
    const std::uint32_t start = GetTickCount32();
    while (!Terminated() &&
           std::uint32_t(GetTickCount32() - start) < std::uint32_t(Timings().PacketThread.PollBudgetMs)) {
        Interface->Wakeup(rates[index]);
        bool found = false;
        try {
            Interface->WaitForData(Timings().PacketThread.PollWaitMs);
            bool valid = false;
            TPacketIdentification id;
            Interface->ReadIdentification(valid, id);
            // A valid answer from another model is passed over like silence, and Identification
            // keeps its old content.
            if (valid && Interface->ModelIndex == ExpectedModel) {
                Identification = id;
                found = true;
            }
        } catch (const VostGaugeProtocolException &) {
            // No answer at this rate: try the next one.
        }
        if (found) {
            // What follows the identification fails the step, not the rate.
            SetState(GaugeState::Idle);
            Pause(Timings().PacketThread.ConnectedPauseMs);
            Identified();
            return;
        }
        index = (index + 1) % int(rates.size());
    }
    // Reached when the budget is used up or a stop came. The state is left alone, so while it is
    // still Poll the main loop starts a new poll.
    DoStatus(QString());
}

// Overrides replace this completely and must raise OnConnected and clear the status themselves. A
// screen is read before the event, so that the handler already finds it.
void TThreadGaugeAspenMK4::Identified()
{
    SetScreenSupported(false);
    DoEvent(OnConnected);
    DoStatus(QString());
}

void TThreadGaugeAspenMK4::ReadGaugeScreen(std::int32_t height)
{
    SetScreenSupported(true);
    SetScreenHeight(height);
    auto image = std::make_unique<TScreenAspen>();
    image->SetSize(128, height); // what the owner sees when the gauge keeps none
    image->Clear();
    bool present = false;
    // The page base comes from the identification, so this must not run before Poll has stored
    // one. The image is published even if the gauge keeps none; present then decides whether it
    // counts as enabled.
    Interface->ReadScreen(*image, present, Identification.ScreenPageBase);
    SetScreen(*image);
    SetScreenEnabled(present);
}

// Runs with the batch list locked, after the header has been read and before the serial number is
// filled in.
void TThreadGaugeAspenMK4::HeaderRead(TBatchItem &)
{
}

QString TThreadGaugeAspenMK4::LiveProbe(const QString &probe) const
{
    return probe;
}

// The list is locked for each entry and not while waiting for the gauge, so the owner can read it
// as it grows. If the request is refused, the list stays empty and the step still ends with
// OnBatchList.
void TThreadGaugeAspenMK4::ReadBatchList()
{
    {
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.Clear();
    }
    Status(SStatusBatchList, -1);
    if (Interface->RequestBatchList()) {
        int entries = 0;
        while (!Terminated()) {
            auto item = std::make_unique<TBatchItem>();
            if (!Interface->ReadBatchListEntry(Category, *item))
                break;
            // A list that never ends is no list.
            if (++entries > Timings().PacketThread.MaxBatchListEntries)
                PacketProtocol::RaiseProtocol(SCommsOutOfDimensions);
            std::lock_guard<TBatchList> lock(BatchList);
            BatchList.Add()->Assign(item.get());
        }
        std::lock_guard<TBatchList> lock(BatchList);
        // Names are made unique before sorting, because renaming afterwards could break the order.
        BatchList.MakeNamesUnique();
        BatchList.SortByName();
    }
    DoStatus(QString());
    EndStep(GaugeState::Idle);
    DoEvent(OnBatchList);
}

void TThreadGaugeAspenMK4::ReadHeaders()
{
    Status(SStatusBatchHeaders, 0);
    {
        std::lock_guard<TBatchList> lock(BatchList);
        // Counted up front as the base of the progress: with 4 tagged batches, the first one done
        // shows 25 percent.
        const int tagged = BatchList.TaggedCount();
        int done = 0;
        for (int i = 0; i < BatchList.Count(); ++i) {
            TBatchItem &batch = *BatchList[i];
            if (!batch.Tagged)
                continue;
            Interface->ReadBatchHeader(batch.Slot, batch);
            HeaderRead(batch);
            batch.GaugeSerialNumber = Identification.SerialNumber;
            ++done;
            Status(SStatusBatchHeaders, ThreadGaugeAspenMK4Impl::Percent(done, tagged));
        }
        // Reading a header writes into the batch, so the names are made unique once more.
        BatchList.MakeNamesUnique();
    }
    DoStatus(QString());
    EndStep(GaugeState::Idle);
    DoEvent(OnBatchHeaders);
}

// Holds the list's lock through the whole download and releases it before OnBatchReadings. Batches
// that are untagged or have no readings stay in the list unchanged.
void TThreadGaugeAspenMK4::ReadReadings()
{
    Status(SStatusBatchReadings, 0);
    {
        std::lock_guard<TBatchList> lock(BatchList);
        const long long expected = BatchList.TaggedReadings();
        long long total = 0;
        for (int i = 0; i < BatchList.Count() && !Terminated(); ++i) {
            TBatchItem &batch = *BatchList[i];
            if (!batch.Tagged || batch.Readings <= 0)
                continue;
            Interface->RequestReadings(batch.Slot);
            // Makes room for the packets to fill rows; the count is cut back to the rows really
            // filled once the batch ends, normally or by an exception.
            batch.SetRowCount(65535);
            int row = 0;
            int empty = 0;
            try {
                while (!Terminated()) {
                    const int before = row;
                    int added = 0;
                    if (!Interface->ReadReadingsPacket(row, added, batch))
                        break;
                    // Packets that never fill a row would keep us here forever.
                    empty = row == before ? empty + 1 : 0;
                    // The counter restarts whenever a row is completed. With a limit of 3, the
                    // fourth packet in a row without a new row raises.
                    if (empty > Timings().PacketThread.MaxEmptyReadingsPackets)
                        PacketProtocol::RaiseProtocol(SCommsOutOfDimensions);
                    total += added;
                    StatusPercent = ThreadGaugeAspenMK4Impl::Percent(total, expected);
                    DoStatus(LoadResStringCached(SStatusBatchReadings));
                }
            } catch (...) {
                // What was read stays: the batch keeps the rows filled so far,
                // marked as cut short.
                batch.SetRowCount(row);
                batch.Readings = batch.CountedReadings();
                MarkCutShort(batch);
                // Passed on so that Execute ends the connection and reports the error.
                throw;
            }
            batch.SetRowCount(row);
            // Recounted from the stored rows, which replaces the number the batch had before the
            // download.
            batch.Readings = batch.CountedReadings();
        }
    }
    DoStatus(QString());
    EndStep(GaugeState::Idle);
    if (!Terminated())
        DoEvent(OnBatchReadings);
}

// Handles at most one reading per call. On silence or an unreadable line it returns with the state
// unchanged, so the main loop comes back here and can notice a stop.
void TThreadGaugeAspenMK4::LiveReading()
{
    int baud = 0;
    WithGauge([&](TGaugeItem &gauge) { baud = gauge.BaudRate; });
    // A gauge added without a rate (its type has one fixed rate, so the
    // wizard stores 0) keeps the rate the link is at: rate 0 would hang up
    // a serial line.
    if (baud > 0)
        Interface->SetLocalBaud(baud);
    double value = 0;
    QString probe;
    std::uint8_t units = 0;
    TReadingTypeSet kind;
    try {
        Interface->WaitForData(Timings().PacketThread.LiveWaitMs);
    } catch (const VostGaugeProtocolException &) {
        return; // nothing arrived
    }
    try {
        Interface->ReadLineReading(value, probe, units, kind);
    } catch (const VostGaugeProtocolException &) {
        return; // an unreadable line
    }
    // Sent only for a line that could be read; an unreadable one has already returned.
    Interface->SendReadingAck();
    // Translated before the record and the file row are made, so both carry the same probe text.
    probe = LiveProbe(probe);
    QString path;
    WithGauge([&](TGaugeItem &gauge) {
        gauge.LastReadingValue = value;
        gauge.LastReadingType = kind;
        gauge.LastReadingFile = gauge.BatchFileName;
        if (!gauge.BatchFileName.isEmpty())
            path = GaugeList().BatchFilePath(gauge.BatchFileName);
    });
    TReadingRecord record;
    record.Tick = GetTickCount32();
    record.Value = value;
    record.Probe = probe;
    record.Units = units;
    record.ReadingType = kind;
    SetLiveReading(record);
    TThreadBatchSave *saver = BatchSaver();
    // The linked file must already exist: a reading does not bring back a file that was deleted.
    if (path.isEmpty() || !saver || !QFileInfo(path).isFile())
        return;
    TReadingTypeSet rowKind = kind;
    // The edited mark goes on a copy, so the file row has it while the live record and the gauge's
    // last reading keep the kind as received.
    rowKind.Include(rtEdited);
    saver->AppendLiveReading(path, value, rowKind, probe, Now());
}

void TThreadGaugeAspenMK4::LeaveRemoteMode(bool keepList)
{
    // The gauge needs these pauses even while the thread is being stopped.
    const int step = Timings().PacketThread.LeaveRemoteStepMs;
    TVostThread::Sleep(step);
    Interface->SendDle();
    TVostThread::Sleep(step);
    Interface->SendEsc();
    TVostThread::Sleep(step);
    // Drops what is still waiting on the link, so that the live step that follows does not take it
    // for a reading.
    Interface->Purge();
    if (!keepList) {
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.Clear();
    }
    SetState(GaugeState::Live);
    DoEvent(OnDisconnect);
}

// Sends a private copy, so the owner can change the screen during the transfer. A disabled screen
// is cleared on the gauge instead.
void TThreadGaugeAspenMK4::WriteScreen()
{
    if (GetScreenEnabled()) {
        auto copy = std::make_unique<TScreenAspen>();
        GetScreen(*copy);
        Interface->WriteScreen(*copy, Identification.ScreenPageBase);
    } else {
        Interface->ClearScreen(Identification.ScreenPageBase);
    }
    SetState(GaugeState::Idle);
    DoEvent(OnScreenWritten);
}
