// The Alder family's logger files and the Juniper's test batches: their
// line parsers on print-outs held in memory, the Alder's live lines, and
// both threads end to end against simulated gauges.
#include "comms/printstream/UnitThreadGaugeAlder.h"
#include "comms/printstream/UnitThreadGaugeJuniper.h"
#include "platform/UnitDateTime.h"
#include "tests/comms/printstream/PrintStreamTestSupport.h"
#include "tests/comms/HeldUpLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using namespace PrintStreamTest;
using GaugeThreadTest::WaitUntil;

namespace PrintAlderTest {

// n slot lines: value texts where given, "-" (an empty slot) elsewhere.
QStringList Slots(const QMap<int, QString> &values, int n = 100)
{
    // Slots count from 1, and a key above n is dropped because only 1 to n are looked up. An n
    // below 100 gives a file that is cut short.
    QStringList out;
    for (int slot = 1; slot <= n; ++slot)
        out.append(values.value(slot, QStringLiteral("-")));
    return out;
}

// Feeds the lines to the parser until ProcessLine returns false or the bytes run out, which raises
// the read error. When it raises, more keeps its last value, true, so ended is set only for a
// transfer the parser itself ended.
QStringList ParseAlder(const QStringList &lines, bool *ended = nullptr, std::uint8_t unit = 0)
{
    auto i = OnBytes<TVostrelAlderInterface>(SimPrint::Lines(lines));
    TBatchList list;
    TAlderTransfer t;
    t.UnitCode = unit;
    bool more = true;
    try {
        while ((more = i->ProcessLine(list, t, 5))) {
        }
    } catch (const VostGaugeAlderException &) {
    }
    // Needed after both ways out of the loop: it closes the batch still being filled, so that a
    // file cut short is described with its readings counted.
    t.Finish(list);
    if (ended)
        *ended = !more;
    return DescribeAll(list);
}

// The loop has no normal end: ProcessLine raises either when the bytes run out or at a line it
// cannot place, and the message tells the two apart. The caller owns the list, so it can also
// check fields that the description leaves out.
QStringList ParseJuniper(const QStringList &lines, TBatchList &list, QString *error = nullptr)
{
    auto i = OnBytes<TVostrelJuniperInterface>(SimPrint::Lines(lines));
    // A default locale reads dates with slashes, day first, whatever the machine running the tests
    // is set to.
    i->Locale = TJuniperLocale{};
    try {
        while (true)
            i->ProcessLine(list);
    } catch (const Exception &e) {
        if (error)
            *error = e.Message();
    }
    return DescribeAll(list);
}

const QStringList JuniperExample =
    SimPrint::JuniperBatchLines("7", "5/3/07 14:35", "A1", "120, 118, 121", "170.1, 166.0, 171.3");

} // namespace PrintAlderTest

using namespace PrintAlderTest;

TEST(PrintAlder, LoggerFilesGiveTheirBatches)
{
    // The "x" in slot 3 gives no row, yet the value after it keeps its own slot number: the tags
    // run L001, L002, L004 and the count is 3.
    const QStringList file1 = SimPrint::AlderFileLines("F1", Slots({{1, "1.0"}, {2, "2.0"}, {3, "x"}, {4, "4.0"}}));
    struct TCase
    {
        const char *what;
        QStringList lines;
        QStringList batches;
    };
    // In the blank-line case mid(0, 50) cuts slot 100 and its "7" off the first block, leaving 50
    // empty slots. The "8" ends the second block of 50, so it lands in slot 100 only if none of
    // the three blank lines is counted.
    const TCase cases[] = {
        {"the example: slots 1, 2 and 4", file1, {"F1 u0 [1/U#L001 2/U#L002 4/U#L004] n3"}},
        {"blank lines are no slots",
         SimPrint::AlderFileLines("F2", QStringList{"", "  "} + Slots({{100, "7"}}).mid(0, 50) + QStringList{""} +
                                            Slots({{50, "8"}}).mid(0, 50)),
         {"F2 u0 [8/U#L100] n1"}},
        {"a units line changes the files after it",
         QStringList{"UNITS mil"} + SimPrint::AlderFileLines("A", Slots({{1, "1"}})) + QStringList{"UNITS um"} +
             SimPrint::AlderFileLines("B", Slots({{1, "1"}})),
         {"A u2 [1/U#L001] n1", "B u0 [1/U#L001] n1"}},
        {"a file cut short ends with what it stored", SimPrint::AlderFileLines("C", Slots({{2, "5"}}, 10)),
         {"C u0 [5/U#L002] n1"}},
        {"a file cut short by the next file",
         SimPrint::AlderFileLines("C", Slots({{2, "5"}}, 10)) + SimPrint::AlderFileLines("D", Slots({})),
         {"C u0 [5/U#L002] n1", "D u0 [] n0"}},
        {"slot lines after the last slot are dropped",
         SimPrint::AlderFileLines("E", Slots({{100, "9"}})) + QStringList{"3", "4"}, {"E u0 [9/U#L100] n1"}},
        {"slot lines before any file are ignored", QStringList{"5"} + SimPrint::AlderFileLines("G", Slots({})),
         {"G u0 [] n0"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ParseAlder(c.lines), c.batches) << c.what;
    // value(0) gives an empty string when there is no batch, so a parser that finds nothing fails
    // the comparison instead of reading past the list.
    EXPECT_EQ(ParseAlder(SimPrint::AlderFileLines("H", Slots({{1, "2"}}))).value(0), "H u0 [2/U#L001] n1");
    EXPECT_EQ(ParseAlder(SimPrint::AlderFileLines("H", Slots({{1, "2"}})), nullptr, 3).value(0),
              "H u3 [2/U#L001] n1")
        << "the gauge's unit before any units line";
}

TEST(PrintAlder, TenFullFilesEndTheTransfer)
{
    QStringList lines;
    // File f holds its one reading in slot f, so a batch that took another file's slots would show
    // the wrong tag; F10 must show L010.
    for (int f = 1; f <= 10; ++f)
        lines += SimPrint::AlderFileLines(QStringLiteral("F%1").arg(f), Slots({{f, "1"}}));
    // An eleventh header is there to show that it opens no batch. The end must come from the
    // parser returning false, not from running out of bytes, which is what ended checks.
    lines << "FILE 11";
    bool ended = false;
    const QStringList batches = ParseAlder(lines, &ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(batches.size(), 10);
    EXPECT_EQ(batches[9], "F10 u0 [1/U#L010] n1");
}

TEST(PrintAlder, LiveLines)
{
    struct TCase
    {
        QByteArray line;
        // The value expected in millimetres whatever unit the line has: 25.4 mil is 25.4 x 0.0254
        // = 0.64516, and 0.1 in is 2.54.
        double base;
        int unit; // -1: raises
    };
    const TCase cases[] = {
        {SimPrint::AlderLiveLine("25.4", "mil"), 0.64516, 2},
        {SimPrint::AlderLiveLine("1.25", "MM"), 1.25, 1},
        {SimPrint::AlderLiveLine("0.1", "in"), 2.54, 4},
        {SimPrint::AlderLiveLine("x", "mm"), 0, -1},
        {SimPrint::AlderLiveLine("1", "ft"), 0, -1},
    };
    for (const TCase &c : cases) {
        auto i = OnBytes<TVostrelAlderInterface>(c.line);
        double value = 0;
        // Starts at a code that no case expects, so a unit left unset fails the comparison.
        std::uint8_t unit = 99;
        if (c.unit < 0) {
            EXPECT_ANY_THROW(i->ReadLiveReading(value, unit)) << c.line.constData();
            continue;
        }
        i->ReadLiveReading(value, unit);
        EXPECT_NEAR(value, c.base, 1e-9) << c.line.constData();
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(ThreadPrintAlder, LoggerFilesThenSilence)
{
    TPrintRun r(QStringLiteral("VOSTREL_ALDERDL"), GaugeMode::Download);
    r.Start();
    // The simulated gauge must not print before the host has opened the port at this rate, or the
    // start of the print-out could be lost.
    ASSERT_TRUE(r.Sim.WaitHostBaud(9600));
    // Only 5 of the 100 slots are sent, so the file never completes by itself; the silence after
    // them has to end it and hand the batch on.
    r.Sim.Print(SimPrint::Lines(QStringList{"UNITS mm"} + SimPrint::AlderFileLines("Tank", Slots({{1, "2.5"}}, 5))),
                9600);
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
    EXPECT_EQ(r.Batches(), QStringList{"Tank u1 [2.5/U#L001] n1"});
    EXPECT_EQ(r.StatusTexts(), QStringList{"Transfering batch Tank ..."});
    r.Stop();
    // Checked after the stop, so that an error raised while the thread shuts down is counted too.
    // Silence after a logger file is a normal end, not an error.
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}

TEST(ThreadPrintAlder, LiveReadingWithItsUnitAndSideTag)
{
    TPrintRun r(QStringLiteral("VOSTREL_ALDER"), GaugeMode::Live);
    r.W.StartSaver();
    // The linked file is in unit 1 while the gauge sends mil. The reading is still stored as
    // 0.64516, because readings are kept in the base unit and not in that of the batch.
    const QString path = r.LinkFile(QStringLiteral("Wall"), 1);
    r.Start();
    // The run registers the gauge at 9600, so 1200 here shows that live mode uses the rate of the
    // gauge type and not the registered one.
    ASSERT_TRUE(r.Sim.WaitHostBaud(1200));
    r.Sim.Print(SimPrint::AlderLiveLine("25.4", "mil"), 1200);
    // Tick stays 0 until the first live reading is published.
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetLiveReading().Tick != 0; }));
    const TReadingRecord live = r.T->GetLiveReading();
    EXPECT_NEAR(live.Value, 0.64516, 1e-9);
    EXPECT_EQ(live.Units, 2);
    EXPECT_EQ(live.Probe, "U");
    // The file is written in the background, so a load may come too early and raise; that counts
    // as not yet. Each try loads into a fresh item, so nothing is left over from a failed one.
    ASSERT_TRUE(WaitUntil([&] {
        TBatchItem b;
        try {
            b.LoadFromFile(path);
        } catch (const Exception &) {
            return false;
        }
        return b.Rows >= 1;
    }));
    TBatchItem b;
    b.LoadFromFile(path);
    EXPECT_EQ(b.GetReadingSideTag(0), "U");
    EXPECT_NEAR(b.GetReading(0), 0.64516, 1e-9);
    r.Stop();
}

TEST(PrintJuniper, ExampleGivesTwoBatches)
{
    TBatchList list;
    // One batch number makes two batches of the same name: the oscillation counts first, the
    // durations second.
    EXPECT_EQ(ParseJuniper(JuniperExample, list), (QStringList{"7 u0 [120 118 121] n3", "7 u0 [170.1 166 171.3] n3"}));
    ASSERT_EQ(list.Count(), 2);
    // The day comes first: 5/3/07 is 5 March 2007.
    const TDateTime created = EncodeDateTime(2007, 3, 5, 14, 35, 0, 0);
    const char *descriptions[] = {"Oscillations", "Duration"};
    const char *units[] = {"osc", "sec"};
    for (int i : {0, 1}) {
        const TBatchItem &b = *list[i];
        EXPECT_EQ(b.Description, descriptions[i]);
        EXPECT_EQ(b.BatchMiscUnits, units[i]);
        EXPECT_EQ(b.BatchType, 0);
        EXPECT_EQ(b.BatchResolution, 1);
        EXPECT_DOUBLE_EQ(b.CreationDate, created);
        EXPECT_DOUBLE_EQ(b.UpdateDate, created);
        ASSERT_EQ(b.Tags.Count(), 1);
        EXPECT_EQ(b.Tags.GetItem(0)->Tag, "Test");
        // The space after the colon is kept as part of the tag's value.
        EXPECT_EQ(b.Tags.GetItem(0)->Value, " A1");
    }
    EXPECT_EQ(list[0]->BatchMiscUnitsDesc, "Oscillations");
    EXPECT_EQ(list[1]->BatchMiscUnitsDesc, "Seconds");
}

TEST(PrintJuniper, LinesAndTheirFaults)
{
    struct TCase
    {
        const char *what;
        QStringList lines;
        QStringList batches;
        // The message that ended the parse. Every case has one, since even a good print-out ends
        // with the read timeout when its bytes run out.
        const char *error;
    };
    // The oscillation batch of the newest pair is the last but one in the list. With two pairs the
    // "5" therefore goes to index 4 - 2 = 2, the third batch; with an empty list the index is 0 -
    // 2 = -2, as the last case's message shows. A value that is no number keeps its place as 0, so
    // the values after it do not move up.
    const TCase cases[] = {
        {"small letters; names stored upper-cased", {"batch number: a7", "total oscillations: 1, 2"},
         {"A7 u0 [1 2] n2", "A7 u0 [] n0"}, "Communications Error: (Read data timeout)"},
        {"a second pair; later lines fill the newest",
         {"BATCH NUMBER: 1", "BATCH NUMBER: 2", "TOTAL OSCILLATIONS: 5"},
         {"1 u0 [] n0", "1 u0 [] n0", "2 u0 [5] n1", "2 u0 [] n0"}, "Communications Error: (Read data timeout)"},
        {"a total read twice replaces", {"BATCH NUMBER: 1", "TOTAL OSCILLATIONS: 5 6 7", "TOTAL OSCILLATIONS: 8"},
         {"1 u0 [8] n1", "1 u0 [] n0"}, "Communications Error: (Read data timeout)"},
        {"values that are no number are 0", {"BATCH NUMBER: 1", "TOTAL OSCILLATIONS: 5,x,\"7\""},
         {"1 u0 [5 0 7] n3", "1 u0 [] n0"}, "Communications Error: (Read data timeout)"},
        {"a line before any batch number ends the transfer", {"TEST: A", "BATCH NUMBER: 1"}, {},
         "List index out of bounds (-2)"},
    };
    for (const TCase &c : cases) {
        TBatchList list;
        QString error;
        EXPECT_EQ(ParseJuniper(c.lines, list, &error), c.batches) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(PrintJuniper, CreationDates)
{
    TJuniperLocale slash;
    TJuniperLocale dots;
    dots.DateSeparator = QLatin1Char('.');
    // A two-digit year is taken as 2007 here, while the case further down gives the year in four
    // digits.
    EXPECT_EQ(TVostrelJuniperInterface::ParseCreated("5/3/07 14:35", slash),
              EncodeDateTime(2007, 3, 5, 14, 35, 0, 0));
    EXPECT_EQ(TVostrelJuniperInterface::ParseCreated("5.3.07 14:35", dots), EncodeDateTime(2007, 3, 5, 14, 35, 0, 0));
    EXPECT_EQ(TVostrelJuniperInterface::ParseCreated("31/12/1999 23:59", slash),
              EncodeDateTime(1999, 12, 31, 23, 59, 0, 0));
    // The separator must be the locale's own, so the same text that reads with dots is refused
    // with slashes. A day that the month does not have, such as 31 February, is refused as well.
    EXPECT_FALSE(TVostrelJuniperInterface::ParseCreated("5.3.07 14:35", slash));
    EXPECT_FALSE(TVostrelJuniperInterface::ParseCreated("31/2/07 14:35", slash));
    EXPECT_FALSE(TVostrelJuniperInterface::ParseCreated("yesterday", slash));
    // A date that does not read: now, the same for both batches.
    TBatchList list;
    const TDateTime before = Now();
    ParseJuniper({"BATCH NUMBER: 1", "CREATED: soon"}, list);
    // Dates count in days, so the allowance of 1e-6 is a little under a tenth of a second.
    EXPECT_GE(list[0]->CreationDate, before - 1e-6);
    // Compared exactly: both batches must share one reading of the clock, as two separate calls
    // could differ slightly.
    EXPECT_EQ(list[0]->CreationDate, list[1]->CreationDate);
}

TEST(ThreadPrintJuniper, PrintOutAtItsOwnRate)
{
    TPrintRun r(QStringLiteral("VOSTREL_JUNIPER"), GaugeMode::Download);
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connect"));
    // The gauge was registered at 9600, so 19200 shows that the Juniper thread sets its own rate.
    EXPECT_EQ(r.Sim.HostBaud(), 19200);
    r.Sim.Print(SimPrint::Lines(SimPrint::JuniperBatchLines("7", "5/3/07 14:35", "A1", "120, 118", "1.5, 2")),
                19200);
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
    EXPECT_EQ(r.Batches(), (QStringList{"7 u0 [120 118] n2", "7 u0 [1.5 2] n2"}));
    // One print-out gives two batches but is announced only once.
    EXPECT_EQ(r.StatusTexts(), QStringList{"Transfering batch 7 ..."});
    // The thread outlives the print-out and must still follow a change of mode afterwards.
    r.T->SetRequestedMode(GaugeMode::Live);
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetState() == GaugeState::Live; }));
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}


// A reader held up past its deadline takes the bytes that came meanwhile;
// only a gauge that sent nothing times out.
TEST(PrintInterfaceWaits, AHeldUpReaderTakesWhatCameBeforeItsDeadlineRanOut)
{
    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        QString error;
    };
    // The first case needs a single Read to join three one-byte pieces into "abc".
    const Case cases[] = {
        {"bytes in pieces", {"a", "b", "c"}, {}},
        {"nothing sent", {}, "Communications Error: (Read data timeout)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TVostrelAlderInterface i(PrintTimings(50));
        i.SetLink(std::make_unique<THeldUpLink>(c.chunks, i.Family().OpenBaud));
        QByteArray got(3, '\0');
        QString error;
        try {
            i.Read(got.data(), 3, 1);
        } catch (const Exception &e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(got, "abc");
        }
    }
}

// A link that can be stopped is waited on for the whole time in one wait (no
// wake-ups while the gauge is quiet), and a stop from another thread ends
// that wait, also one asked for before the link was installed.
TEST(PrintInterfaceWaits, OneWaitForTheWholeTimeThatAStopEnds)
{
    const QString timeout = "Communications Error: (Read data timeout)";
    // Turns a call into the message it raised, or an empty string when it returned normally, so
    // that the result can be passed between threads and compared.
    const auto error = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    {
        TVostrelAlderInterface i(PrintTimings(50));
        auto owned = std::make_unique<TMemoryLink>(i.Family().OpenBaud);
        // SetLink takes the ownership, so this plain pointer is kept for watching the link and is
        // valid only as long as the interface holds it.
        TMemoryLink *link = owned.get();
        i.SetLink(std::move(owned));
        std::promise<QString> ended;
        auto result = ended.get_future();
        std::thread reader([&] { ended.set_value(error([&] { i.WaitForData(600000); })); });
        // Spins until the reader is inside the link's wait, so that the stop below meets a wait in
        // progress and not one that has yet to begin.
        while (link->LastWaitMs() == 0)
            std::this_thread::yield();
        // Nearly all of the 600000 ms must be asked for at once; a wait cut into short slices
        // would show a small number here.
        EXPECT_GT(link->LastWaitMs(), 500000);
        i.StopWaits();
        // One minute is far less than the ten the reader asked for, so a result within it can only
        // come from the stop.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        reader.join();
        // A stopped wait ends with the same message as a gauge that sent nothing; callers cannot
        // tell the two apart by the text.
        EXPECT_EQ(result.get(), timeout);
    }
    // Here the stop comes before there is any link. The interface has to remember it and apply it
    // to the link installed later, or the wait below would last its full ten minutes.
    TVostrelAlderInterface stopped(PrintTimings(50));
    stopped.StopWaits();
    stopped.SetLink(std::make_unique<TMemoryLink>(stopped.Family().OpenBaud));
    EXPECT_EQ(error([&] { stopped.WaitForData(600000); }), timeout);
}

// A thread's stop reaches its interface's wait: a thread waiting for a
// print-out over a serial port is stopped at once, however long that wait.
TEST(PrintStreamThreads, AStopEndsTheWaitForAPrintOutAtOnce)
{
    TPrintRun r(QStringLiteral("VOSTREL_ALDERDL"), GaugeMode::Download);
    // Set before Start, which registers the world again and makes the thread, so the long wait is
    // in place by the time the thread runs.
    r.W.Timings.PrintStream.FirstByteMs = 600000;
    r.Start();
    ASSERT_TRUE(r.Sim.WaitHostBaud(9600)); // the rate it waits for a print-out at
    r.Stop(); // a stop that missed the wait would take ten minutes here
    // The cast is unchecked and holds only for type ids whose thread is a print-stream one. The
    // run still owns the stopped thread, so its interface can be read here.
    EXPECT_TRUE(static_cast<TThreadGaugePrintStream &>(*r.T).Interface().WaitsStopped());
    EXPECT_EQ(r.Batches(), QStringList{});
}
