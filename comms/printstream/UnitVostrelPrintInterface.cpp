/*
 * Reads and writes a serial link byte by byte with time limits, and keeps a text trace of both
 * directions. ReadLine, ReadBlock and ReadByte come down to Read, which waits in WaitForData
 * before it takes each byte. Reads, writes, waits, purges and rate changes go through OnLink, so a
 * lost device is told apart from a silent gauge. A link has to be installed by SetLink or OpenLink
 * before bytes can move.
 */
#include "comms/printstream/UnitVostrelPrintInterface.h"

#include "comms/links/UnitCommsErrors.h"
#include "comms/links/UnitTraceFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitTickCount.h"

#include <QThread>
#include <algorithm>

TVostrelPrintInterface::TVostrelPrintInterface(const TFamily &family, const TCommsTimings &timings)
    : FFamily(family), FTimings(timings.PrintStream), FLinkTimings(timings.ComPortLink), FPortTimings(timings.ComPort)
{
}

// An exception leaving a destructor ends the program, so both steps swallow theirs; each has its
// own try so that a failed trace still lets the link close.
TVostrelPrintInterface::~TVostrelPrintInterface()
{
    try {
        SaveTrace();
    } catch (...) {
        // A trace that cannot be written is not worth a failure at the end.
    }
    try {
        if (FLink)
            FLink->Close();
    } catch (...) {
    }
}

void TVostrelPrintInterface::OpenLink(bool ATrace, std::unique_ptr<TPacketLink> link)
{
    TraceStart = GetTickCount32();
    Trace = ATrace;
    SetLink(std::move(link));
}

void TVostrelPrintInterface::SetLink(std::unique_ptr<TPacketLink> link)
{
    FLink.Install(std::move(link));
    FLinkLost = false;
}

void TVostrelPrintInterface::StopWaits()
{
    FLink.StopWaits();
}

// An exception from the call marks the link as lost and goes on to the caller. This class raises
// its timeouts outside the wrapper, so they leave the flag alone; only SetLink clears it.
template <class F>
auto TVostrelPrintInterface::OnLink(F call) -> decltype(call())
{
    try {
        return call();
    } catch (...) {
        FLinkLost = true;
        throw;
    }
}

void TVostrelPrintInterface::Close()
{
    if (FLink)
        FLink->Close();
}

bool TVostrelPrintInterface::Connected()
{
    return FLink && !FLinkLost && FLink->Connected();
}

int TVostrelPrintInterface::Baud()
{
    return FLink ? FLink->Baud() : 0;
}

void TVostrelPrintInterface::SetBaud(int rate)
{
    if (!FLink || FLink->Baud() == rate)
        return;
    OnLink([&] { FLink->SetBaud(rate); });
    if (FFamily.SlowBaudChange) {
        // Two pauses make the wait twice SlowBaudStepMs. The clamp matters because a negative
        // value turned unsigned would become a huge sleep.
        QThread::msleep(static_cast<unsigned long>(std::max(0, FTimings.SlowBaudStepMs)));
        QThread::msleep(static_cast<unsigned long>(std::max(0, FTimings.SlowBaudStepMs)));
    }
}

int TVostrelPrintInterface::InBufCount()
{
    return FLink ? OnLink([&] { return FLink->Available(); }) : 0;
}

void TVostrelPrintInterface::Purge()
{
    if (FLink)
        OnLink([&] { FLink->Purge(); });
}

// A link that can be stopped is waited on for the whole time: no wake-ups
// while the gauge is quiet. Others are looked at once a poll interval, so a
// stop asked through OnTimeoutContinue is seen within it.
void TVostrelPrintInterface::WaitForData(int timeoutMs)
{
    const std::uint32_t start = GetTickCount32();
    bool goOn = true;
    // A stop set beforehand skips the loop and raises even when a byte waits. Otherwise waiting
    // data is looked at before the clock, so a limit of 0 still succeeds if a byte is there.
    while (goOn && !FLink.Stopped()) {
        if (InBufCount() > 0)
            return;
        const int passed = int(TicksSince(start));
        if (passed >= timeoutMs)
            break;
        const int left = timeoutMs - passed;
        // At least 1 ms, so a poll interval of 0 does not make a busy loop. With 50 ms allowed, 30
        // passed and a poll of 100, the wait is the 20 left.
        const int poll = std::max(1, FTimings.PollMs);
        if (FLink)
            OnLink([&] { return FLink->WaitReadable(FLink->CanStopWaits() ? left : std::min(poll, left)); });
        else
            QThread::msleep(static_cast<unsigned long>(std::min(poll, left)));
        if (InBufCount() > 0)
            return;
        if (OnTimeoutContinue)
            OnTimeoutContinue(this, goOn);
    }
    Raise(SCommsReadDataTimeout);
}

void TVostrelPrintInterface::Read(char *buffer, int count, int timeoutMs)
{
    const std::uint32_t start = GetTickCount32();
    QString text;
    for (int i = 0; i < count; ++i) {
        // One limit covers the whole block, not each byte: of 100 ms, a second byte asked for
        // after 70 gets 30.
        const int remaining = timeoutMs - int(TicksSince(start));
        // A thread held up past its deadline still takes a byte that came
        // meanwhile.
        if (remaining < 0 && InBufCount() == 0)
            Raise(SCommsReadDataTimeout);
        WaitForData(remaining);
        if (OnLink([&] { return FLink->ReadSome(buffer + i, 1); }) != 1)
            Raise(SCommsReadDataTimeout);
        ++FBytesRead;
        if (Trace)
            text.append(ByteText(buffer[i]));
    }
    TraceIn(text);
}

void TVostrelPrintInterface::TraceIn(const QString &text)
{
    if (!Trace || text.isEmpty())
        return;
    if (LastDirection == 1 || TraceLines.isEmpty()) {
        LastDirection = 0;
        AddTrace(true, QStringLiteral("Input"));
    }
    AddTrace(false, text);
}

void TVostrelPrintInterface::Write(const char *buffer, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(ByteText(buffer[i]));
    for (int i = 0; i < count; ++i)
        OnLink([&] { FLink->Write(QByteArrayView(buffer + i, 1)); });
    if (!Trace || count <= 0)
        return;
    if (LastDirection == 0 || TraceLines.isEmpty()) {
        LastDirection = 1;
        AddTrace(true, QStringLiteral("Output"));
    }
    AddTrace(false, text);
}

void TVostrelPrintInterface::ReadBlock(char *buffer, int count)
{
    Read(buffer, count, FTimings.ByteMs);
}

char TVostrelPrintInterface::ReadByte()
{
    char c = 0;
    ReadBlock(&c, 1);
    return c;
}

int TVostrelPrintInterface::LineLimitMs() const
{
    return FFamily.LongLines ? FTimings.LongLineMs : FTimings.LineMs;
}

// Two limits apply: LineLimitMs for the line, tested before each byte, and ByteMs inside ReadByte
// for each gap, which raises the read timeout instead. Either way the part already read is lost.
QByteArray TVostrelPrintInterface::ReadLine()
{
    const std::uint32_t start = GetTickCount32();
    const int limit = LineLimitMs();
    QByteArray line;
    while (int(TicksSince(start)) < limit) {
        const char c = ReadByte();
        if (c == FFamily.LineEnd)
            return line;
        if (c == '\r' && FFamily.LineEnd == '\n')
            continue;
        line.append(c);
    }
    Raise(SCommsCommunicationLost);
}

// Silence gives False, but a failure in ReadByte reaches the caller. The byte looked at is
// consumed even when it is not "(".
bool TVostrelPrintInterface::DataStarted()
{
    try {
        WaitForData(FTimings.FirstByteMs);
    } catch (const VostGaugeCommsException &) {
        return false;
    }
    return ReadByte() == '(';
}

void TVostrelPrintInterface::SaveTrace()
{
    if (!Trace || TraceLines.isEmpty())
        return;
    WriteTraceFile(QStringLiteral("RS232Trace_%1.TXT").arg(TraceTimeStamp()), TraceLines);
    // Cleared only after the file is written, so a write that throws keeps the lines, and the
    // destructor does not save them twice.
    TraceLines.clear();
}

QString TVostrelPrintInterface::ByteText(char byte)
{
    // Made unsigned first, since a plain char may be negative above 127: byte 13 shows as [0D],
    // 233 as [E9].
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 32 && b <= 126)
        return QString(QLatin1Char(char(b)));
    return QStringLiteral("[%1]").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

void TVostrelPrintInterface::AddTrace(bool newBlock, const QString &text)
{
    if (!Trace)
        return;
    if (newBlock) {
        TraceLines.append(QString());
        TraceLines.append(QStringLiteral("%1: %2").arg(TicksSince(TraceStart), 7, 10, QLatin1Char('0')).arg(text));
        // This empty line takes the bytes that follow: after 1234 ms the heading above it reads
        // "0001234: Input".
        TraceLines.append(QString());
        return;
    }
    if (TraceLines.isEmpty())
        TraceLines.append(QString());
    TraceLines.last().append(text);
}

void TVostrelPrintInterface::Raise(const TResStringRec &message) const
{
    const QString text = LoadResStringCached(message);
    RaiseText(text);
    throw VostGaugeCommsException(text); // a family that does not raise its own
}

void PrintStream::FinishBatch(TBatchList &list, int rows)
{
    if (list.Count() == 0)
        return;
    TBatchItem &batch = *list[list.Count() - 1];
    // Cuts off the unused room before the readings are counted: 12 rows filled of 65535 leave 12.
    // The clamp never lets a batch grow.
    batch.SetRowCount(std::clamp(rows, 0, batch.Rows));
    batch.Readings = batch.CountedReadings();
}

bool PrintStream::HasRow(const TBatchItem &batch, int row)
{
    return row >= 0 && row < batch.Rows;
}

QString PrintStream::LineText(QByteArrayView bytes)
{
    // Latin-1 maps each byte to one character, so column numbers match byte positions.
    return QString::fromLatin1(bytes.data(), bytes.size());
}

QString PrintStream::Columns(const QString &text, int first, int count)
{
    if (first < 1 || first > text.size())
        return QString();
    return text.mid(first - 1, count);
}

int PrintStream::IndexOfName(const QStringList &names, const QString &text)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
