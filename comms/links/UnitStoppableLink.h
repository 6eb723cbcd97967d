#pragma once
// The link an interface reads through, and the stop of its waits: a stop
// asked from another thread reaches the link installed now and every link
// installed after it. The link is replaced only by the reading thread; the
// lock keeps a stop from meeting it half replaced.
#include "comms/links/UnitPacketLink.h"

#include <atomic>
#include <memory>
#include <mutex>

class TStoppableLink
{
public:
    void Install(std::unique_ptr<TPacketLink> link)
    {
        std::lock_guard lock(FLock);
        FLink = std::move(link);
        if (FStopped && FLink)
            FLink->StopWaits();
    }
    // From any thread.
    void StopWaits()
    {
        std::lock_guard lock(FLock);
        FStopped = true;
        if (FLink)
            FLink->StopWaits();
    }
    bool Stopped() const { return FStopped; }

    TPacketLink *get() const { return FLink.get(); }
    TPacketLink *operator->() const { return FLink.get(); }
    explicit operator bool() const { return bool(FLink); }

private:
    std::mutex FLock;
    std::atomic<bool> FStopped{false};
    std::unique_ptr<TPacketLink> FLink;
};
