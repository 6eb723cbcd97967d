/*
 * Looks up a stub library's control functions at run time and runs a thread that carries bytes
 * between one of its devices and a simulated gauge. Host bytes are polled from the device and
 * handed to the gauge with the device's current baud rate; the gauge's output returns through a
 * callback that feeds the device. The pump calls the function pointers unchecked and keeps only
 * references, so check Valid() first and let both objects outlive it.
 */
#pragma once
// Test control of the stand-in libftdi, shared by the comms tests.
#include "tests/sim/UnitMemoryLink.h"
#include "tests/sim/UnitSimPacketGauge.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

// The control calls of the stand-in libftdi (the same loaded copy the layer uses).
struct TFakeFtdi
{
    void (*Reset)() = nullptr;
    int (*Add)(const char *, const char *) = nullptr;
    void (*Unplug)(int) = nullptr;
    void (*Feed)(int, const void *, int) = nullptr;
    int (*TakeWritten)(int, void *, int) = nullptr;
    int (*State)(int, int) = nullptr;
    // Selectors for the second argument of State; their order must match the stub's numbering.
    enum { Baud, Bits, Stop, Parity, Flow, Dtr, Rts, RxFlushes, Opens };

    TFakeFtdi()
    {
        void *h = ::dlopen(TESSALY_STUB_FAKE_FTDI, RTLD_NOW | RTLD_LOCAL);
        // All pointers stay null here, so Valid() returns false.
        if (!h)
            return;
        Reset = reinterpret_cast<decltype(Reset)>(::dlsym(h, "fakeftdi_reset"));
        Add = reinterpret_cast<decltype(Add)>(::dlsym(h, "fakeftdi_add"));
        Unplug = reinterpret_cast<decltype(Unplug)>(::dlsym(h, "fakeftdi_unplug"));
        Feed = reinterpret_cast<decltype(Feed)>(::dlsym(h, "fakeftdi_feed"));
        TakeWritten = reinterpret_cast<decltype(TakeWritten)>(::dlsym(h, "fakeftdi_take_written"));
        State = reinterpret_cast<decltype(State)>(::dlsym(h, "fakeftdi_state"));
    }
    bool Valid() const { return Reset && Add && Unplug && Feed && TakeWritten && State; }
    QByteArray Written(int device)
    {
        char buffer[4096];
        const int n = TakeWritten(device, buffer, sizeof buffer);
        return QByteArray(buffer, n);
    }
};

// Moves bytes between a stand-in FTDI device and a simulated gauge, as the
// chip and the cable would, until stopped.
class TFtdiPump
{
public:
    TFtdiPump(TFakeFtdi &ftdi, int device, TSimPacketGauge &gauge) : FFtdi(ftdi), FDevice(device), FGauge(gauge)
    {
        // Set before the thread starts, so the gauge's first reply already has somewhere to go.
        gauge.Output = [this](QByteArrayView bytes, int baud) {
            // With the device at 19200, bytes sent at 9600 arrive garbled.
            const QByteArray out = baud == FFtdi.State(FDevice, TFakeFtdi::Baud) ? bytes.toByteArray()
                                                                                 : SimGarble(bytes);
            FFtdi.Feed(FDevice, out.constData(), int(out.size()));
        };
        FThread = std::thread([this] {
            while (!FStop) {
                const QByteArray in = FFtdi.Written(FDevice);
                // Sleeps only when nothing was waiting, so a long transfer is moved without
                // pauses.
                if (!in.isEmpty())
                    FGauge.Receive(in, FFtdi.State(FDevice, TFakeFtdi::Baud));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~TFtdiPump()
    {
        FStop = true;
        // The loop uses this object's members, so it must end before they are destroyed.
        FThread.join();
    }

private:
    TFakeFtdi &FFtdi;
    int FDevice;
    TSimPacketGauge &FGauge;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
