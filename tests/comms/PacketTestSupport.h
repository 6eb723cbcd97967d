#pragma once
// Shared helpers of the packet protocol tests.
#include "UnitMemoryLink.h"
#include "UnitPacketProtocol.h"
#include "UnitVostrelPacketInterface.h"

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
