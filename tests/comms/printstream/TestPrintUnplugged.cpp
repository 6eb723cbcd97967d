// Every print-stream family unplugged in the middle of a print-out: the
// simulated gauge hangs up its pseudo-terminal once the thread has read
// every byte sent, while the thread waits for the rest. The run ends with
// the port's error, the batches read stay, and the batch the print-out was
// filling is marked as cut short.
#include "tests/comms/printstream/PrintStreamTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>

using namespace PrintStreamTest;
using GaugeThreadTest::WaitUntil;

namespace PrintUnpluggedTest {

QStringList AlderSlots(const QMap<int, QString> &values, int n)
{
    QStringList out;
    for (int slot = 1; slot <= n; ++slot)
        out.append(values.value(slot, QStringLiteral("-")));
    return out;
}

QStringList RowanRecords(int count)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n) {
        SimPrint::TRowanRecord r;
        r.Number = n;
        r.Date = QStringLiteral("03/04/2009 1%1:15").arg(n);
        lines += SimPrint::RowanRecordLines(r);
    }
    return lines;
}

struct TCase
{
    const char *Type;
    int Baud;            // of the print-out
    QByteArray PrintOut; // stops inside its last batch
    const char *Events;
    QStringList Batches;
    int Cut; // the last batches marked as cut short
};

} // namespace PrintUnpluggedTest

using namespace PrintUnpluggedTest;

TEST(ThreadPrintUnplugged, EveryFamilyEndsWithThePortErrorAndKeepsWhatWasRead)
{
    SimPrint::TSpruceMk2Batch mk2a;
    mk2a.Readings = {{QLatin1Char('F'), QStringLiteral("5")}};
    SimPrint::TSpruceMk2Batch mk2b = mk2a;
    mk2b.Number = 2;
    mk2b.Readings = {{QLatin1Char('N'), QStringLiteral("6")}, {QLatin1Char('F'), QStringLiteral("7")}};
    const TCase cases[] = {
        {"VOSTREL_MAPLE", 4800, "(M12F:25L75H40,41,", "Connect,DataIncoming,Status,Error",
         {"12F u0 pF L25 H75 [40/F 41/F] n2"}, 1},
        {"VOSTREL_LARCH", 4800, "(M1A:10,11,", "Connect,DataIncoming,Status,Error", {"1A u0 pA [10/A 11/A] n2"}, 1},
        {"VOSTREL_WILLOW", 4800, "(U0;B007;PF;S:1234;TO0503071435;LL25;LH75;R 40;N 41;",
         "Connect,DataIncoming,Status,Error", {"7F u0 pF L25 H75 [40/F 41/Fx] n1"}, 1},
        {"VOSTREL_SPRUCE", 1200, SimPrint::SpruceGroup({"1.5", "2.0"}) + SimPrint::SpruceGroup({"3"}, false),
         "Connect,DataIncoming,Status,Status,BatchList,Error", {"1 u0 [1.5 2] n2", "2 u0 [3] n1"}, 1},
        {"VOSTREL_SPRUCEMK2", 1200, SimPrint::Lines(SimPrint::SpruceMk2Lines(mk2a) + SimPrint::SpruceMk2Lines(mk2b)),
         "Connect,DataIncoming,Status,Status,BatchList,Error",
         {"1 u0 pScale 1 [5/F] n1", "2 u0 pScale 1 [6/N 7/F] n2"}, 1},
        {"VOSTREL_ALDERDL", 9600,
         SimPrint::Lines(QStringList{"UNITS mm"} + SimPrint::AlderFileLines("Tank", AlderSlots({{1, "2.5"}}, 5)) +
                         SimPrint::AlderFileLines("Deck", AlderSlots({{2, "4"}}, 100)).mid(0, 6)),
         "Connect,DataIncoming,Status,Status,BatchList,Error", {"Tank u1 [2.5/U#L001] n1", "Deck u1 [4/U#L002] n1"}, 1},
        {"VOSTREL_JUNIPER", 19200,
         SimPrint::Lines(SimPrint::JuniperBatchLines("7", "5/3/07 14:35", "A1", "120, 118", "1.5, 2") +
                         SimPrint::JuniperBatchLines("8", "5/3/07 14:36", "A2", "130", "3").mid(0, 4)),
         "Connect,DataIncoming,Status,Status,BatchList,Error",
         {"7 u0 [120 118] n2", "7 u0 [1.5 2] n2", "8 u0 [130] n1", "8 u0 [] n0"}, 2},
        {"VOSTREL_ROWAN", 19200, SimPrint::Lines(RowanRecords(2) + RowanRecords(1).mid(0, 3)),
         "Connect,DataIncoming,Status,BatchList,Error",
         {"2009-04-03 11-15-00 u0 [45.5 45.5] n2", "2009-04-03 11-15-00 u5 [20.1 20.1] n2",
          "2009-04-03 11-15-00 u5 [18.4 18.4] n2", "2009-04-03 11-15-00 u5 [8 8] n2",
          "2009-04-03 11-15-00 u5 [10.4 10.4] n2"},
         5},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Type);
        // Reads never time out here: only the hang-up ends the print-out.
        TPrintRun r(QString::fromLatin1(c.Type), GaugeMode::Download, 9600, 60000);
        r.Create();
        std::atomic<int> waits{0};
        auto &face = static_cast<TThreadGaugePrintStream &>(*r.T).Interface();
        auto goOn = face.OnTimeoutContinue;
        face.OnTimeoutContinue = [&waits, goOn](TVostrelPrintInterface *sender, bool &more) {
            ++waits;
            goOn(sender, more);
        };
        r.Start();
        ASSERT_TRUE(r.Log.WaitFor("Connect"));
        ASSERT_TRUE(r.Sim.WaitHostBaud(c.Baud));
        // Listening (the Rowan empties the port first); the Juniper looks
        // at the port without waiting on it.
        if (QByteArray(c.Type) != "VOSTREL_JUNIPER")
            ASSERT_TRUE(WaitUntil([&] { return waits.load() > 0; }));
        r.Sim.Print(c.PrintOut, c.Baud);
        ASSERT_TRUE(r.Sim.WaitSent());
        // Unplugged once the thread has read every byte.
        ASSERT_TRUE(WaitUntil([&] { return face.BytesRead() == c.PrintOut.size(); }))
            << face.BytesRead() << " of " << c.PrintOut.size();
        r.Sim.Hangup();
        ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Events().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
        r.W.Main.Drain();
        EXPECT_EQ(r.Errors, QStringList{"Communications Error"});
        EXPECT_EQ(r.Events().toStdString(), c.Events);
        EXPECT_EQ(r.Batches(), c.Batches);
        {
            std::lock_guard<TBatchList> lock(r.T->BatchList);
            const int count = r.T->BatchList.Count();
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(TThreadGaugeComms::IsCutShort(*r.T->BatchList[i]), i >= count - c.Cut) << i;
        }
        r.Stop();
    }
}
