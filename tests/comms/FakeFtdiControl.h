#pragma once
// Test control of the stand-in libftdi, shared by the comms tests.
#include <QByteArray>
#include <dlfcn.h>

// The control calls of the stand-in libftdi (the same loaded copy the layer uses).
struct TFakeFtdi
{
    void (*Reset)() = nullptr;
    int (*Add)(const char *, const char *) = nullptr;
    void (*Unplug)(int) = nullptr;
    void (*Feed)(int, const void *, int) = nullptr;
    int (*TakeWritten)(int, void *, int) = nullptr;
    int (*State)(int, int) = nullptr;
    enum { Baud, Bits, Stop, Parity, Flow, Dtr, Rts, RxFlushes, Opens };

    TFakeFtdi()
    {
        void *h = ::dlopen(TESSALY_STUB_FAKE_FTDI, RTLD_NOW | RTLD_LOCAL);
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
