#pragma once
// A link whose reader is held up past every deadline, as a thread of a
// loaded machine can be: each wait reports nothing once its time is gone,
// and the gauge's next bytes come while the reader is held up (on a wait)
// or just after it has read.
#include "tests/sim/UnitMemoryLink.h"

#include <QList>
#include <chrono>
#include <thread>

class THeldUpLink : public TMemoryLink
{
public:
    explicit THeldUpLink(QList<QByteArray> chunks, int baud = 19200) : TMemoryLink(baud), FChunks(std::move(chunks)) {}
    bool WaitReadable(int timeoutMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs + 2));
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
    void Next()
    {
        if (!FChunks.isEmpty())
            Deliver(FChunks.takeFirst());
    }
    QList<QByteArray> FChunks;
};
