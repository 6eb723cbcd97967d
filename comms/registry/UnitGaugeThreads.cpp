/*
 * Binds each gauge family to the class of its download thread and creates threads through that
 * binding. RegisterGaugeThreads stores creators in the type table; CreateGaugeThread later looks
 * up the row and calls its creator with the gauge key, the row's category and the mode.
 * Registration has to come first, because a row without a creator is refused.
 */
#include "comms/registry/UnitGaugeThreads.h"

#include "comms/printstream/UnitThreadGaugeAlder.h"
#include "comms/packet/UnitThreadGaugeAspen.h"
#include "comms/packet/UnitThreadGaugeAspenMK4.h"
#include "comms/packet/UnitThreadGaugeHazel.h"
#include "comms/printstream/UnitThreadGaugeJuniper.h"
#include "comms/printstream/UnitThreadGaugeMaple.h"
#include "comms/packet/UnitThreadGaugeRowanMK3.h"
#include "comms/printstream/UnitThreadGaugeSpruce.h"
#include "comms/printstream/UnitThreadGaugeSpruceMk2.h"
#include "comms/printstream/UnitThreadGaugeWillow.h"
#include "comms/handheld/UnitThreadGaugeMobile.h"
#include "comms/printstream/UnitThreadGaugeRowanMK2.h"
#include "comms/printstream/UnitThreadGaugeRowan.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitException.h"

// Each creator holds its own copy of the timings. Registering again affects only threads made
// afterwards, since an existing thread keeps the copy it was built with.
void RegisterGaugeThreads(TGaugeTypeList &list, const TCommsTimings &timings)
{
    SetGaugeThreadClass(list, TGaugeTypeGroup::AspenMk4, GaugeThreadClassOf<TThreadGaugeAspenMK4>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Aspen, GaugeThreadClassOf<TThreadGaugeAspen>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Hazel, GaugeThreadClassOf<TThreadGaugeHazel>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::RowanMk3, GaugeThreadClassOf<TThreadGaugeRowanMK3>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::MapleLarch, GaugeThreadClassOf<TThreadGaugeMaple>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Willow, GaugeThreadClassOf<TThreadGaugeWillow>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Spruce, GaugeThreadClassOf<TThreadGaugeSpruce>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::SpruceMk2, GaugeThreadClassOf<TThreadGaugeSpruceMk2>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Alder, GaugeThreadClassOf<TThreadGaugeAlder>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Juniper, GaugeThreadClassOf<TThreadGaugeJuniper>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::RowanMk2, GaugeThreadClassOf<TThreadGaugeRowanMK2>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Mobile, GaugeThreadClassOf<TThreadGaugeMobile>(timings));
    SetGaugeThreadClass(list, TGaugeTypeGroup::Rowan, GaugeThreadClassOf<TThreadGaugeRowan>(timings));
}

std::unique_ptr<TThreadGaugeComms> CreateGaugeThread(TGaugeTypeList &list, const QString &typeId,
                                                     std::int32_t gaugeId, std::uint8_t mode)
{
    std::unique_ptr<TVostThread> thread;
    {
        // The row pointer belongs to the table, so it is looked up and used entirely under the
        // lock; only the finished thread leaves this block.
        std::lock_guard<std::recursive_mutex> lock(list.LockObject());
        const TGaugeTypeItem *row = list.Find(typeId);
        if (!row || !row->ThreadClass)
            throw Exception(LoadResStringCached(SInvalidGaugeType));
        thread = row->ThreadClass(gaugeId, row->Category, mode);
    }
    // A null result from the creator and a thread of another class both give null here and end in
    // the same error. On that throw the first pointer still owns the thread and destroys it.
    auto *gaugeThread = dynamic_cast<TThreadGaugeComms *>(thread.get());
    if (!gaugeThread)
        throw Exception(LoadResStringCached(SInvalidGaugeType));
    // Ownership moves to the narrower pointer type; the old owner must let go first, or the thread
    // would be deleted twice.
    thread.release();
    return std::unique_ptr<TThreadGaugeComms>(gaugeThread);
}
