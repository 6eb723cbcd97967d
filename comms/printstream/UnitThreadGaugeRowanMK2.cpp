/*
 * Lists the batches held by the gauge's logger and downloads the picked ones, driven by the
 * thread's state. While the state is below Download, each pass of Execute asks for the list, and a
 * listing that succeeds moves on to Idle. Download fetches the tagged groups, raises
 * OnBatchReadings and returns to Idle. BatchList is touched only under its lock, and the link is
 * read with the lock released. An exception that leaves either step closes the connection.
 */
#include "comms/printstream/UnitThreadGaugeRowanMK2.h"
#include "comms/UnitLogComms.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitClimateBatches.h"
#include "core/settings/UnitGaugeList.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitFormat.h"

#include <cmath>

TThreadGaugeRowanMK2::TThreadGaugeRowanMK2(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                           const TCommsTimings &timings)
    : TThreadGaugeComms(AGaugeKey, ACategory, AMode, timings),
      Interface(std::make_unique<TVostrelRowanMK2Interface>(timings))
{
    // Timed-out waits in the interface are told to go on until the thread is asked to stop.
    Interface->OnTimeoutContinue = [this](TVostrelRowanMK2Interface *, bool &ATimeoutContinue) {
        ATimeoutContinue = !Terminated();
    };
}

TThreadGaugeRowanMK2::~TThreadGaugeRowanMK2()
{
    // The thread has to end here, before Interface and the other members that Execute uses are
    // destroyed.
    TerminateAndWait();
}

void TThreadGaugeRowanMK2::Execute()
{
    std::uint64_t address = 0;
    try {
        WithGauge([&](TGaugeItem &gauge) { address = gauge.Address; });
        Interface->Open(TraceRequested(), std::int64_t(address));
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Rowan mk2 port not opened:" << e.what();
        if (!Terminated())
            DoError(ExceptionText(e));
        return;
    }
    try {
        DoEvent(OnConnect);
        while (!Terminated() && Interface->Connected()) {
            SwitchMode(GaugeState::Live, GaugeState::Poll);
            // Read once per pass, so a state set from inside an event takes effect on the next
            // pass.
            const std::uint8_t state = GetState();
            if (state < GaugeState::Download)
                ListLoggerBatches();
            else if (state == GaugeState::Download)
                DownloadLoggerBatches();
            else
                SleepUnlessTerminated(Timings().RowanMK2Thread.IdleMs);
        }
    } catch (const std::exception &e) {
        qCWarning(lcComms) << "Rowan mk2 connection ended:" << e.what();
        if (!Terminated())
            DoError(ExceptionText(e));
    }
    Interface->Close();
}

void TThreadGaugeRowanMK2::ListLoggerBatches()
{
    {
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.Clear();
    }
    StatusPercent = 0;
    try {
        Interface->ReadStatus(StatusFirmware, StatusSecond);
        // Case and outer spaces are ignored, and every text other than V1.0A is handled as fw10B.
        Interface->Firmware =
            StatusFirmware.trimmed().toUpper() == u"V1.0A" ? TFirmware::fw10A : TFirmware::fw10B;
        // The state stays as it was, so the next pass asks again; no event has been raised yet.
        if (Interface->LoggerBusy())
            return;
    } catch (const std::exception &e) {
        // Not answering yet, or logging: the next pass asks again.
        qCInfo(lcComms) << "Rowan mk2 not ready:" << e.what();
        return;
    }
    DoEvent(OnConnected);
    DoEvent(OnDataIncoming);
    TemperatureUnits = Interface->ReadTemperatureUnit();
    try {
        for (int n = 0; n <= 7 && !Terminated(); ++n) {
            // Slots 0 to 7 show as 0, 14, 29 and so on up to 100 percent.
            StatusPercent = int(std::lround(n * 100.0 / 7));
            DoStatus(LoadResStringCached(SRowanPleaseWait));
            int readings = 0;
            bool secondForm = false;
            if (!Interface->ProbeLoggerBatch(n, readings, secondForm) || readings <= 0)
                continue;
            // Low and high limits alternate, two per batch: batch 2 takes limits[4] and limits[5].
            double limits[10];
            bool flags[10];
            Interface->ReadLoggerLimits(n, limits, flags);
            std::lock_guard<TBatchList> lock(BatchList);
            for (int i = 0; i < 5; ++i) {
                TBatchItem &b = *BatchList.Add();
                b.Name = QStringLiteral("Batch %1").arg(n + 1);
                b.Readings = readings;
                b.Slot = n;
                b.Description = ClimateBatch::Description(i);
                b.BatchType = ClimateBatch::BatchType(i);
                if (i == ClimateBatch::RH) {
                    b.BatchResolution = 1;
                    b.BatchMiscUnits = MiscUnitShortName(btClimatic, 3);
                    b.BatchMiscUnitsDesc = MiscUnitLongName(btClimatic, 3);
                } else {
                    b.BatchUnits = TemperatureUnits;
                    b.BatchResolution = b.DefaultResolution();
                    b.NoOffsetColumn = i == ClimateBatch::DeltaT;
                }
                // Batch 0 is no temperature, so its limits are kept as read; the other four are
                // converted from the display unit.
                const auto limit = [&](double v) { return i == 0 ? v : b.FromDisplayUnits(v); };
                b.SetLowLimit(limit(limits[2 * i]));
                b.SetLowLimitApplied(flags[2 * i]);
                b.SetHighLimit(limit(limits[2 * i + 1]));
                b.SetHighLimitApplied(flags[2 * i + 1]);
            }
        }
    } catch (...) {
        // Batches found before the failure are still announced before Execute ends the connection.
        DoEvent(OnBatchList);
        throw;
    }
    // The next state is set before the event, so a state the owner sets
    // from inside it stands.
    SetState(GaugeState::Idle);
    DoEvent(OnBatchList);
}

void TThreadGaugeRowanMK2::DownloadLoggerBatches()
{
    StatusPercent = 0;
    TBatchList copy;
    std::vector<QString> picked;
    {
        std::lock_guard<TBatchList> lock(BatchList);
        // The list as it was before the download, to be put back at the end.
        copy.Assign(&BatchList);
        TBatchList group;
        for (int i = 0; i < BatchList.DistinctNameCount(); ++i) {
            const QString name = BatchList.GetDistinctName(i);
            BatchList.CopyBatchesNamed(name, &group);
            // A group is the batches that share one name; the tag of its first batch decides for
            // all of them.
            if (group.Count() >= 5 && group[0]->Tagged)
                picked.push_back(name);
        }
    }
    for (size_t done = 0; done < picked.size() && !Terminated(); ++done) {
        TBatchList group;
        {
            std::lock_guard<TBatchList> lock(BatchList);
            BatchList.CopyBatchesNamed(picked[done], &group);
        }
        for (int i = 0; i < group.Count(); ++i) {
            group[i]->SetRowCount(65535);
            // The listing had set this to the logger's count, so the working copy starts again
            // from 0.
            group[i]->Readings = 0;
        }
        StatusPercent = int(std::lround(100.0 / double(picked.size()) * double(done)));
        DoStatus(FormatText(LoadResStringCached(SRowanTransferingBatch), {picked[done]}));
        Interface->ReadLoggedBatch(group[0]->Slot, group, TemperatureUnits);
        std::lock_guard<TBatchList> lock(BatchList);
        BatchList.AssignBatchesNamed(picked[done], &group);
    }
    SetState(GaugeState::Idle);
    // BatchList holds the downloaded readings only until DoEvent returns, so a receiver must take
    // them by then. With nothing picked the event is raised all the same.
    DoEvent(OnBatchReadings);
    std::lock_guard<TBatchList> lock(BatchList);
    BatchList.Assign(&copy);
}
