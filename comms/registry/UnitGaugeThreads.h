#pragma once
// Where the download threads meet the gauge type table: every family's
// thread is attached to its rows here, and the user interface creates a
// gauge's thread through its row.
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <memory>

// The creator slot value for a thread class T (constructor: gauge key,
// category, mode, timings): every thread it makes gets these timings.
template <class T>
TGaugeThreadClass GaugeThreadClassOf(const TCommsTimings &timings)
{
    return [timings](int GaugeID, std::uint8_t Category, int Mode) -> std::unique_ptr<TVostThread> {
        return std::make_unique<T>(std::int32_t(GaugeID), Category, std::uint8_t(Mode), timings);
    };
}

// Attaches the download thread of every family that has one to its rows;
// the threads made through the rows get timings. Run once at start-up,
// after the table's rows are registered (again to change the timings).
void RegisterGaugeThreads(TGaugeTypeList &list, const TCommsTimings &timings = {});

// The download thread of a gauge type, created suspended through the
// type's row under the table's lock: "Invalid gauge type" when the type is
// unknown or has no thread, or when its thread does not serve the gauge's
// connection kind.
std::unique_ptr<TThreadGaugeComms> CreateGaugeThread(TGaugeTypeList &list, const QString &typeId,
                                                     std::int32_t gaugeId, std::uint8_t mode);
