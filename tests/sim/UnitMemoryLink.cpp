/*
 * Passes bytes between a host and a simulated gauge that may run on different threads, with all
 * shared state under one lock. Write records the bytes and hands them to the sink with the current
 * rate; Deliver queues the answer, garbled if the rates differ at that moment, and wakes a waiting
 * reader. WaitReadable and ReadSome then take it from the queue, or from an endless byte once the
 * queue is empty.
 */
#include "tests/sim/UnitMemoryLink.h"

#include <chrono>
#include <cstring>

QByteArray SimGarble(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    // 'A' (65) gives 65 * 37 + 11 = 2416, whose low seven bits are 0x70, so it arrives as 0xF0.
    // Bytes that differ only in the top bit come out alike.
    for (char c : bytes)
        out.append(char(0x80 | ((std::uint8_t(c) * 37 + 11) & 0x7F)));
    return out;
}

void TMemoryLink::SetSink(TSink sink)
{
    std::lock_guard g(FLock);
    FSink = std::move(sink);
}

void TMemoryLink::Deliver(QByteArrayView bytes, int baud)
{
    {
        std::lock_guard g(FLock);
        FIn.append(baud == FBaud ? bytes.toByteArray() : SimGarble(bytes));
    }
    FArrived.notify_all();
}

void TMemoryLink::SetEndless(bool on, char byte)
{
    {
        std::lock_guard g(FLock);
        FEndless = on;
        FEndlessByte = byte;
    }
    FArrived.notify_all();
}

void TMemoryLink::SetConnected(bool on)
{
    std::lock_guard g(FLock);
    FConnected = on;
}

QByteArray TMemoryLink::Written() const
{
    std::lock_guard g(FLock);
    return FWritten;
}

void TMemoryLink::ClearWritten()
{
    std::lock_guard g(FLock);
    FWritten.clear();
}

int TMemoryLink::SetBaudCalls() const
{
    std::lock_guard g(FLock);
    return FSetBaudCalls;
}

bool TMemoryLink::Connected()
{
    std::lock_guard g(FLock);
    return FConnected;
}

void TMemoryLink::Write(QByteArrayView bytes)
{
    TSink sink;
    int baud;
    {
        std::lock_guard g(FLock);
        FWritten.append(bytes.toByteArray());
        sink = FSink;
        baud = FBaud;
    }
    // The sink may answer at once through Deliver: call it unlocked.
    if (sink)
        sink(bytes, baud);
}

int TMemoryLink::Available()
{
    std::lock_guard g(FLock);
    return FEndless ? 1 : int(FIn.size());
}

bool TMemoryLink::WaitReadable(int timeoutMs)
{
    std::unique_lock g(FLock);
    FLastWaitMs = timeoutMs;
    // A negative time counts as 0, and bytes already queued end the wait at once. Nothing resets
    // FStopped, so after StopWaits later waits return at once too, with false if there is nothing
    // to read.
    FArrived.wait_for(g, std::chrono::milliseconds(std::max(0, timeoutMs)),
                      [this] { return FEndless || !FIn.isEmpty() || FStopped; });
    return FEndless || !FIn.isEmpty();
}

void TMemoryLink::StopWaits()
{
    {
        std::lock_guard g(FLock);
        FStopped = true;
    }
    FArrived.notify_all();
}

int TMemoryLink::LastWaitMs() const
{
    std::lock_guard g(FLock);
    return FLastWaitMs;
}

int TMemoryLink::ReadSome(char *buffer, int max)
{
    std::lock_guard g(FLock);
    if (max <= 0)
        return 0;
    // Queued bytes go out before the endless one, a single byte per call.
    if (FIn.isEmpty() && FEndless) {
        buffer[0] = FEndlessByte;
        return 1;
    }
    const int n = std::min<int>(max, int(FIn.size()));
    std::memcpy(buffer, FIn.constData(), std::size_t(n));
    FIn.remove(0, n);
    return n;
}

void TMemoryLink::Purge()
{
    std::lock_guard g(FLock);
    FIn.clear();
}

void TMemoryLink::SetBaud(int baud)
{
    std::lock_guard g(FLock);
    FBaud = baud;
    ++FSetBaudCalls;
}

int TMemoryLink::Baud()
{
    std::lock_guard g(FLock);
    return FBaud;
}

void TMemoryLink::Close()
{
    std::lock_guard g(FLock);
    FConnected = false;
}
