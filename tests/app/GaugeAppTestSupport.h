#pragma once
// What the tests of the gauge windows share: a world with the gauge types
// and their download threads, the COM port table, a data folder, the gauge
// file and the batch saver, the protocols' pauses shortened; a stand-in
// window for a lone connection panel; and a guard that fails a test whose
// wait on the main thread does not end (a deadlock with a download thread).
#include "tests/app/TestAppEnvironment.h"
#include "tests/comms/GaugeThreadTestSupport.h"

#include "app/shell/UnitDockedPane.h"
#include "comms/handheld/UnitThreadMobileDetect.h"
#include "comms/printstream/UnitThreadGaugePrintStream.h"
#include "comms/printstream/UnitThreadGaugeRowanMK2.h"
#include "comms/printstream/UnitVostrelRowanMK2Interface.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTags.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeManage.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace GaugeAppTest {

// How long a test waits for a gauge, a thread or the window (ms).
constexpr int Patience = 30000;

// Runs fn on the calling (main) thread; a wait in it that does not end
// within ms is a deadlock: the test program stops at once.
template <class F>
void EndsWithin(int ms, const char *what, F fn)
{
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int waited = 0; waited < ms && !done.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done.load()) {
            std::fprintf(stderr, "%s did not end within %d ms: a wait on the main thread blocks a thread\n", what, ms);
            std::abort();
        }
    });
    fn();
    done.store(true);
    watchdog.join();
}

// The pauses of every family, shortened: the packet threads' short
// timings and the print-stream, Rowan mk2 and handheld pauses. A printing
// gauge's next byte is waited for however slowly a loaded machine runs the
// simulated gauge (a print-out ends on its closing byte, not on a silence).
inline TCommsTimings ShortGaugeTimings()
{
    TCommsTimings t = GaugeThreadTest::ShortTimings();
    t.PrintStream.ByteMs = 60000;
    t.PrintStream.IdleMs = 5;
    t.PrintStream.SlowBaudStepMs = 5;
    t.RowanMK2Thread.IdleMs = 5;
    t.RowanMK2.ReplyPauseMs = 10;
    t.RowanMK2.PollMs = 5;
    t.MobileThread.DownloadInitWaitMs = 300;
    t.MobileThread.IdleMs = 5;
    return t;
}

// The world of one test: its own home (prompts scripted), the data folder,
// "gauges.xml", the COM table, the types with their threads and the saver.
class TGaugeWorld
{
public:
    explicit TGaugeWorld(bool withTemplates = false) : Env(withTemplates)
    {
        Settings().AutoSave = false;
        Data = Env.Path(QStringLiteral("Data/"));
        QDir().mkpath(Data);
        SetComPortTableFile(Env.Path(QStringLiteral("comports.txt")));
        SetGaugesFileName(Env.Path(QStringLiteral("gauges.xml")));
        {
            std::lock_guard lock(GaugeList().LockObject());
            GaugeList().Clear();
            GaugeList().DataFolder = Data;
        }
        TGaugeTypeList &types = GaugeTypeList();
        {
            std::lock_guard lock(types.LockObject());
            if (!types.Find(QStringLiteral("VOSTREL_ASPEN_MK4")))
                RegisterAllGaugeTypes(types);
        }
        Register();
        TThreadGaugeComms::SetArguments({QStringLiteral("tessaly")});
        BatchTagList().Clear();
    }
    ~TGaugeWorld()
    {
        StopSaver();
        RegisterGaugeThreads(GaugeTypeList()); // the program's own timings again
        BatchTagList().Clear();
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().Clear();
    }

    // Threads made through the type table from now on get Timings as it is.
    void Register() { RegisterGaugeThreads(GaugeTypeList(), Timings); }

    void StartSaver()
    {
        Saver = std::make_unique<TThreadBatchSave>();
        SetBatchSaver(Saver.get());
        Saver->Start();
    }
    void StopSaver()
    {
        if (!Saver)
            return;
        Saver->Terminate();
        Saver->WaitFor();
        SetBatchSaver(nullptr);
        Saver.reset();
    }
    std::int32_t AddGauge(std::int32_t key, std::uint8_t kind, std::uint64_t address, const QString &typeId,
                          const QString &description, int baud = 19200)
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *g = GaugeList().Add();
        g->GaugeID = key;
        g->GaugeType = kind;
        g->Address = address;
        g->BaudRate = baud;
        g->GaugeTypeID = typeId;
        g->Description = description;
        return key;
    }
    template <class F>
    void EditGauge(std::int32_t key, F fn)
    {
        std::lock_guard lock(GaugeList().LockObject());
        if (TGaugeItem *g = GaugeList().FindByGaugeID(key))
            fn(*g);
    }
    template <class F>
    auto ReadGauge(std::int32_t key, F fn)
    {
        std::lock_guard lock(GaugeList().LockObject());
        return fn(*GaugeList().FindByGaugeID(key));
    }

    TAppEnvironment Env;
    QString Data;
    TCommsTimings Timings = ShortGaugeTimings();
    std::unique_ptr<TThreadBatchSave> Saver;
};

// The batches of a batch file, or none when it does not load.
inline std::unique_ptr<TBatchFile> LoadBatchFile(const QString &path)
{
    auto file = std::make_unique<TBatchFile>();
    try {
        file->LoadFromFile(path);
    } catch (const std::exception &) {
        return nullptr;
    }
    return file;
}

// The files of a folder, sorted, without the folder cache.
inline QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QStringLiteral("cache.tsc"));
    return names;
}

// A stand-in window for a lone panel: what the panel asked is recorded.
class TPanelHost : public IPaneHost
{
public:
    explicit TPanelHost(QString data) : Data(std::move(data)) {}

    QString Data;
    bool PleaseWaitOn = false;
    int PleaseWaitShows = 0;
    QStringList Progress;
    std::function<void()> Cancel;
    std::map<std::int32_t, int> Images;
    QStringList Renamed;
    QStringList ShownFiles;
    std::function<void()> OnProgress; // after each progress, from inside the thread's event

    QString GetStorageRoot() const override { return Data; }
    QString GetDataFolder() const override { return Data; }
    QString GetSettingsFolder() const override { return Data; }
    QString GetReportsFolder() const override { return Data; }
    QString GetCustomReportsFolder() const override { return Data; }
    TThreadBatchSave *BatchSaver() const override { return nullptr; }
    void SetPleaseWait(bool on) override
    {
        if (on && !PleaseWaitOn)
            ++PleaseWaitShows;
        PleaseWaitOn = on;
    }
    bool BrowsePanelsVisible() const override { return true; }
    void SetBrowsePanelsVisible(bool) override {}
    bool TreeHasSelection() const override { return true; }
    void SyncTreeFolder(const QString &, bool) override {}
    void StopFolderWatchers() override {}
    void RestartFolderWatchers() override {}
    TBatchFile &ReportSampleBatch() override { return FSample; }
    const TFileList &StandardReports() const override { return FReports; }
    std::int32_t SelectedGaugeKey() const override { return -1; }
    void SetPleaseWaitProgress(const QString &text, int percent) override
    {
        Progress << QStringLiteral("%1 %2").arg(text).arg(percent);
        if (OnProgress)
            OnProgress();
    }
    void SetPleaseWaitCancel(std::function<void()> cancel) override { Cancel = std::move(cancel); }
    void SetGaugeNodeImage(std::int32_t key, int image) override { Images[key] = image; }
    void GaugeRenamed(std::int32_t key, const QString &name) override
    {
        Renamed << QStringLiteral("%1 %2").arg(key).arg(name);
    }
    void ShowBatchFile(const QString &path) override { ShownFiles << path; }
    std::function<void()> OnConnectionEnded; // what the window passes on to its wizards
    void GaugeConnectionEnded() override
    {
        if (OnConnectionEnded)
            OnConnectionEnded();
    }

private:
    TBatchFile FSample;
    TFileList FReports;
};

} // namespace GaugeAppTest
