#pragma once
// The gauge's end of a stream socket pair: the host's end is handed to the
// program's socket layer (a stand-in library), the gauge's end is served
// on a thread of its own, which passes every chunk the host sent to the
// receiver; Send writes the gauge's bytes back.
#include <QByteArrayView>
#include <atomic>
#include <functional>
#include <thread>

class TSimSocketPeer
{
public:
    using TReceiver = std::function<void(QByteArrayView bytes)>;

    explicit TSimSocketPeer(TReceiver receiver);
    ~TSimSocketPeer();
    TSimSocketPeer(const TSimSocketPeer &) = delete;
    TSimSocketPeer &operator=(const TSimSocketPeer &) = delete;

    // The host's end, once (the taker closes it); -1 after.
    int TakeHostEnd();
    void Send(QByteArrayView bytes);
    // The gauge goes away: its end closes.
    void Hangup();

private:
    void Run();

    int FHost = -1;
    int FGauge = -1;
    int FWake[2] = {-1, -1};
    TReceiver FReceiver;
    std::thread FThread;
    std::atomic<bool> FStop{false};
};
