#include "core/folders/UnitThreadBatchMonitor.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/files/UnitSafeName.h"
#include "platform/UnitTickCount.h"

#include <mutex>

TThreadBatchMonitor::TThreadBatchMonitor(const QString &folder, std::int32_t gaugeId,
                                         const TThreadBatchMonitorTimings &timings)
    : FileItem(std::make_unique<TFileItem>()), GaugeID(gaugeId), Folder(folder), Timings(timings)
{
}

TThreadBatchMonitor::~TThreadBatchMonitor()
{
    TerminateAndWait();
}

void TThreadBatchMonitor::Pass()
{
    // 1. The linked file, looked up under the gauge list's lock only.
    QString path;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard guard(gauges.LockObject());
        const TGaugeItem *gauge = gauges.FindByGaugeID(GaugeID);
        if (gauge && !gauge->BatchFileName.isEmpty())
            path = JoinInsideFolder(Folder, gauge->BatchFileName, true);
    }
    if (Terminated() || path.isEmpty())
        return; // unlinked, removed, or a name leading outside the folder

    // 2. A new link starts from nothing known about the file.
    TFileItem &item = *FileItem;
    if (path != item.FileName) {
        item.FileName = path;
        item.FileType = FileTypeOf(false, path);
        item.FileSize = -1;
        item.ModifiedTime = 0;
        item.LoadState = LoadStates::Unknown;
    }

    // 3. Reloaded only when its time or size moved; a failed load keeps the
    // previous content and is tried again next time.
    if (FileSizeOf(path) < 0 || !item.HasChanged() || !item.Load())
        return;
    if (item.FileType == FileTypes::SingleBatch) {
        auto batches = std::make_unique<TBatchList>();
        batches->Add()->Assign(item.Batch.get());
        item.SetBatches(std::move(batches));
        item.Batch = std::make_unique<TBatchItem>();
    }
    if (OnChange)
        Synchronize([this] { OnChange(FileItem.get(), GaugeID); });
}

void TThreadBatchMonitor::Execute()
{
    // The first look at once, then one per period; the sleep ends early
    // when the owner stops the thread.
    std::uint32_t last = GetTickCount32();
    bool first = true;
    while (!Terminated()) {
        const std::uint32_t now = GetTickCount32();
        const auto period = static_cast<std::uint32_t>(Timings.PeriodMs);
        const std::uint32_t since = TicksSince(last, now);
        if (first || since >= period) {
            first = false;
            last = now;
            Pass(); // an exception ends the monitor
            continue;
        }
        SleepUnlessTerminated(static_cast<int>(period - since));
    }
}
