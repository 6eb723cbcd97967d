/*
 * Splits the host's byte stream into CR-terminated commands, records them and answers through
 * Output, from Script first and otherwise from the gauge's settings and batches. Receive does the
 * framing, Answer picks the reply text, and FormA and FormB build texts that fit a batch's
 * DataReply. In endless mode a command starts a thread that keeps sending until StopStream ends
 * it. That thread calls Output, so whatever Output uses must live until the join.
 */
#include "tests/sim/UnitSimRowanMK2.h"

#include <chrono>

namespace SimRowanMK2Impl {

QByteArray Num(double v)
{
    return QByteArray::number(v, 'f', 1);
}

} // namespace SimRowanMK2Impl

TSimRowanMK2::TSimRowanMK2() = default;

TSimRowanMK2::~TSimRowanMK2()
{
    // Destroying a std::thread that is still joinable ends the program, so the stream is joined
    // first.
    StopStream();
}

void TSimRowanMK2::StopStream()
{
    // The flag goes before the join, which would otherwise wait for a loop without end.
    FStreamStop = true;
    if (FStream.joinable())
        FStream.join();
}

void TSimRowanMK2::Receive(QByteArrayView bytes, int baud)
{
    FPending.append(bytes.data(), bytes.size());
    qsizetype cr;
    while ((cr = FPending.indexOf('\r')) >= 0) {
        QByteArray command = FPending.left(cr);
        FPending.remove(0, cr + 1);
        // The last brace counts, so noise or a broken-off command before it is dropped: "ST{STA"
        // gives "STA".
        const qsizetype brace = command.lastIndexOf('{');
        if (brace < 0)
            continue;
        command = command.mid(brace + 1);
        // Recorded before the rate check, so commands sent at a wrong rate show up here too.
        Commands.append(command);
        if (baud != Baud)
            continue; // noise to the gauge
        if (Endless) {
            if (!FStream.joinable()) {
                // Set before the thread starts, so Streaming() is already true when Receive
                // returns.
                FStreaming = true;
                FStream = std::thread([this] {
                    const QByteArray chunk(256, '9');
                    while (!FStreamStop) {
                        Output(chunk, Baud);
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    FStreaming = false;
                });
            }
            continue;
        }
        QByteArray reply;
        if (!Script.isEmpty())
            reply = Script.takeFirst();
        else
            reply = Answer(command);
        if (!reply.isEmpty() && Output)
            Output(reply, Baud);
    }
}

QByteArray TSimRowanMK2::Answer(const QByteArray &command)
{
    if (command == "STA")
        return StatusReply;
    if (command == "BOL")
        return "{BOL;0;0;0;0;0;0;0;0;0;" + QByteArray(Busy ? "1" : "0") + "\r";
    if (command == "BYT")
        return "{BYT;0;0;0;0;" + QByteArray(Fahrenheit ? "1" : "0") + ";0\r";
    // Gives the batch number between prefix and suffix, or -1: "RDL 3;H;" gives 3, "RDL 8;H;" is
    // out of range.
    const auto batch = [&](const char *prefix, const char *suffix) -> int {
        if (!command.startsWith(prefix) || !command.endsWith(suffix))
            return -1;
        bool ok = false;
        const int n = command.mid(qsizetype(qstrlen(prefix)),
                                  command.size() - qsizetype(qstrlen(prefix)) - qsizetype(qstrlen(suffix)))
                          .toInt(&ok);
        return ok && n >= 0 && n < 8 ? n : -1;
    };
    int n;
    if ((n = batch("RDL ", ";?;")) >= 0)
        return "{RDL;" + QByteArray::number(Batches[size_t(n)].Exists ? Batches[size_t(n)].Readings : 0) + "\r";
    if ((n = batch("RDL ", ";H;")) >= 0) {
        const TSimRowanMK2Batch &b = Batches[size_t(n)];
        if (!b.Exists)
            return "{ERR\r";
        return b.SecondHeaderForm ? "{H;1;2;3;4;5;6;7;8;9\r" : "{H;1;2;3\r";
    }
    if ((n = batch("RLB ", ";")) >= 0) {
        const TSimRowanMK2Batch &b = Batches[size_t(n)];
        return b.LimitsReply.isEmpty() ? "{RLB;0;0;0;0;0;0;0;0;0;0;0\r" : b.LimitsReply;
    }
    // "RDL 3;?;" cannot match here, since "3;?" is no number.
    if ((n = batch("RDL ", ";")) >= 0)
        return Batches[size_t(n)].DataReply;
    return "{ERR\r";
}

QByteArray TSimRowanMK2::FormA(const QList<TRowA> &rows)
{
    using SimRowanMK2Impl::Num;
    QByteArray out = "{RDL\r\n";
    for (const TRowA &r : rows)
        out += r.Date + ";0;" + Num(r.Rh) + ";" + Num(r.Ta) + ";" + Num(r.Ts) + ";" + Num(r.Td) + ";" + Num(r.DeltaT) +
               "\r\n";
    return out + "rdl OK\r\n";
}

// Start and interval stand once in the first line; the rows carry no times.
QByteArray TSimRowanMK2::FormB(const QByteArray &start, int intervalCode, const QList<std::array<double, 3>> &rows)
{
    using SimRowanMK2Impl::Num;
    QByteArray out = "{RDL;" + start + ";" + QByteArray::number(intervalCode) + "\r\n";
    for (const auto &r : rows)
        out += Num(r[0]) + ";" + Num(r[1]) + ";" + Num(r[2]) + "\r\n";
    return out + "rdl OK\r\n";
}
