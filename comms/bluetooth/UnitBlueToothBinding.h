#pragma once
// What every Bluetooth stack binding has: its library bound at start-up
// (usable only when every required entry point resolves), the Loaded and
// Radio flags under the flags lock, the stack lock that serialises calls
// into the library, and a lowest-priority thread that polls for a local
// radio once a second from start-up to shut-down.
#include "comms/UnitCommsTimings.h"
#include "platform/UnitDynamicLibrary.h"
#include "platform/UnitVostThread.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

// Where the stack libraries are looked for first (tests put stand-ins
// there); empty: the program's folder, then the system's library search.
void SetBlueToothLibraryFolder(const QString &folder);
QString BlueToothLibraryFolder();

class TBlueToothBinding;

class TThreadBlueToothPoll : public TVostThread
{
public:
    TThreadBlueToothPoll(TBlueToothBinding &binding, const TBlueToothTimings &timings)
        : FBinding(binding), FTimings(timings)
    {
    }
    ~TThreadBlueToothPoll() override;

protected:
    void Execute() override;

private:
    TBlueToothBinding &FBinding;
    const TBlueToothTimings FTimings;
};

class TBlueToothBinding
{
public:
    TBlueToothBinding() = default;
    ~TBlueToothBinding();
    TBlueToothBinding(const TBlueToothBinding &) = delete;
    TBlueToothBinding &operator=(const TBlueToothBinding &) = delete;

    // Loads a library by file name (see SetBlueToothLibraryFolder).
    static bool LoadLibraryFile(TDynamicLibrary &library, const QString &file);

    // Binds the library: Loaded when it loads and every required name
    // resolves (optional names may be missing). Returns Loaded.
    bool Bind(const QString &file, const QStringList &required, const QStringList &optional = {});
    void *EntryPoint(const char *name) const;
    template <class TFn>
    TFn Fn(const char *name) const
    {
        return reinterpret_cast<TFn>(EntryPoint(name));
    }

    bool Loaded() const;
    bool Radio() const;
    void SetLoaded(bool value);
    void SetRadio(bool value);
    // Loaded and Radio, read together.
    bool Available() const;

    std::recursive_mutex &FlagsLock() const { return FFlagsLock; }
    std::recursive_mutex &StackLock() const { return FStackLock; }

    // Starts the radio poll: poll runs once per interval while the thread
    // lives (each stack decides under which locks); finish runs once when
    // the thread ends.
    void StartPoll(const TBlueToothTimings &timings, std::function<void()> poll, std::function<void()> finish = {});
    // Stops the poll thread (its finish step runs first).
    void StopPoll();
    // Stops the poll thread, releases the library, clears both flags.
    void Unbind();

private:
    friend class TThreadBlueToothPoll;

    mutable std::recursive_mutex FFlagsLock;
    mutable std::recursive_mutex FStackLock;
    bool FLoaded = false;
    bool FRadio = false;
    TDynamicLibrary FLibrary;
    std::function<void()> FPoll;
    std::function<void()> FFinish;
    std::unique_ptr<TThreadBlueToothPoll> FThread;
};
