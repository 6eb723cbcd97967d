// tessaly-sim-gauge: a simulated Aspen mk4 on a pseudo-terminal, for trying
// the program without a gauge and for the tests that drive the real program.
//
//   tessaly-sim-gauge [--batch NAME=COUNT]... [--slow MS]
//
// The first line on standard output is the terminal's path (map it to a COM
// number in ~/.config/Tessaly/comports.txt). The n-th batch given holds
// COUNT counted readings of n*100, n*100+1, ... µm. Each line read on
// standard input sends a live reading: a number in µm, or an empty line for
// the next of 150, 151, ... . Lines on standard output tell what happened
// ("ready", "reading acknowledged N", "host left remote"). SIGINT, SIGTERM or
// the end of standard input end the program.
#include "tests/sim/UnitSimPacketGauge.h"
#include "tests/sim/UnitSimPty.h"

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace SimGaugeMain {

volatile std::sig_atomic_t Quit = 0;

void OnSignal(int)
{
    Quit = 1;
}

// A batch item as the gauge sends it: kind 0x40 (a counted reading), then
// the reading in mm as a little-endian single.
QByteArray ReadingItem(float microns)
{
    return TSimPacketGauge::Le32(0x40).left(2) + "00000000" + TSimPacketGauge::LeSingle(microns);
}

TSimBatch MakeBatch(const QString &name, int index, int count)
{
    using Sim = TSimPacketGauge;
    TSimBatch b;
    b.ListName = Sim::HexName(name);
    b.Slot = 0x1C + 4 * index;
    b.Readings = count;
    b.HeaderFields = {Sim::HexName(name),  Sim::Le32(86400),    "PRB1234567", "F-Probe", "Steel", "Alu",
                      "1",                 "5",                 "3",          Sim::LeSingle(250.0f),
                      Sim::LeSingle(75.0f), "1",                 "0",          "XX",
                      QByteArray::number(count, 16).toUpper(), Sim::LeSingle(120.0f)};
    for (int i = 0; i < count; ++i)
        b.Items.append(ReadingItem(float(100 * (index + 1) + i)));
    b.ItemsPerPacket = 8;
    return b;
}

void Say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int Usage(const char *why)
{
    std::fprintf(stderr, "tessaly-sim-gauge: %s\nusage: tessaly-sim-gauge [--batch NAME=COUNT]... [--slow MS]\n",
                 why);
    return 2;
}

} // namespace SimGaugeMain

int main(int argc, char **argv)
{
    using namespace SimGaugeMain;
    QCoreApplication app(argc, argv);
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    const QStringList args = app.arguments().mid(1);
    int slowMs = 0;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--batch") && i + 1 < args.size()) {
            const QString spec = args[++i];
            const int eq = spec.lastIndexOf(u'=');
            bool ok = false;
            const int count = eq > 0 ? spec.mid(eq + 1).toInt(&ok) : 0;
            if (!ok || count < 1 || count > 9999 || eq > 30)
                return Usage("a batch is NAME=COUNT, a name of up to 30 characters and 1 to 9999 readings");
            gauge.Batches.append(MakeBatch(spec.left(eq), int(gauge.Batches.size()), count));
        } else if (args[i] == QLatin1String("--slow") && i + 1 < args.size()) {
            bool ok = false;
            slowMs = args[++i].toInt(&ok);
            if (!ok || slowMs < 0 || slowMs > 10000)
                return Usage("--slow takes 0 to 10000 ms");
        } else {
            return Usage("unknown argument");
        }
    }
    gauge.ReplyDelayMs = slowMs;

    struct sigaction sa = {};
    sa.sa_handler = OnSignal; // no SA_RESTART: poll returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    TSimPty pty;
    if (!pty.IsOpen()) {
        std::perror("tessaly-sim-gauge: no pseudo-terminal");
        return 1;
    }
    gauge.Output = [&pty](QByteArrayView bytes, int baud) { pty.Send(bytes, baud); };
    {
        std::lock_guard<std::recursive_mutex> lock(pty.Lock());
        pty.Start([&gauge](QByteArrayView bytes, int baud) { gauge.Receive(bytes, baud); });
    }
    Say(pty.SlavePath().toLocal8Bit());
    Say("ready");

    int acks = 0;
    bool leftRemote = false;
    int nextLive = 150;
    QByteArray pending;
    bool inputOpen = true;
    while (!Quit) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int n = ::poll(&p, inputOpen ? 1 : 0, 50);
        if (n > 0) {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EINTR)
                    continue;
                break; // the end of the input ends the gauge
            }
            pending.append(buffer, got);
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                bool ok = line.isEmpty();
                double value = line.isEmpty() ? nextLive++ : line.toDouble(&ok);
                if (!ok || value < 0 || value > 99999) {
                    Say("not a reading: " + line);
                    continue;
                }
                std::lock_guard<std::recursive_mutex> lock(pty.Lock());
                gauge.SendLiveLine(QByteArray(QByteArray::number(value).rightJustified(8, ' ') + " um   P1"));
                Say("reading sent " + QByteArray::number(value));
            }
        }
        std::lock_guard<std::recursive_mutex> lock(pty.Lock());
        if (gauge.ReadingAcks != acks) {
            acks = gauge.ReadingAcks;
            Say("reading acknowledged " + QByteArray::number(acks));
        }
        if (gauge.LeftRemote != leftRemote) {
            leftRemote = gauge.LeftRemote;
            if (leftRemote)
                Say("host left remote");
        }
    }
    pty.Stop();
    return 0;
}
