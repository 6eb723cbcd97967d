/*
 * Passes a packet link's reads and writes on to a Bluetooth stack object, which it refers to but
 * does not own, so the stack must outlive the link. Waiting is done by polling for data, and the
 * baud rate is merely remembered. Closing the link leaves the stack's connection open.
 */
#pragma once
// A packet link over a Bluetooth stack object, for driving a simulated
// packet gauge through a stack binding in tests.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "comms/links/UnitPacketLink.h"

#include <QElapsedTimer>
#include <QThread>

class TBlueToothPacketLink : public TPacketLink
{
public:
    explicit TBlueToothPacketLink(TBlueToothBase &bt) : FBt(bt) {}
    bool Connected() override { return FBt.GetConnected(); }
    void Write(QByteArrayView bytes) override { FBt.Write(bytes.data(), static_cast<int>(bytes.size())); }
    // A yes-or-no answer given as 1 or 0, not the number of bytes waiting.
    int Available() override { return FBt.DataAvailable() ? 1 : 0; }
    bool WaitReadable(int timeoutMs) override
    {
        QElapsedTimer t;
        t.start();
        while (!FBt.DataAvailable()) {
            // Data is looked for before the time, so a timeout of 0 still polls once.
            if (t.elapsed() >= timeoutMs)
                return false;
            QThread::msleep(1);
        }
        return true;
    }
    int ReadSome(char *buffer, int max) override
    {
        int n = 0;
        while (n < max && FBt.DataAvailable())
            buffer[n++] = char(FBt.ReadByte(1000));
        return n;
    }
    void Purge() override
    {
        while (FBt.DataAvailable())
            FBt.ReadByte(1000);
    }
    void SetBaud(int baud) override { FBaud = baud; }
    int Baud() override { return FBaud; }
    void Close() override {}

private:
    TBlueToothBase &FBt;
    int FBaud = 19200;
};
