#pragma once
// Plays the gauge's side of a saved byte trace: what the trace shows the
// gauge sending is sent again once the host has sent what the trace shows
// it sending before. So a trace a user sends in becomes a regression test:
// the program under test meets the same gauge again.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TSimTraceBlock
{
    bool FromHost = false; // "Output" blocks: the host's bytes
    QByteArray Bytes;
};

class TSimTraceReplay
{
public:
    // Reads a trace (lines of the trace file); false when no block was found
    // or a block's text does not read. "[PIN]" cannot be replayed and makes
    // the trace unreadable.
    bool Load(const QStringList &lines);
    bool LoadFile(const QString &path);
    const QList<TSimTraceBlock> &Blocks() const { return FBlocks; }

    // Bytes the gauge sends (at the host's rate: the trace holds what the
    // host understood).
    std::function<void(QByteArrayView bytes, int baud)> Output;
    // The host's bytes.
    void Receive(QByteArrayView bytes, int hostBaud);
    // Sends the gauge's blocks that stand before the host's first one.
    void Start(int hostBaud);

    // Host bytes that differed from the trace, and whether the trace ran out.
    int Mismatches() const { return FMismatches; }
    bool Finished() const { return FBlock >= FBlocks.size(); }

    // Text of a trace line back to bytes ("[1C]" is one byte).
    static bool ParseBytes(const QString &text, QByteArray &bytes);

private:
    void SendGaugeBlocks(int baud);

    QList<TSimTraceBlock> FBlocks;
    qsizetype FBlock = 0;
    qsizetype FOffset = 0; // within a host block
    int FMismatches = 0;
};
