#pragma once
// One Bluetooth device search for the add-gauge wizard: an inquiry through
// the detected stack, keeping the devices whose names announce a known
// gauge type. Reports only through its events, run on the main thread.
#include "comms/UnitCommsTimings.h"
#include "core/settings/UnitGaugeList.h"
#include "platform/UnitVostThread.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

class TThreadBlueToothSearch : public TVostThread
{
public:
    // Suspended, Found empty, State 0. timings: the search's
    // (BlueToothSearch) and the stack object's.
    explicit TThreadBlueToothSearch(const TCommsTimings &timings = {});
    ~TThreadBlueToothSearch() override;

    std::function<void()> OnStatus;   // StatusText is ready
    std::function<void()> OnError;    // the search failed (the thread ends); ErrorText
    std::function<void()> OnFinished; // the search ended; Found holds the gauges
    QString StatusText;
    QString ErrorText;
    // Written by the thread; read only inside OnFinished.
    TGaugeList Found;

    // 0 idle, 1 requested or running. A request while one is pending or
    // running is ignored.
    void SetState(std::uint8_t value);
    std::uint8_t GetState() const;

protected:
    void Execute() override;

private:
    void Search();

    const TCommsTimings FTimings;
    std::uint8_t FState = 0;
    mutable std::mutex FStateLock;
};
