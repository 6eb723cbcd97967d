#pragma once
// Helpers of the folder watcher, monitor, search and tree tests: pumping the
// test's main thread, holding Synchronize calls back, and a clean registered
// gauge list that is put back afterwards.
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "platform/UnitVostThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace FolderTestSupport {

// Runs the main thread's events until the condition holds; False after
// `ms` without it.
inline bool PumpUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Runs the main thread's events for a while (to see that nothing more comes).
inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// A main thread that never runs what threads post to it: a thread calling
// Synchronize stays blocked until the owner's WaitFor serves the call. The
// test's own thread counts as the main thread.
class THoldingInvoker final : public TSynchronizeInvoker
{
public:
    THoldingInvoker() : FMain(std::this_thread::get_id()), FPrevious(SetSynchronizeInvoker(this)) {}
    ~THoldingInvoker() override { SetSynchronizeInvoker(FPrevious); }
    THoldingInvoker(const THoldingInvoker &) = delete;
    THoldingInvoker &operator=(const THoldingInvoker &) = delete;

    void Post(std::function<void()> call) override
    {
        std::lock_guard lock(FMutex);
        FHeld.push_back(std::move(call));
        FCond.notify_all();
    }
    bool IsMainThread() const override { return std::this_thread::get_id() == FMain; }

    // Waits until some thread is blocked in Synchronize.
    bool WaitForPost(int ms = 5000)
    {
        std::unique_lock lock(FMutex);
        return FCond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !FHeld.empty(); });
    }

private:
    std::thread::id FMain;
    TSynchronizeInvoker *FPrevious;
    std::mutex FMutex;
    std::condition_variable FCond;
    std::vector<std::function<void()>> FHeld;
};

// The program's gauge list, emptied for a test and given a data folder and
// a gauges file; put back as it was afterwards.
class TGaugeListScope
{
public:
    TGaugeListScope(const QString &dataFolder, const QString &gaugesFile)
        : FSavedFile(GaugesFileName())
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard guard(gauges.LockObject());
        FSaved.Assign(gauges);
        FSavedFolder = gauges.DataFolder;
        gauges.Clear();
        gauges.DataFolder = dataFolder;
        SetGaugesFileName(gaugesFile);
    }
    ~TGaugeListScope()
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard guard(gauges.LockObject());
        gauges.Assign(FSaved);
        gauges.DataFolder = FSavedFolder;
        SetGaugesFileName(FSavedFile);
    }
    TGaugeListScope(const TGaugeListScope &) = delete;
    TGaugeListScope &operator=(const TGaugeListScope &) = delete;

    // Adds a gauge linked to `file` (relative to the data folder).
    static void Link(std::int32_t id, const QString &file)
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard guard(gauges.LockObject());
        TGaugeItem *gauge = gauges.FindByGaugeID(id);
        if (!gauge) {
            gauge = gauges.Add();
            gauge->GaugeID = id;
            gauge->Address = static_cast<std::uint64_t>(id);
            gauge->Description = QStringLiteral("Gauge %1").arg(id);
        }
        gauge->BatchFileName = file;
    }
    static QString LinkOf(std::int32_t id)
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard guard(gauges.LockObject());
        const TGaugeItem *gauge = gauges.FindByGaugeID(id);
        return gauge ? gauge->BatchFileName : QStringLiteral("<no gauge>");
    }
    static void Remove(std::int32_t id)
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard guard(gauges.LockObject());
        for (int i = 0; i < gauges.Count(); ++i)
            if (gauges.GetItem(i)->GaugeID == id)
                gauges.Delete(i--);
    }

private:
    TGaugeList FSaved;
    QString FSavedFolder;
    QString FSavedFile;
};

inline void MakeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs fn on another thread; False when it has not finished within ms (the
// thread is then left to finish on its own).
inline bool FinishesWithin(std::function<void()> fn, int ms)
{
    struct TState
    {
        std::mutex Mutex;
        std::condition_variable Cond;
        bool Done = false;
    };
    auto state = std::make_shared<TState>();
    std::thread([state, fn = std::move(fn)] {
        fn();
        std::lock_guard lock(state->Mutex);
        state->Done = true;
        state->Cond.notify_all();
    }).detach();
    std::unique_lock lock(state->Mutex);
    return state->Cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state->Done; });
}

} // namespace FolderTestSupport
