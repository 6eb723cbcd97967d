#pragma once
// Shared helpers of the packet protocol tests.
#include "tests/sim/UnitMemoryLink.h"
#include "comms/packet/UnitPacketProtocol.h"
#include "comms/packet/UnitVostrelPacketInterface.h"

#include <QString>
#include <memory>

namespace PacketTest {

// Short time-outs so that failing reads end quickly; the protocol's
// defaults are checked separately.
inline PacketProtocol::TPacketTimeouts FastTimeouts()
{
    PacketProtocol::TPacketTimeouts t;
    t.ByteMs = 80;
    t.PacketMs = 250;
    t.YieldMs = 0;
    return t;
}

// For a gauge that answers from a thread of its own (a pseudo-terminal, a
// stand-in chip): its answer is waited for however slowly a loaded machine
// runs that thread, so only a gauge that says nothing runs out of time.
inline PacketProtocol::TPacketTimeouts PatientTimeouts()
{
    PacketProtocol::TPacketTimeouts t;
    t.ByteMs = 60000;
    t.PacketMs = 60000;
    t.YieldMs = 0;
    return t;
}

// The message of the protocol exception f raises; empty when none.
template <class F>
QString ProtocolError(F &&f)
{
    try {
        f();
    } catch (const VostGaugeProtocolException &e) {
        return e.Message();
    }
    return {};
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// An interface on a memory link with nothing attached: tests deliver the
// gauge's bytes themselves.
struct TScriptedInterface
{
    explicit TScriptedInterface(TPacketFamily family = TPacketFamily::AspenMK4) : Interface(family)
    {
        auto link = std::make_unique<TMemoryLink>();
        Link = link.get();
        Interface.SetLink(std::move(link));
        Interface.SetTimeouts(FastTimeouts());
    }
    TVostrelPacketInterface Interface;
    TMemoryLink *Link = nullptr;
};

} // namespace PacketTest

#include "tests/sim/UnitSimPacketGauge.h"

namespace PacketTest {

// An interface of the family that matches the simulated model, wired to
// the simulator through an in-memory link.
inline TPacketFamily FamilyOf(TSimPacketModel m)
{
    switch (m) {
    case TSimPacketModel::AspenMK4: return TPacketFamily::AspenMK4;
    case TSimPacketModel::RowanMK3: return TPacketFamily::RowanMK3;
    default: return TPacketFamily::Aspen;
    }
}

struct TSimBench
{
    explicit TSimBench(TSimPacketModel model) : Gauge(model), Interface(FamilyOf(model))
    {
        auto link = std::make_unique<TMemoryLink>(Gauge.Baud);
        Link = link.get();
        Gauge.AttachTo(*Link);
        Interface.SetLink(std::move(link));
        Interface.SetTimeouts(FastTimeouts());
        bool paired = false;
        Interface.Open(false, false, 0, QString(), QString(), paired);
    }
    // Wake-up and identification; true when the model matched.
    bool Identify(TPacketIdentification &id)
    {
        Interface.Wakeup(Gauge.Baud);
        bool valid = false;
        Interface.ReadIdentification(valid, id);
        return valid;
    }
    bool Identify()
    {
        TPacketIdentification id;
        return Identify(id);
    }
    TSimPacketGauge Gauge;
    TVostrelPacketInterface Interface;
    TMemoryLink *Link = nullptr;
};

} // namespace PacketTest
