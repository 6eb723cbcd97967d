#pragma once
// Notices when a handheld with a "My Coatings" folder is attached or goes
// away. The handheld is reached through a remote-API layer; Linux has none,
// so without a registered one the detector only waits. Connected changes
// with exactly one OnChange (main thread) per change.
#include "platform/UnitVostThread.h"

#include <atomic>
#include <functional>
#include <memory>

// What the detector needs of a handheld link.
class IHandheldProbe
{
public:
    virtual ~IHandheldProbe() = default;
    // A connection could be started.
    virtual bool Connect() = 0;
    // The handheld's "My Documents" holds "My Coatings".
    virtual bool HasCoatingsFolder() = 0;
    // The handheld still answers.
    virtual bool StillThere() = 0;
    virtual void Disconnect() = 0;
};

// The handheld link of this machine; null when there is none (the default).
void SetHandheldProbe(std::shared_ptr<IHandheldProbe> probe);
std::shared_ptr<IHandheldProbe> HandheldProbe();

struct TMobileDetectTimings
{
    static inline std::atomic<int> StartDelayMs{2000};
    static inline std::atomic<int> SearchIntervalMs{5000};
    static inline std::atomic<int> ProbeIntervalMs{1000};
};

class TThreadMobileDetect : public TVostThread
{
public:
    // Suspended, one step above the lowest priority; Connected False.
    TThreadMobileDetect();
    ~TThreadMobileDetect() override;

    std::function<void()> OnChange;
    bool Connected() const { return FConnected.load(); }

protected:
    void Execute() override;

private:
    void SetConnected(bool value);
    std::atomic<bool> FConnected{false};
};
