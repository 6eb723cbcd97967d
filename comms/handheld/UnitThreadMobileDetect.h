#pragma once
// Notices when a handheld with a "My Coatings" folder is attached or goes
// away, through the remote API (platform/UnitRapi.h). OnChange runs on the
// main thread once per change of Connected.
#include "platform/UnitVostThread.h"

#include <atomic>
#include <functional>

// Pauses and waits of the handheld link, with its values as defaults; tests
// shorten them here.
struct TMobileTimings
{
    static inline std::atomic<int> StartDelayMs{2000};
    static inline std::atomic<int> DetectInitWaitMs{30000}; // in steps of InitWaitStepMs
    static inline std::atomic<int> InitWaitStepMs{100};
    static inline std::atomic<int> NoLibraryMs{100};
    static inline std::atomic<int> InitFailedMs{1000};
    static inline std::atomic<int> FolderRetryMs{5000}; // in steps of 10 ms
    static inline std::atomic<int> ProbeStepMs{100};     // ten steps between probes
    static inline std::atomic<int> DownloadInitWaitMs{5000};
    static inline std::atomic<int> IdleMs{50};
    static inline std::atomic<int> LiveMs{10};
};

// Paths on the handheld.
inline constexpr const char *MobileDocumentsPattern = "\\My Documents\\*";
inline constexpr const char *MobileFolderName = "My Coatings";
inline constexpr const char *MobileFolder = "\\My Documents\\My Coatings\\";

class TThreadMobileDetect : public TVostThread
{
public:
    // Created suspended, one step above the lowest priority.
    TThreadMobileDetect();
    ~TThreadMobileDetect() override;

    std::function<void()> OnChange;
    bool Connected() const { return FConnected.load(); }

protected:
    void Execute() override;

private:
    void SetConnected(bool value);
    // True when the folder was found and then the handheld went away (or
    // the thread was stopped); False when the folder search failed.
    bool WatchFolder();
    std::atomic<bool> FConnected{false};
};
