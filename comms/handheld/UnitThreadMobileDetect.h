#pragma once
// Notices when a handheld with a "My Coatings" folder is attached or goes
// away, through the remote API (platform/UnitRapi.h). OnChange runs on the
// main thread once per change of Connected.
#include "comms/UnitCommsTimings.h"
#include "platform/UnitVostThread.h"

#include <atomic>
#include <functional>

// Paths on the handheld.
inline constexpr const char *MobileDocumentsPattern = "\\My Documents\\*";
inline constexpr const char *MobileFolderName = "My Coatings";
inline constexpr const char *MobileFolder = "\\My Documents\\My Coatings\\";

class TThreadMobileDetect : public TVostThread
{
public:
    // Created suspended, one step above the lowest priority.
    explicit TThreadMobileDetect(const TMobileDetectTimings &timings = {});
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
    const TMobileDetectTimings FTimings;
    std::atomic<bool> FConnected{false};
};
