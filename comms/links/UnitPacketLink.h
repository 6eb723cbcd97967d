#pragma once
// The byte link under a packet gauge interface: a serial port, a Bluetooth
// channel, an FTDI device, or an in-memory pipe in tests. Reads never block
// except in WaitReadable, so the interface keeps control of its time-outs
// and can ask OnTimeoutContinue between waits.
#include <QByteArrayView>
#include <QString>

class TPacketLink
{
public:
    virtual ~TPacketLink() = default;

    virtual bool Connected() = 0;
    // Sends every byte or raises an exception derived from Exception.
    virtual void Write(QByteArrayView bytes) = 0;
    // Bytes that can be taken now without waiting.
    virtual int Available() = 0;
    // Waits at most timeoutMs for a byte; True as soon as one can be taken.
    virtual bool WaitReadable(int timeoutMs) = 0;
    // Takes up to max bytes that are already there; returns how many.
    virtual int ReadSome(char *buffer, int max) = 0;
    // Drops the bytes received so far.
    virtual void Purge() = 0;
    // Host side line rate; links without a rate keep it only as a number.
    virtual void SetBaud(int baud) = 0;
    virtual int Baud() = 0;
    virtual void Close() = 0;
    // True when StopWaits ends a wait under way: a reader may then wait for
    // its whole time-out in one call instead of in short slices.
    virtual bool CanStopWaits() const { return false; }
    // From any thread: the wait under way and every later one end at once
    // (the reader is stopping).
    virtual void StopWaits() {}
};
