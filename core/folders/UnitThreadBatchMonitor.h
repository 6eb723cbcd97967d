#pragma once
// Watches the batch file linked to one registered gauge and hands the file,
// reloaded, to its owner whenever it changed. The gauges dashboard runs one
// per gauge tile.
//
//   auto monitor = std::make_unique<TThreadBatchMonitor>(dataFolder, gaugeId);
//   monitor->OnChange = [this](TFileItem *item, std::int32_t id) { ... copy what is needed ... };
//   monitor->Start();
//   ...
//   monitor.reset();   // stops and waits (serving a pending OnChange)
#include "core/UnitCoreTimings.h"
#include "core/files/UnitFileList.h"
#include "platform/UnitVostThread.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TThreadBatchMonitor : public TVostThread
{
public:
    // Runs on the main thread while the monitor waits; every kind of batch
    // file arrives with its batches in item->Batches().
    using TChangeEvent = std::function<void(TFileItem *item, std::int32_t gaugeId)>;

    // folder: the storage's data folder (with a trailing '/'), to which the
    // gauge's linked file name is relative. Created suspended.
    TThreadBatchMonitor(const QString &folder, std::int32_t gaugeId, const TThreadBatchMonitorTimings &timings = {});
    ~TThreadBatchMonitor() override;

    TChangeEvent OnChange;
    // The monitored file as last loaded; read it only inside OnChange or
    // once the thread has ended.
    std::unique_ptr<TFileItem> FileItem;
    const std::int32_t GaugeID;
    const QString Folder;

    const TThreadBatchMonitorTimings Timings;

    // One look at the file: reloads it and raises OnChange when its time or
    // size changed. Called by the thread; tests may drive it by hand.
    void Pass();

protected:
    void Execute() override;
};
