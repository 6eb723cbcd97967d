#pragma once
// A simulated Rowan mk2 climate gauge: answers "{" + command + CR with its
// replies at 57600 baud. Faults: scripted replies (error replies, garbled
// or missing ones), a busy logger, a reply that never ends.
#include <QByteArray>
#include <QList>
#include <array>
#include <atomic>
#include <functional>
#include <thread>

struct TSimRowanMK2Batch
{
    bool Exists = false;
    int Readings = 0;
    bool SecondHeaderForm = false;
    QByteArray LimitsReply; // empty: twelve fields of zeros
    QByteArray DataReply;
};

class TSimRowanMK2
{
public:
    static constexpr int Baud = 57600;

    TSimRowanMK2();
    ~TSimRowanMK2();

    // Where the gauge's bytes go (the pseudo-terminal), with the line rate.
    std::function<void(QByteArrayView bytes, int baud)> Output;

    QByteArray StatusReply = "{STAV1.0B;17;\r";
    bool Busy = false;
    bool Fahrenheit = false;
    std::array<TSimRowanMK2Batch, 8> Batches;
    // Replies given, in order, before the gauge answers itself; an empty
    // entry is no reply at all.
    QList<QByteArray> Script;
    // From the next command on, bytes without end.
    bool Endless = false;
    // Every command received, without "{" and CR.
    QList<QByteArray> Commands;

    void Receive(QByteArrayView bytes, int baud);
    void StopStream();
    // In the middle of a reply without end (read without the gauge's lock).
    bool Streaming() const { return FStreaming.load(); }

    // Reply texts of the logged-batch command.
    struct TRowA
    {
        QByteArray Date; // "dd/mm/yy hh:nn:ss"
        double Rh, Ta, Ts, Td, DeltaT;
    };
    static QByteArray FormA(const QList<TRowA> &rows);
    static QByteArray FormB(const QByteArray &start, int intervalCode, const QList<std::array<double, 3>> &rows);

private:
    QByteArray Answer(const QByteArray &command);

    QByteArray FPending;
    std::thread FStream;
    std::atomic<bool> FStreamStop{false};
    std::atomic<bool> FStreaming{false};
};
