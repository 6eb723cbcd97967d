// The simulated Rowan mk2 on a pseudo-terminal, reached by the product as a
// numbered COM port, and a silence clock that only runs while the simulated
// gauge has nothing to do.
#pragma once

#include "platform/UnitComPortTable.h"
#include "platform/UnitTickCount.h"
#include "tests/sim/UnitSimPty.h"
#include "tests/sim/UnitSimRowanMK2.h"

#include <cstdint>
#include <mutex>

struct TSimRowanMK2Pty
{
    explicit TSimRowanMK2Pty(int comPort)
    {
        Gauge.Output = [this](QByteArrayView bytes, int baud) { Pty.Send(bytes, baud); };
        Pty.Start([this](QByteArrayView bytes, int baud) { Gauge.Receive(bytes, baud); });
        ComPortTable().Map(comPort, Pty.SlavePath());
    }
    ~TSimRowanMK2Pty()
    {
        Pty.Stop(); // a stream blocked on a full line gives up first
        Gauge.StopStream();
    }
    template <class F>
    auto Locked(F fn)
    {
        std::lock_guard<std::recursive_mutex> g(Pty.Lock());
        return fn(Gauge);
    }
    int CommandCount(const QByteArray &command)
    {
        return Locked([&](TSimRowanMK2 &g) { return int(g.Commands.count(command)); });
    }
    TSimPty Pty;
    TSimRowanMK2 Gauge;
};

// The silence that ends a Rowan mk2 reply, measured only while the simulated
// gauge has nothing to do: a gauge thread that is slow to run (a loaded
// machine) cannot make a short silence end a reply it has not sent yet.
// Installed for the life of one simulated gauge.
struct TSimIdleClock
{
    static inline std::mutex Lock;
    static inline TSimPty *Pty = nullptr;
    static inline const TSimRowanMK2 *Gauge = nullptr;
    static inline std::uint32_t Ticks = 0;
    static inline std::uint32_t LastReal = 0;

    static std::uint32_t Now()
    {
        std::lock_guard<std::mutex> g(Lock);
        const std::uint32_t real = GetTickCount32();
        // A reply without end is one reply: its gaps between chunks are no silence.
        if (Pty && !Pty->Busy() && !(Gauge && Gauge->Streaming()))
            Ticks += real - LastReal;
        LastReal = real;
        return Ticks;
    }
    static void Install(TSimRowanMK2Pty *sim)
    {
        std::lock_guard<std::mutex> g(Lock);
        Pty = sim ? &sim->Pty : nullptr;
        Gauge = sim ? &sim->Gauge : nullptr;
        LastReal = GetTickCount32();
    }
};
