/*
 * Sends the gauge text commands over a serial port and turns its replies into readings. A command
 * goes through Query, which picks a repeat strategy by Firmware; both strategies purge the port,
 * send, and let ReadReply collect bytes until the line is silent. SplitReply then cuts the reply
 * into fields for the status, limit and batch methods. Open must come before a query, and the
 * caller sets Firmware, since ReadStatus only hands its text back. With Trace on, the bytes read
 * collect in TraceLines until SaveTrace writes them out.
 */
#include "comms/printstream/UnitVostrelRowanMK2Interface.h"
#include "comms/UnitLogComms.h"

#include "comms/links/UnitCommsErrors.h"
#include "comms/links/UnitTraceFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsText.h"
#include "core/mobile/UnitMobileFile.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitFormat.h"
#include "platform/UnitTickCount.h"

#include <QThread>
#include <algorithm>
#include <cmath>

namespace RowanMK2Impl {

// A clock passed in the timings replaces the system tick count, so the silence test in ReadReply
// can run on a time source of the caller's choice.
std::uint32_t SilenceTicks(std::uint32_t (*clock)())
{
    return clock ? clock() : GetTickCount32();
}

// Zero or less means no pause; without the test a negative value would become a huge unsigned
// sleep.
void Sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

// Seconds of the interval codes 0..5.
constexpr int IntervalSeconds[] = {10, 60, 120, 300, 600, 1800};

// Parses one piece of a text but names the whole text in the error, so a bad month shows the
// complete date and not just two characters.
int Number(const QString &text, const TResStringRec &error, const QString &whole)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(FormatText(LoadResStringCached(error), {whole}));
    return v;
}

// "dd/mm/yy hh:nn:ss" by column; years 00-49 are 2000-2049.
TDateTime ParseDate(const QString &text)
{
    // Columns count from 1 and each part is two characters wide: in "05/03/24 14:30:15", at(4)
    // gives 3 and at(10) gives 14. The size test below must pass before the first call, as the
    // last part ends at column 17.
    const auto at = [&](int column) { return Number(text.mid(column - 1, 2), SRowanBadDate, text); };
    if (text.size() < 17)
        throw EConvertError(FormatText(LoadResStringCached(SRowanBadDate), {text}));
    const int yy = at(7);
    TDateTime result = 0;
    // A part such as "-5" parses as a number, hence the test for a negative year. Year 24 becomes
    // 2024 and 75 becomes 1975; a date that cannot exist ends in the same error as an unreadable
    // one.
    if (yy < 0 || !TryEncodeDateTime(yy < 50 ? 2000 + yy : 1900 + yy, at(4), at(1), at(10), at(13), at(16), 0, result))
        throw EConvertError(FormatText(LoadResStringCached(SRowanBadDate), {text}));
    return result;
}

// Lines of a reply: CR LF, CR or LF end a line; empty lines carry nothing.
QStringList ReplyLines(const QString &reply)
{
    QString text = reply;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace RowanMK2Impl

TVostrelRowanMK2Interface::TVostrelRowanMK2Interface(const TCommsTimings &timings)
    : FTimings(timings.RowanMK2), FPort(timings.ComPort)
{
}

TVostrelRowanMK2Interface::~TVostrelRowanMK2Interface()
{
    SaveTrace();
}

void TVostrelRowanMK2Interface::Raise(const TResStringRec &text)
{
    throw VostGaugeRowanException(LoadResStringCached(text));
}

void TVostrelRowanMK2Interface::Open(bool ATrace, std::int64_t portNumber)
{
    // Trace times count from here, in milliseconds since the port was opened.
    TraceStart = GetTickCount32();
    Trace = ATrace;
    FPort.PortName = QStringLiteral("COM%1").arg(std::int32_t(portNumber & 0xFFFFFFFF));
    FPort.SetBaud(57600);
    FPort.DataBits = 3;
    FPort.StopBits = 0;
    FPort.Parity->Kind = 0;
    FPort.FlowControl->Kind = 2;
    FPort.Open();
}

void TVostrelRowanMK2Interface::Close()
{
    FPort.Close();
}

bool TVostrelRowanMK2Interface::Connected() const
{
    return FPort.Connected();
}

// The lines are cleared once written, so the destructor's call does not write them a second time
// after an explicit save.
void TVostrelRowanMK2Interface::SaveTrace()
{
    if (!Trace || TraceLines.isEmpty())
        return;
    WriteTraceFile(QStringLiteral("RS232Trace_%1.TXT").arg(TraceTimeStamp()), TraceLines);
    TraceLines.clear();
}

void TVostrelRowanMK2Interface::AddTrace(bool newBlock, const QString &text)
{
    if (!Trace)
        return;
    if (newBlock) {
        // Unsigned subtraction keeps the elapsed time right when the 32-bit tick count wraps to
        // zero.
        const std::uint32_t ms = GetTickCount32() - TraceStart;
        TraceLines.append(QString());
        // The time is padded to seven digits: 1234 ms gives "0001234: Input". The empty line added
        // after it is the one that later bytes are appended to.
        TraceLines.append(QStringLiteral("%1: %2").arg(ms, 7, 10, QLatin1Char('0')).arg(text));
        TraceLines.append(QString());
        return;
    }
    if (TraceLines.isEmpty())
        TraceLines.append(QString());
    TraceLines.last().append(text);
}

QString TVostrelRowanMK2Interface::ByteText(QByteArrayView bytes)
{
    QString text;
    for (char byte : bytes)
        text.append(TVostrelPrintInterface::ByteText(byte));
    return text;
}

void TVostrelRowanMK2Interface::TraceBytes(std::uint8_t direction, QByteArrayView bytes)
{
    if (!Trace || bytes.isEmpty())
        return;
    // A heading is written only when the direction changes, so successive reads run on in one
    // line. The empty test matters for the first bytes, because LastDirection already starts as
    // input.
    if (LastDirection != direction || TraceLines.isEmpty()) {
        AddTrace(true, direction == 1 ? QStringLiteral("Output") : QStringLiteral("Input"));
        LastDirection = direction;
    }
    AddTrace(false, ByteText(bytes));
}

// The handler may clear the flag to abandon a wait; with no handler the wait goes on to its own
// limit.
bool TVostrelRowanMK2Interface::ContinueWaiting()
{
    bool go = true;
    if (OnTimeoutContinue)
        OnTimeoutContinue(this, go);
    return go;
}

void TVostrelRowanMK2Interface::Purge()
{
    FPort.Purge(true, false);
}

// Returns once count bytes are waiting, without taking them. A handler that stops the wait skips
// the last look and gets the same time-out error as a deadline that passed.
void TVostrelRowanMK2Interface::WaitForBytes(int count, int timeoutMs)
{
    const std::uint32_t start = GetTickCount32();
    bool go = true;
    while (go && std::int64_t(GetTickCount32() - start) < timeoutMs) {
        const std::uint32_t waiting = FPort.InBufCount();
        // A negative count is raised to 0, since as an unsigned number it would be a total that is
        // never reached.
        if (FPort.Connected() && waiting >= std::uint32_t(std::max(count, 0)))
            return;
        Idle(5);
        go = ContinueWaiting();
    }
    // One last look: the deadline may have passed while this thread was held
    // up with the bytes already waiting.
    if (go && FPort.Connected() && FPort.InBufCount() >= std::uint32_t(std::max(count, 0)))
        return;
    Raise(SCommsReadDataTimeout);
}

void TVostrelRowanMK2Interface::Read(void *buffer, int count, int timeoutMs)
{
    WaitForBytes(count, timeoutMs);
    const std::uint32_t n = FPort.Read(buffer, std::uint32_t(count));
    // The port can still hand over fewer bytes than were counted; a partly filled buffer is
    // reported as a time-out and never returned as good data.
    if (n != std::uint32_t(count))
        Raise(SCommsReadDataTimeout);
    TraceBytes(0, QByteArrayView(static_cast<const char *>(buffer), count));
}

void TVostrelRowanMK2Interface::Write(const void *buffer, int count)
{
    const QByteArray bytes(static_cast<const char *>(buffer), count);
    FPort.WriteString(bytes);
    TraceBytes(1, bytes);
}

void TVostrelRowanMK2Interface::SendText(const QByteArray &text)
{
    FPort.WriteString(text);
}

// The reply ends after a silence. A silence is only taken as the end once
// one more read finds nothing: a thread held up past the silence (a busy
// machine) finds the bytes that came meanwhile, not an end.
QByteArray TVostrelRowanMK2Interface::ReadReply()
{
    RowanMK2Impl::Sleep(FTimings.ReplyPauseMs);
    QByteArray result;
    char buffer[4096];
    // The silence is measured from here until the first byte comes, so a gauge that does not
    // answer also ends the loop, with an empty result.
    std::uint32_t last = RowanMK2Impl::SilenceTicks(FTimings.SilenceClock);
    bool silent = false;
    while (ContinueWaiting()) {
        const std::uint32_t n = FPort.Read(buffer, sizeof buffer);
        if (n > 0) {
            result.append(buffer, qsizetype(n));
            TraceBytes(0, QByteArrayView(buffer, qsizetype(n)));
            last = RowanMK2Impl::SilenceTicks(FTimings.SilenceClock);
            silent = false;
            // A line that keeps sending never falls silent, so the size limit is what ends this
            // loop. QueryMajority catches the error and counts it as a failed try.
            if (result.size() > FTimings.MaxReplyBytes) {
                qCWarning(lcComms) << "Rowan mk2 reply never ended; dropped after" << result.size() << "bytes";
                Raise(SRowanInvalidResponse);
            }
            continue;
        }
        if (silent)
            break;
        // The first long silence only sets the flag and goes straight back to the read. If that
        // read finds bytes, the flag is cleared and the silence starts again; if not, the reply is
        // complete.
        if (std::int64_t(RowanMK2Impl::SilenceTicks(FTimings.SilenceClock) - last) > FTimings.SilenceMs) {
            silent = true;
            continue;
        }
        Idle(FTimings.PollMs);
    }
    // A handler that stops the wait also leads here: bytes already collected are returned as the
    // reply, and only an empty result raises.
    if (result.isEmpty())
        Raise(SCommsReadDataTimeout);
    return result;
}

// Waits on the device for the next byte, at most ms: no polling.
void TVostrelRowanMK2Interface::Idle(int ms)
{
    FPort.WaitForInput(ms);
}

// "{12;;7" and a CR give the three fields "12", "" and "7". The empty field is kept because
// callers pick fields by position.
QStringList TVostrelRowanMK2Interface::SplitReply(const QString &reply)
{
    QStringList fields;
    QString current;
    for (QChar c : reply) {
        if (c == u'{')
            continue;
        if (c == u';' || c == u'\r') {
            fields.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        fields.append(current);
    return fields;
}

QString TVostrelRowanMK2Interface::Query(const QString &command)
{
    return Firmware == TFirmware::fw10A ? QueryMajority(command) : QueryRetry(command);
}

// Sends at most four times, and again only after an error reply. If the fourth is an error too, it
// is returned and the caller must recognise it; a time-out is not retried but passes straight up.
QString TVostrelRowanMK2Interface::QueryRetry(const QString &command)
{
    const QByteArray text = "{" + command.toLatin1() + "\r";
    QString reply;
    for (int i = 0; i < 4; ++i) {
        // The purge comes before the send; afterwards it could discard the start of the new reply.
        Purge();
        SendText(text);
        reply = QString::fromLatin1(ReadReply());
        if (!reply.startsWith(QLatin1String("{ERR\r")))
            break;
    }
    return reply;
}

// All four tries are made even when the first ones agree. If none brings a reply the result is an
// empty string and not an exception, so callers have to check the number of fields.
QString TVostrelRowanMK2Interface::QueryMajority(const QString &command)
{
    const QByteArray text = "{" + command.toLatin1() + "\r";
    QString replies[4];
    for (QString &reply : replies) {
        Purge();
        SendText(text);
        try {
            reply = QString::fromLatin1(ReadReply());
        } catch (const VostGaugeRowanException &e) {
            qCInfo(lcComms) << "Rowan mk2 try without a reply:" << e.what();
            reply.clear();
        }
    }
    QString best;
    int bestCount = 0;
    for (const QString &reply : replies) {
        if (reply.isEmpty())
            continue;
        const int count = int(std::count(std::begin(replies), std::end(replies), reply));
        // Only a larger count replaces the best, so a tie goes to the reply received first: A, B,
        // B, A gives A. Four different replies give the first.
        if (count > bestCount) {
            best = reply;
            bestCount = count;
        }
    }
    return best;
}

void TVostrelRowanMK2Interface::ReadStatus(QString &firmware, QString &second)
{
    const QStringList f = SplitReply(Query(QStringLiteral("STA")));
    if (f.size() < 2)
        Raise(SRowanInvalidResponse);
    firmware = f[0].mid(3);
    second = f[1];
}

bool TVostrelRowanMK2Interface::LoggerBusy()
{
    const QStringList f = SplitReply(Query(QStringLiteral("BOL")));
    // The flag is the eleventh field; a shorter reply counts as not busy.
    return f.size() > 10 && f[10].trimmed() == u"1";
}

std::uint8_t TVostrelRowanMK2Interface::ReadTemperatureUnit()
{
    const QStringList f = SplitReply(Query(QStringLiteral("BYT")));
    // A missing or unreadable sixth field gives 0, and so Celsius.
    const int code = f.size() > 5 ? f[5].trimmed().toInt() : 0;
    return code != 0 ? buFahrenheit : buCelsius;
}

bool TVostrelRowanMK2Interface::ProbeLoggerBatch(int n, int &readings, bool &secondForm)
{
    const QStringList size = SplitReply(Query(QStringLiteral("RDL %1;?;").arg(n)));
    if (size.size() < 2)
        Raise(SRowanInvalidResponse);
    readings = RowanMK2Impl::Number(size[1], SInvalidInteger, size[1]);
    const QStringList header = SplitReply(Query(QStringLiteral("RDL %1;H;").arg(n)));
    secondForm = header.size() == 10;
    // An error reply splits into the single field "ERR", which means there is no such batch. The
    // number of readings has been set by then, even when the result is False.
    return !header.isEmpty() && header.last() != u"ERR";
}

void TVostrelRowanMK2Interface::ReadLoggerLimits(int n, double limits[10], bool flags[10])
{
    // Cleared first, so a reply with too few fields leaves ten zero limits and no flags set.
    std::fill(limits, limits + 10, 0.0);
    std::fill(flags, flags + 10, false);
    const QStringList f = SplitReply(Query(QStringLiteral("RLB %1;").arg(n)));
    if (f.size() < 12)
        return;
    bool ok = false;
    int bits = f[11].trimmed().toInt(&ok);
    if (!ok)
        bits = 0;
    for (int i = 0; i < 10; ++i) {
        limits[i] = StrToFloatDefDot(f[i + 1].trimmed(), 0);
        // Bit i belongs to limit i: a value of 5 sets flags 0 and 2. The limits themselves start
        // at the second field.
        flags[i] = (bits >> i) & 1;
    }
}

// The list must already hold the five batches, in the order RH, Ta, Ts, Td, Delta T. Their rows
// are overwritten from row 0. An empty reply leaves all five with no rows.
void TVostrelRowanMK2Interface::ReadLoggedBatch(int n, TBatchList &batches, std::uint8_t)
{
    using namespace RowanMK2Impl;
    const QStringList lines = ReplyLines(Query(QStringLiteral("RDL %1;").arg(n)));
    TBatchItem *b[5];
    for (int i = 0; i < 5; ++i)
        b[i] = batches.GetItem(i);
    int row = 0;
    TDateTime current = Now();
    double interval = 0;
    bool formB = false;
    for (int l = 0; l < lines.size(); ++l) {
        const QStringList f = SplitReply(lines[l]);
        if (l == 0) {
            // The first line decides the form. With several fields it gives a start time and an
            // interval code, and the rows carry three values without a time; otherwise each row
            // has its own date.
            formB = f.size() > 1;
            if (formB) {
                if (f.size() < 3)
                    throw EConvertError(FormatText(LoadResStringCached(SRowanBadDataLine), {lines[l]}));
                current = ParseDate(f[1]);
                const int code = Number(f[2], SRowanBadInterval, f[2]);
                if (code < 0 || code >= int(std::size(IntervalSeconds)))
                    throw EConvertError(FormatText(LoadResStringCached(SRowanBadInterval), {f[2]}));
                // Times count in days, so code 3, which is 300 seconds, becomes 300 / 86400, about
                // 0.00347.
                interval = IntervalSeconds[code] / 86400.0;
            }
            continue;
        }
        if (f.size() == 1 && f[0] == u"rdl OK")
            break;
        if (f.size() < (formB ? 3 : 7))
            throw EConvertError(FormatText(LoadResStringCached(SRowanBadDataLine), {lines[l]}));
        for (TBatchItem *batch : b)
            if (row >= batch->Rows)
                batch->SetRowCount(std::max(row + 1, batch->Rows * 2));
        const auto put = [&](int i, double stored, TDateTime time) {
            b[i]->SetReading(row, stored);
            b[i]->SetTimeStamp(row, time);
            b[i]->SetReadingType(row, TReadingTypeSet{rtReading});
        };
        TDateTime time;
        if (!formB) {
            time = ParseDate(f[0]);
            for (int i = 0; i < 5; ++i)
                put(i, b[i]->FromDisplayUnits(StrToFloatDot(f[i + 2].trimmed())), time);
        } else {
            time = current;
            for (int i = 0; i < 3; ++i)
                put(i, b[i]->FromDisplayUnits(StrToFloatDot(f[i].trimmed())), time);
            // Works on the readings just stored and not on the printed fields, because the formula
            // needs Celsius whatever unit the batches display. The loop above must therefore run
            // first.
            const double td = DewPoint(b[0]->GetReading(row), b[1]->GetReading(row));
            put(3, td, time);
            put(4, TemperatureDifference(b[2]->GetReading(row), td), time);
            // Added after the row is stored, so the first row has the start time itself.
            current += interval;
        }
        if (row == 0)
            for (TBatchItem *batch : b) {
                batch->CreationDate = time;
                batch->UpdateDate = time;
            }
        ++row;
    }
    for (TBatchItem *batch : b) {
        // The cut to the real number of rows comes before the count, so spare rows from the
        // doubling cannot take part in it.
        batch->SetRowCount(row);
        batch->Readings = batch->CountedReadings();
        batch->TimeStampedReadings = true;
    }
}

// Magnus formula: 50 % at 20 ºC gives a of about 0.647 and a dew point of about 9.25 ºC; at 100 %
// the result equals t. Zero humidity is handled apart because its logarithm has no finite value.
double TVostrelRowanMK2Interface::DewPoint(double rh, double t)
{
    if (rh == 0)
        return 0;
    const double a = std::log(rh / 100.0) + 17.27 * t / (237.7 + t);
    return 237.7 * a / (17.27 - a);
}
