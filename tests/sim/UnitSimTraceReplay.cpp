/*
 * Turns a saved trace into blocks of host and gauge bytes and plays the gauge's side. Load fills
 * the blocks and rewinds; Start sends the gauge blocks at the front; Receive checks host bytes
 * against the current host block and, once it is full, sends what follows. Receive takes the
 * current block for a host block, so Start must come first.
 */
#include "tests/sim/UnitSimTraceReplay.h"

#include "platform/UnitCodePage.h"

#include <QFile>
#include <QRegularExpression>

bool TSimTraceReplay::ParseBytes(const QString &text, QByteArray &bytes)
{
    const QByteArray raw = ToWin1252(text);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Two hex digits in brackets are one byte: "A[1C]B" gives 41 1C 42. The 3 added below plus
        // the loop's own step skip all four characters.
        if (c == '[' && i + 3 < raw.size() && raw[i + 3] == ']') {
            bool ok = false;
            const int v = raw.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(v));
                i += 3;
                continue;
            }
            if (raw.mid(i, 5) == "[PIN]")
                return false;
        }
        bytes.append(c);
    }
    return true;
}

bool TSimTraceReplay::Load(const QStringList &lines)
{
    FBlocks.clear();
    FBlock = 0;
    FOffset = 0;
    FMismatches = 0;
    static const QRegularExpression Header(QStringLiteral("^\\d+: (Output|Input)$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = Header.match(lines[i]);
        if (!m.hasMatch())
            continue;
        // The header, then the block's text on one line.
        if (i + 1 >= lines.size())
            return false;
        TSimTraceBlock block;
        block.FromHost = m.captured(1) == QLatin1String("Output");
        if (!ParseBytes(lines[i + 1], block.Bytes))
            return false;
        // Neighbouring blocks of one direction are joined, so the gauge answers only after the
        // whole run of host bytes.
        if (!FBlocks.isEmpty() && FBlocks.last().FromHost == block.FromHost)
            FBlocks.last().Bytes.append(block.Bytes);
        else
            FBlocks.append(block);
        i += 1;
    }
    return !FBlocks.isEmpty();
}

bool TSimTraceReplay::LoadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringList lines;
    for (const QByteArray &line : f.readAll().split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        lines.append(FromWin1252(l));
    }
    return Load(lines);
}

void TSimTraceReplay::Start(int hostBaud)
{
    SendGaugeBlocks(hostBaud);
}

void TSimTraceReplay::SendGaugeBlocks(int baud)
{
    while (FBlock < FBlocks.size() && !FBlocks[FBlock].FromHost) {
        const QByteArray bytes = FBlocks[FBlock].Bytes;
        // Moved on before Output runs, so a Receive called from within it finds the next block.
        ++FBlock;
        if (Output)
            Output(bytes, baud);
    }
}

void TSimTraceReplay::Receive(QByteArrayView bytes, int hostBaud)
{
    for (char c : bytes) {
        if (FBlock >= FBlocks.size()) {
            ++FMismatches; // the host says more than the trace did
            continue;
        }
        const QByteArray &expected = FBlocks[FBlock].Bytes;
        // A wrong byte still uses up its place, so one changed byte counts once, while a missing
        // one shifts all that follow.
        if (expected[FOffset] != c)
            ++FMismatches;
        if (++FOffset >= expected.size()) {
            FOffset = 0;
            ++FBlock;
            SendGaugeBlocks(hostBaud);
        }
    }
}
