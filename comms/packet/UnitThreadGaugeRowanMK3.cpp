#include "comms/packet/UnitThreadGaugeRowanMK3.h"
#include "comms/UnitLogComms.h"

#include "comms/links/UnitFTDIDeviceCache.h"
#include "comms/packet/UnitVostrelRowanMK3BlueToothInterface.h"
#include "comms/packet/UnitVostrelRowanMK3FTDIInterface.h"
#include "comms/packet/UnitVostrelRowanMK3RS232Interface.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitClimateBatches.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/files/UnitThreadBatchSave.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"
#include "platform/UnitTickCount.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <limits>

namespace ThreadGaugeRowanMK3Impl {

// Samples kept while the linked file cannot be updated: a day at one a
// second; beyond that the oldest go.
constexpr std::size_t MaxPendingSamples = 100000;

std::unique_ptr<TVostrelPacketInterface> MakeInterface(const TGaugeItem &gauge, const TCommsTimings &timings)
{
    switch (gauge.GaugeType) {
    case GaugeLink::BlueTooth: return std::make_unique<TVostrelRowanMK3BlueToothInterface>(timings);
    case GaugeLink::RS232: return std::make_unique<TVostrelRowanMK3RS232Interface>(timings);
    case GaugeLink::FTDI: return std::make_unique<TVostrelRowanMK3FTDIInterface>(timings);
    default: throw Exception(LoadResStringCached(SInvalidGaugeType));
    }
}

// A fixed-size text field of a device record, which need not end in a NUL.
template <std::size_t N>
QString FieldText(const char (&field)[N])
{
    return QString::fromLatin1(field, qsizetype(strnlen(field, N)));
}

int Percent(long long part, long long whole)
{
    return whole > 0 ? std::max(0, int(std::llround(100.0 * double(part) / double(whole)))) : 0;
}

void AppendRow(TBatchItem &batch, double value, bool valid, TDateTime when, int limit)
{
    // Room for the new row within the limit: the oldest rows go first.
    if (limit >= 1 && batch.Rows >= limit)
        batch.DeleteFirstRows(batch.Rows - (limit - 1));
    const int row = batch.Rows;
    batch.SetRowCount(row + 1);
    TReadingTypeSet kind{rtReading, rtEdited};
    if (!valid) {
        value = 0;
        kind.Include(rtCancelled);
    }
    if (batch.Offset != 0) {
        value -= batch.Offset;
        kind.Include(rtOffset);
    }
    batch.SetReadingType(row, kind);
    batch.SetReadingSideTag(row, QString());
    batch.SetReading(row, value);
    batch.SetTimeStamp(row, when);
    batch.Readings = batch.CountedReadings();
}

} // namespace ThreadGaugeRowanMK3Impl

TThreadGaugeRowanMK3::TThreadGaugeRowanMK3(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                                           const TCommsTimings &timings)
    : TThreadGaugeAspenMK4(AGaugeKey, ACategory, AMode, timings, ThreadGaugeRowanMK3Impl::MakeInterface),
      LogFile(std::make_unique<TFileItem>())
{
    ExpectedModel = 0; // "QROW"
    SetLoggingInterval(0); // the owner sets it
}

TThreadGaugeRowanMK3::~TThreadGaugeRowanMK3()
{
    TerminateAndWait();
}

std::unique_ptr<TBatchList> TThreadGaugeRowanMK3::MakeChannelBatches(const TBatchItem &entry)
{
    using namespace ThreadGaugeRowanMK3Impl;
    auto list = std::make_unique<TBatchList>();
    for (int i = 0; i < ClimateBatch::Count; ++i) {
        TBatchItem *b = list->Add();
        b->Assign(&entry);
        b->Description = ClimateBatch::Description(i);
        b->BatchType = ClimateBatch::BatchType(i);
        if (i == 0) {
            // Relative humidity: the climatic type's free-text "%RH".
            b->BatchMiscUnits = MiscUnitShortName(btClimatic, 3);
            b->BatchMiscUnitsDesc = MiscUnitLongName(btClimatic, 3);
            b->BatchResolution = 1;
        } else {
            b->BatchUnits = i == 7 ? buGrainsPerPound : buCelsius;
            b->BatchResolution = b->DefaultResolution();
        }
        b->NoOffsetColumn = i == 4;
        b->SetLowLimitApplied(false);
        b->SetHighLimitApplied(false);
        b->TimeStampedReadings = true;
        b->SetRowCount(65535);
    }
    return list;
}

std::uint64_t TThreadGaugeRowanMK3::FindFTDIAddress(const std::vector<FT_DEVICE_LIST_INFO_NODE> &devices,
                                                     const QString &typeId, const QString &usbId)
{
    using namespace ThreadGaugeRowanMK3Impl;
    std::uint64_t address = 0;
    TGaugeTypeList &types = GaugeTypeList();
    for (const FT_DEVICE_LIST_INFO_NODE &device : devices) {
        std::lock_guard<std::recursive_mutex> lock(types.LockObject());
        const int row = types.IndexOfAlias(FieldText(device.Description));
        if (row >= 0 && types.GetItem(row)->TypeId == typeId && FieldText(device.SerialNumber) == usbId)
            address = device.LocId; // the last match wins
    }
    return address;
}

void TThreadGaugeRowanMK3::AppendSample(TBatchList &batches, const TClimateSample &sample, TDateTime when,
                                        int limit)
{
    using namespace ThreadGaugeRowanMK3Impl;
    if (batches.Count() >= 7)
        for (int i = 0; i < 7; ++i)
            AppendRow(*batches[i], sample.Value[i], sample.Valid[i], when, limit);
    if (batches.Count() >= 8) {
        const bool valid = sample.Valid[0] && sample.Valid[1];
        const double sh = valid ? PacketProtocol::SpecificHumidity(sample.Value[1], sample.Value[0]) : 0;
        AppendRow(*batches[7], sh, valid, when, limit);
    }
}

std::uint64_t TThreadGaugeRowanMK3::LinkAddress(const TGaugeConnection &gauge)
{
    std::uint64_t address = 0;
    switch (gauge.GaugeType) {
    case GaugeLink::BlueTooth:
    case GaugeLink::RS232: address = gauge.Address; break;
    case GaugeLink::FTDI: {
        std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(FTDICacheSize);
        std::uint32_t count = 0;
        GetFTDIDeviceList(nodes.data(), count);
        nodes.resize(std::min<std::uint32_t>(count, FTDICacheSize));
        FTDIDevices = nodes;
        address = FindFTDIAddress(FTDIDevices, gauge.GaugeTypeID, gauge.USBID);
        break;
    }
    default: throw Exception(LoadResStringCached(SInvalidGaugeType));
    }
    if (address == 0)
        throw Exception(LoadResStringCached(SInvalidComport));
    return address;
}

QList<int> TThreadGaugeRowanMK3::PollRates(int) const
{
    return {RowanMK3Baud};
}

void TThreadGaugeRowanMK3::Identified()
{
    ReadGaugeScreen(128);
    DoEvent(OnConnected);
    DoStatus(QString());
}

void TThreadGaugeRowanMK3::RunState(std::uint8_t state)
{
    switch (state) {
    case GaugeState::Download:
    case GaugeState::Headers:
    case GaugeState::Readings: DownloadChannels(); break;
    case GaugeState::Live: LoggingCheck(); break;
    default: TThreadGaugeAspenMK4::RunState(state); break;
    }
}

void TThreadGaugeRowanMK3::ReadChannelReadings(int slot, TBatchList &channels, long long &total, long long expected,
                                               int &row)
{
    Interface->RequestReadings(slot);
    int empty = 0;
    while (!Terminated()) {
        const int before = row;
        int added = 0;
        if (!Interface->ReadReadingsPacket(row, added, channels))
            break;
        // Packets that never fill a row would keep us here forever.
        empty = row == before ? empty + 1 : 0;
        if (empty > Timings().PacketThread.MaxEmptyReadingsPackets)
            PacketProtocol::RaiseProtocol(SCommsOutOfDimensions);
        total += added;
        StatusPercent = ThreadGaugeRowanMK3Impl::Percent(total, expected);
        DoStatus(LoadResStringCached(SStatusBatchReadings));
    }
}

void TThreadGaugeRowanMK3::DownloadChannels()
{
    Status(SStatusBatchReadings, 0);
    auto before = std::make_unique<TBatchList>();
    {
        std::lock_guard<TBatchList> lock(BatchList);
        before->Assign(&BatchList);
        Interface->Purge();
        TBatchList result;
        const long long expected = BatchList.TaggedReadings();
        long long total = 0;
        for (int i = 0; i < BatchList.Count(); ++i) {
            const TBatchItem &batch = *BatchList[i];
            if (!batch.Tagged || Terminated()) {
                result.Add()->Assign(&batch);
                continue;
            }
            if (batch.Readings <= 0)
                continue; // picked but empty: left out
            std::unique_ptr<TBatchList> channels = MakeChannelBatches(batch);
            int rows = 0;
            bool headed = false;
            const auto keepChannels = [&](bool cut) {
                for (int c = 0; c < channels->Count(); ++c) {
                    TBatchItem &channel = *(*channels)[c];
                    channel.SetRowCount(rows);
                    channel.Readings = channel.CountedReadings();
                    if (cut)
                        MarkCutShort(channel);
                    result.Add()->Assign(&channel);
                }
            };
            try {
                Interface->ReadBatchHeader(batch.Slot, *channels);
                headed = true;
                ReadChannelReadings(batch.Slot, *channels, total, expected, rows);
            } catch (...) {
                // What was read stays, as in the Aspen mk4: the batches done,
                // this one's channels as far as they came (marked as cut
                // short), the rest of the list as it was.
                if (headed)
                    keepChannels(true);
                else
                    result.Add()->Assign(&batch);
                for (int rest = i + 1; rest < BatchList.Count(); ++rest)
                    result.Add()->Assign(BatchList[rest]);
                BatchList.Assign(&result);
                throw;
            }
            keepChannels(false);
        }
        BatchList.Assign(&result);
    }
    DoStatus(QString());
    EndStep(GaugeState::Idle);
    if (!Terminated())
        DoEvent(OnBatchReadings);
    // The list as it was, so that the user can pick again.
    std::lock_guard<TBatchList> lock(BatchList);
    BatchList.Assign(before.get());
}

void TThreadGaugeRowanMK3::LoggingCheck()
{
    const std::uint32_t interval = GetLoggingInterval();
    if (interval == 0) {
        Pause(Timings().PacketThread.LogCheckMs);
        return;
    }
    const std::uint32_t now = LogClock ? LogClock() : GetTickCount32();
    const std::uint32_t last = GetLastLogTick();
    // 0 means nothing logged yet: due at once, however long the machine has
    // been up.
    if (last != 0 && TicksSince(last, now) <= interval) {
        Pause(Timings().PacketThread.LogCheckMs);
        return;
    }
    // A sample taken at tick 0 is kept as the tick before, so that 0 keeps
    // its meaning.
    SetLastLogTick(now != 0 ? now : std::numeric_limits<std::uint32_t>::max());

    double Ta = 0, Ts = 0, DeltaT = 0, Td = 0, RH = 0, Tdb = 0, Twb = 0;
    bool TaValid = false, TsValid = false, DeltaTValid = false, TdValid = false, RHValid = false, TdbValid = false,
         TwbValid = false;
    try {
        // A thread started in live mode has not polled: the line is still at
        // the rate it was opened with, which the gauge does not speak.
        Interface->SetLocalBaud(RowanMK3Baud);
        Interface->ReadLiveValues(Ta, Ts, DeltaT, Td, RH, Tdb, Twb, TaValid, TsValid, DeltaTValid, TdValid, RHValid,
                                  TdbValid, TwbValid);
    } catch (const VostGaugeProtocolException &e) {
        // No answer or an unreadable one: this sample is skipped. A link that
        // went away raises otherwise and ends the connection.
        qCDebug(lcComms) << "Climate sample skipped:" << e.what();
        return;
    }
    const TClimateSample sample{{RH, Ta, Ts, Td, DeltaT, Tdb, Twb},
                                {RHValid, TaValid, TsValid, TdValid, DeltaTValid, TdbValid, TwbValid}};
    const TDateTime taken = Now();
    QString path;
    int limit = 0;
    WithGauge([&](TGaugeItem &gauge) {
        if (!gauge.BatchFileName.isEmpty())
            path = GaugeList().BatchFilePath(gauge.BatchFileName);
        // A count below 1 sets no limit.
        limit = gauge.LimitReadings ? gauge.LimitReadingCount : 0;
    });
    TThreadBatchSave *saver = BatchSaver();
    // Samples kept from a failed update belong to the file they were taken
    // for: none of them goes to another file, or to one made anew after the
    // linked one was deleted.
    const bool linked = !path.isEmpty() && saver && QFileInfo::exists(path);
    if (!linked || path != FPendingPath) {
        FPendingSamples.clear();
        FPendingPath = path;
    }
    if (!linked)
        return;
    FPendingSamples.push_back({sample, taken});
    if (FPendingSamples.size() > ThreadGaugeRowanMK3Impl::MaxPendingSamples)
        FPendingSamples.pop_front();
    const bool updated = saver->UpdateLoggerFile(path, *LogFile, [&](TFileItem &file) {
        for (const TPendingSample &p : FPendingSamples)
            AppendSample(*file.Batches(), p.Sample, p.Taken, limit);
        return true;
    });
    if (!updated) {
        // The file changed elsewhere and could not be read (held by another
        // program, damaged): the sample waits for the next update.
        qCWarning(lcComms) << "Climate log file not updated, samples kept for the next try:" << path
                           << FPendingSamples.size();
        return;
    }
    FLoggedSamples += int(FPendingSamples.size());
    FPendingSamples.clear();
}
