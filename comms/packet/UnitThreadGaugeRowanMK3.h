#pragma once
// The download and logging thread of the Rowan mk3 climate gauge
// ("VOSTREL_HOLLY"): the Aspen mk4 connection over the Rowan mk3 protocol
// object, reached over Bluetooth, RS-232 or an FTDI adapter found by its
// serial number. A downloaded batch becomes eight channel batches; in
// live-reading mode the thread logs the seven live climate values and the
// specific humidity into the gauge's linked multi-batch file at the logging
// interval, through the batch saver.
#include "comms/packet/UnitThreadGaugeAspenMK4.h"
#include "core/files/UnitFileList.h"
#include "platform/UnitD2xx.h"

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

// The one rate of the Rowan mk3.
inline constexpr int RowanMK3Baud = 115200;

inline constexpr TResStringRec SInvalidComport{12049, "SInvalidComport", "Invalid comport"};

// The seven live values of one sample, in host batch order (RH, Ta, Ts,
// Td, Delta T, Tdb, Twb), each with whether the gauge had a value.
struct TClimateSample
{
    double Value[7] = {};
    bool Valid[7] = {};
};

class TThreadGaugeRowanMK3 : public TThreadGaugeAspenMK4
{
public:
    // Bluetooth, RS-232 or FTDI; any other kind raises "Invalid gauge type".
    TThreadGaugeRowanMK3(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                         const TCommsTimings &timings = {});
    ~TThreadGaugeRowanMK3() override;

    // The thread's copy of the FTDI device list, taken when it connects.
    std::vector<FT_DEVICE_LIST_INFO_NODE> FTDIDevices;
    // Test seam: the logger's millisecond clock (GetTickCount32 unless set).
    // Set before Start.
    std::function<std::uint32_t()> LogClock;

    // The samples logged since the thread started: each one read from the
    // gauge and handed to the saver in a row of the linked file.
    int GetLoggedSamples() const { return FLoggedSamples.load(); }

    // The eight channel batches made from a batch list entry (host order).
    static std::unique_ptr<TBatchList> MakeChannelBatches(const TBatchItem &entry);
    // The location id of the attached FTDI adapter of a gauge: the last
    // device whose description names a type row of typeId and whose serial
    // number is usbId; 0 when none. Takes the type table's lock per device.
    static std::uint64_t FindFTDIAddress(const std::vector<FT_DEVICE_LIST_INFO_NODE> &devices,
                                         const QString &typeId, const QString &usbId);
    // Adds one sample to the batches of a climate file: one row in each of
    // the first seven (when there are seven) and the specific humidity in
    // the eighth (when there is one). limit: the rows a batch keeps at most;
    // below 1, no limit.
    static void AppendSample(TBatchList &batches, const TClimateSample &sample, TDateTime when, int limit);

protected:
    std::uint64_t LinkAddress(const TGaugeConnection &gauge) override;
    QList<int> PollRates(int configuredBaud) const override;
    void Identified() override;
    void RunState(std::uint8_t state) override;

    // States 2, 3 and 4: headers and readings into channel batches.
    void DownloadChannels();
    // State 6: one sample when the interval has passed.
    void LoggingCheck();

private:
    // Fills the channels from row on; row is the rows filled, also when a
    // packet fails.
    void ReadChannelReadings(int slot, TBatchList &channels, long long &total, long long expected, int &row);

    // The linked climate file as the logger last used it.
    std::unique_ptr<TFileItem> LogFile;
    // Samples read but not yet in the file (its update failed), oldest
    // first, and the file they were taken for.
    struct TPendingSample
    {
        TClimateSample Sample;
        TDateTime Taken = 0;
    };
    std::deque<TPendingSample> FPendingSamples;
    QString FPendingPath;
    std::atomic<int> FLoggedSamples{0};
};
