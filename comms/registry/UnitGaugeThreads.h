#pragma once
// Where the download threads meet the gauge type table: every family's
// thread is attached to its rows here, and the user interface creates a
// gauge's thread through its row.
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <memory>

// The creator slot value for a thread class T (constructor: gauge key,
// category, mode).
template <class T>
TGaugeThreadClass GaugeThreadClassOf()
{
    return [](int GaugeID, std::uint8_t Category, int Mode) -> std::unique_ptr<TVostThread> {
        return std::make_unique<T>(std::int32_t(GaugeID), Category, std::uint8_t(Mode));
    };
}

// Attaches the download thread of every family that has one to its rows.
// Run once at start-up, after the table's rows are registered.
void RegisterGaugeThreads(TGaugeTypeList &list);

// The download thread of a gauge type, created suspended through the
// type's row under the table's lock: "Invalid gauge type" when the type is
// unknown or has no thread, or when its thread does not serve the gauge's
// connection kind.
std::unique_ptr<TThreadGaugeComms> CreateGaugeThread(TGaugeTypeList &list, const QString &typeId,
                                                     std::int32_t gaugeId, std::uint8_t mode);
