#pragma once
// A link whose reader is held up past every deadline, as a thread of a
// loaded machine can be: each wait reports nothing once its time is gone,
// and the gauge's next bytes come while the reader is held up (on a wait)
// or just after it has read.
//
// The hold-up is told, not slept: while the link lives the program's clock
// is the link's own, standing still except when a wait moves it past its
// time. So the scheduler can add no hold-up of its own, and the reader sees
// exactly the deadlines the test means.
#include "platform/UnitTickCount.h"
#include "tests/sim/UnitMemoryLink.h"

#include <QList>
#include <atomic>

class THeldUpLink : public TMemoryLink
{
public:
    explicit THeldUpLink(QList<QByteArray> chunks, int baud = 19200)
        : TMemoryLink(baud), FChunks(std::move(chunks)), FPrevious(SetTickCountSource(&Now))
    {
    }
    ~THeldUpLink() override { SetTickCountSource(FPrevious); }
    THeldUpLink(const THeldUpLink &) = delete;
    THeldUpLink &operator=(const THeldUpLink &) = delete;

    bool WaitReadable(int timeoutMs) override
    {
        Clock() += std::uint32_t(timeoutMs + 2);
        Next();
        return false;
    }
    int ReadSome(char *buffer, int max) override
    {
        const int n = TMemoryLink::ReadSome(buffer, max);
        Next();
        return n;
    }

private:
    static std::atomic<std::uint32_t> &Clock()
    {
        static std::atomic<std::uint32_t> ticks{0xFFFFFF00u}; // near the wrap, which must not matter
        return ticks;
    }
    static std::uint32_t Now() { return Clock().load(); }
    void Next()
    {
        if (!FChunks.isEmpty())
            Deliver(FChunks.takeFirst());
    }
    QList<QByteArray> FChunks;
    TTickCountSource FPrevious;
};
