/*
 * Gives each gauge type group a factory for its comms thread, and later builds the thread for one
 * gauge from that table. A row of the list needs its ThreadClass, which RegisterGaugeThreads
 * supplies, before CreateGaugeThread can use it. An unknown type id, a row without a factory and a
 * factory result of the wrong kind end in the same exception.
 */
#include "comms/threads/UnitGaugeThreads.h"

#include "comms/threads/UnitThreadGaugeAlder.h"
#include "comms/threads/UnitThreadGaugeAspen.h"
#include "comms/threads/UnitThreadGaugeAspenMK4.h"
#include "comms/threads/UnitThreadGaugeHazel.h"
#include "comms/threads/UnitThreadGaugeJuniper.h"
#include "comms/threads/UnitThreadGaugeMaple.h"
#include "comms/threads/UnitThreadGaugeRowanMK3.h"
#include "comms/threads/UnitThreadGaugeSpruce.h"
#include "comms/threads/UnitThreadGaugeSpruceMk2.h"
#include "comms/threads/UnitThreadGaugeWillow.h"
#include "comms/threads/UnitThreadGaugeMobile.h"
#include "comms/threads/UnitThreadGaugeRowanMK2.h"
#include "comms/threads/UnitThreadGaugeRowan.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitException.h"

// A new group needs its line here and its header above; a type whose row has no ThreadClass is
// refused by CreateGaugeThread.
void RegisterGaugeThreads(TGaugeTypeList &list)
{
    SetGaugeThreadClass(list, TGaugeTypeGroup::AspenMk4, GaugeThreadClassOf<TThreadGaugeAspenMK4>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Aspen, GaugeThreadClassOf<TThreadGaugeAspen>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Hazel, GaugeThreadClassOf<TThreadGaugeHazel>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::RowanMk3, GaugeThreadClassOf<TThreadGaugeRowanMK3>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::MapleLarch, GaugeThreadClassOf<TThreadGaugeMaple>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Willow, GaugeThreadClassOf<TThreadGaugeWillow>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Spruce, GaugeThreadClassOf<TThreadGaugeSpruce>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::SpruceMk2, GaugeThreadClassOf<TThreadGaugeSpruceMk2>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Alder, GaugeThreadClassOf<TThreadGaugeAlder>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Juniper, GaugeThreadClassOf<TThreadGaugeJuniper>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::RowanMk2, GaugeThreadClassOf<TThreadGaugeRowanMK2>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Mobile, GaugeThreadClassOf<TThreadGaugeMobile>());
    SetGaugeThreadClass(list, TGaugeTypeGroup::Rowan, GaugeThreadClassOf<TThreadGaugeRowan>());
}

std::unique_ptr<TThreadGaugeComms> CreateGaugeThread(TGaugeTypeList &list, const QString &typeId,
                                                     std::int32_t gaugeId, std::uint8_t mode)
{
    std::unique_ptr<TVostThread> thread;
    {
        // Held until the factory has returned, because row points into the list and its Category
        // is still read for the call.
        std::lock_guard<std::recursive_mutex> lock(list.LockObject());
        const TGaugeTypeItem *row = list.Find(typeId);
        if (!row || !row->ThreadClass)
            throw Exception(LoadResStringCached(SInvalidGaugeType));
        thread = row->ThreadClass(gaugeId, row->Category, mode);
    }
    // A null thread also gives null here, so it ends in the throw below. Until release, thread
    // owns the object and deletes it on that throw.
    auto *gaugeThread = dynamic_cast<TThreadGaugeComms *>(thread.get());
    if (!gaugeThread)
        throw Exception(LoadResStringCached(SInvalidGaugeType));
    thread.release();
    return std::unique_ptr<TThreadGaugeComms>(gaugeThread);
}
