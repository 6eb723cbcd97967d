// The Rowan's printed records: the line classifier, the record time, whole
// print-outs held in memory, and the thread end to end against a simulated
// Rowan on a pseudo-terminal.
#include "comms/printstream/UnitVostrelRowanInterface.h"
#include "comms/printstream/UnitThreadGaugeRowan.h"
#include "core/batch/UnitBatchTypes.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"
#include "tests/comms/printstream/PrintStreamTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>

using namespace PrintStreamTest;
using GaugeThreadTest::WaitUntil;

namespace PrintRowanTest {

using SimPrint::TRowanRecord;

// Records as the gauge prints them, CR LF ended.
QStringList Records(const QList<TRowanRecord> &records)
{
    QStringList lines;
    for (const TRowanRecord &r : records)
        lines += SimPrint::RowanRecordLines(r);
    return lines;
}

// Reads records from lines held in memory as the thread does: until one
// fails; then the counted readings. error: the message of a raised
// exception, if any.
QStringList ParseRowan(const QStringList &lines, TBatchList &list, QString *error = nullptr)
{
    // The bytes come from memory, so running out of them stands in for the silence after a real
    // print-out. No thread and no port take part.
    auto i = OnBytes<TVostrelRowanInterface>(SimPrint::Lines(lines));
    try {
        // The body is empty because ReadRecord stores each whole record in the list itself. False
        // ends the loop quietly, a raised exception ends it through the handler, and the batches
        // stored before either one stay in the list.
        while (i->ReadRecord(list)) {
        }
    } catch (const Exception &e) {
        // Written only when something was raised. A caller that passes a fresh string can
        // therefore tell a quiet end (still empty) from one that ends the connection.
        if (error)
            *error = e.Message();
    }
    // The list belongs to the caller, so this changes what the caller sees too: checks made on it
    // afterwards work on the counted readings.
    for (int b = 0; b < list.Count(); ++b)
        list[b]->Readings = list[b]->CountedReadings();
    return DescribeAll(list);
}

// For tests that compare only the descriptions; the batches themselves are gone on return.
QStringList ParseRowan(const QStringList &lines, QString *error = nullptr)
{
    TBatchList list;
    return ParseRowan(lines, list, error);
}

// The five descriptions expected from one print-out, in the order in which the batches are stored:
// RH, Ta, Ts, Td, Delta T. The count after n is taken from the values given, so "45.5 50" yields
// n2. An empty text would still split into one part and yield n1, so this cannot describe a batch
// without readings.
QStringList Five(const QString &name, const QString &rh, const QString &ta, const QString &ts, const QString &td,
                 const QString &delta, int temperatureUnit = buCelsius)
{
    const QString u = QString::number(temperatureUnit);
    // The RH batch keeps its unit code 0: its unit is the free text.
    return {name + " u0 [" + rh + "] n" + QString::number(rh.split(' ').size()),
            name + " u" + u + " [" + ta + "] n" + QString::number(ta.split(' ').size()),
            name + " u" + u + " [" + ts + "] n" + QString::number(ts.split(' ').size()),
            name + " u" + u + " [" + td + "] n" + QString::number(td.split(' ').size()),
            name + " u" + u + " [" + delta + "] n" + QString::number(delta.split(' ').size())};
}

// A Rowan on a simulated gauge whose thread tells when it listens: the
// thread empties the port once connected, so a print-out sent before that
// could lose its first lines. It asks whether to go on only while waiting
// for a print-out, after that.
struct TRowanPrintRun : TPrintRun
{
    TRowanPrintRun() : TPrintRun(QStringLiteral("VOSTREL_ROWAN"), GaugeMode::Download, 19200)
    {
        // The thread object must exist before its interface can be reached below, and the handler
        // has to be replaced before Start, while nothing else is using it.
        Create();
        auto &rowan = static_cast<TThreadGaugePrintStream &>(*T).Interface();
        // The thread's own handler is kept and called from the new one, so counting the waits does
        // not change its decision to go on or stop. The lambda holds a copy because this local is
        // gone when the constructor returns.
        auto goOn = rowan.OnTimeoutContinue;
        rowan.OnTimeoutContinue = [this, goOn](TVostrelPrintInterface *sender, bool &ATimeoutContinue) {
            ++Waits;
            goOn(sender, ATimeoutContinue);
        };
    }
    // Started and listening for a print-out.
    bool StartListening()
    {
        // The first wait can only come after the port was emptied. Once this returns true,
        // whatever the test prints is read from its first byte.
        Start();
        return WaitUntil([&] { return Waits.load() > 0; });
    }
    // Raised on the gauge thread and read by the test's thread, hence atomic.
    std::atomic<int> Waits{0};
};

} // namespace PrintRowanTest

using namespace PrintRowanTest;

// Each row feeds one line to ClassifyLine and compares either the classified record line or the
// message of the exception. No row may depend on an earlier one, although they share one interface
// object.
TEST(PrintRowan, RecordLinesAreClassified)
{
    struct TCase
    {
        const char *line;
        int kind;
        double value;
        // In this table 3 is the unit of every RH value, 0 is Celsius and 1 is Fahrenheit. Kinds
        // without a value carry 0, which is not compared.
        int unit;
        const char *dateText;
        const char *error; // empty: classified
    };
    // "N001   " fills seven characters, so the date starts at column 8; with the shorter "N  " the
    // same cut loses "03/0" and leaves "4/2009 10:15". The degree sign is split from the letter
    // after it because C and F are hex digits and would otherwise become part of the \xB0 escape.
    const TCase cases[] = {
        {"N001   03/04/2009 10:15", rlDate, 0, 0, "03/04/2009 10:15", ""},
        {"N  03/04/2009 10:15   ", rlDate, 0, 0, "4/2009 10:15", ""}, // the date text is column 8 on
        {"Rh    45.5 %RH", rlRH, 45.5, 3, "", ""},
        {"Rh    45.5 F", rlRH, 45.5, 3, "", ""}, // RH is always per cent
        {"Tair  20.1 \xB0" "C", rlTa, 20.1, 0, "", ""},
        {"Tair  68.5 \xB0" "F", rlTa, 68.5, 1, "", ""},
        {"Tsurf -3.25 C", rlTs, -3.25, 0, "", ""},
        {"Tdew  8 deg F", rlTd, 8, 1, "", ""},
        {"Delta 10.4 C", rlDeltaT, 10.4, 0, "", ""},
        {" Tair   20.1   C  ", rlTa, 20.1, 0, "", ""}, // labels and values are trimmed
        {"Tair  20.1 f", rlTa, 20.1, 0, "", ""},       // only a capital F is Fahrenheit
        {"rh    45.5 %", rlIgnored, 0, 0, "", ""},
        {"Tairx 20.1 C", rlIgnored, 0, 0, "", ""},
        {"", rlIgnored, 0, 0, "", ""},
        {"ROWAN MEMORY", rlIgnored, 0, 0, "", ""},
        {"Rh    45.5", 0, 0, 0, "", "Communications Error: (Invalid Reading)"},
        {"Rh", 0, 0, 0, "", "Communications Error: (Invalid Reading)"},
        {"Tair  2O.1 C", 0, 0, 0, "", "'2O.1' is not a valid floating point value"},
        {"Delta -- C", 0, 0, 0, "", "'--' is not a valid floating point value"},
    };
    TVostrelRowanInterface rowan;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.line);
        // An empty text starts with its terminating zero, so this is true only for the rows that
        // expect an exception.
        if (*c.error) {
            try {
                rowan.ClassifyLine(QByteArray(c.line));
                ADD_FAILURE() << "no exception";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), c.error);
            }
            // After an exception there is no record line to compare.
            continue;
        }
        const TRowanRecordLine l = rowan.ClassifyLine(QByteArray(c.line));
        EXPECT_EQ(l.Kind, c.kind);
        EXPECT_DOUBLE_EQ(l.Value, c.value);
        // The range test relies on the enumerators of the five value kinds standing together, from
        // rlRH to rlDeltaT. A new value kind placed outside that range would not have its unit
        // checked.
        if (c.kind >= rlRH && c.kind <= rlDeltaT) {
            EXPECT_EQ(l.Unit, c.unit);
        }
        EXPECT_EQ(l.DateText, c.dateText);
    }
    // An invalid reading is the family's exception; a bad number is none.
    EXPECT_THROW(rowan.ClassifyLine("Rh    45"), VostGaugeRowanException);
    // Here the blank after the value is present, so the line passes the check for an invalid
    // reading and fails only when "x" is converted.
    EXPECT_THROW(rowan.ClassifyLine("Rh    x %"), EConvertError);
}

// The flag says whether the temperatures are in Fahrenheit: false reads the day first, true the
// month first. "03/04/2009" is thus 3 April or 4 March.
TEST(PrintRowan, RecordTimeReadsDayAndMonthByTheTemperatureUnit)
{
    EXPECT_EQ(TVostrelRowanInterface::RecordTime("03/04/2009 10:15", false), EncodeDateTime(2009, 4, 3, 10, 15, 0, 0));
    EXPECT_EQ(TVostrelRowanInterface::RecordTime("03/04/2009 10:15", true), EncodeDateTime(2009, 3, 4, 10, 15, 0, 0));
    // The separators may be other characters than the usual ones, and text after the sixteen
    // characters of date and time is ignored.
    EXPECT_EQ(TVostrelRowanInterface::RecordTime("31.12.1999-23.59 extra", false),
              EncodeDateTime(1999, 12, 31, 23, 59, 0, 0));
    // Each text has to fail in both orders, apart from the one skipped below. "31/04" is a day
    // that April lacks when read day first, and a month 31 when read month first; the others break
    // the hour, the minute digits, the year's width or the length.
    for (const char *bad : {"31/04/2009 10:15", "03/13/2009 10:15", "03/04/2009 24:00", "03/04/2009 10:6x",
                            "03/04/09 10:15", "03/04/2009", "", "-3/04/2009 10:15"}) {
        SCOPED_TRACE(bad);
        for (bool fahrenheit : {false, true}) {
            if (fahrenheit && QByteArray(bad).startsWith("03/13"))
                continue; // month 3, day 13: a date
            try {
                TVostrelRowanInterface::RecordTime(bad, fahrenheit);
                ADD_FAILURE() << "no conversion error";
            } catch (const EConvertError &e) {
                // The message quotes the whole text as it was passed in, even when it is empty.
                EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid date and time").arg(bad));
            }
        }
    }
}

// Twelve records must become twelve rows in each of five batches, not twelve sets of batches. RH
// and Ta differ from record to record so that a wrong row order would show; the other three values
// keep the defaults of the simulated record.
TEST(PrintRowan, TwelveRecordsGiveFiveBatchesNamedAfterTheFirst)
{
    QList<TRowanRecord> records;
    QStringList rh, ta;
    for (int n = 1; n <= 12; ++n) {
        TRowanRecord r;
        r.Number = n;
        // Hours run from 10 (n = 1) to 21 (n = 12), padded to two digits, so all records fall on
        // one day and the name can only come from the first.
        r.Date = QStringLiteral("03/04/2009 %1:15").arg(9 + n, 2, 10, QLatin1Char('0'));
        r.RH = QString::number(40 + n);
        r.Ta = QString::number(20 + n);
        records.append(r);
        rh.append(r.RH);
        ta.append(r.Ta);
    }
    TBatchList list;
    const QStringList batches = ParseRowan(Records(records), list);
    const QString same10 = QStringList(12, "10.4").join(' ');
    EXPECT_EQ(batches, Five("2009-04-03 10-15-00", rh.join(' '), ta.join(' '), QStringList(12, "18.4").join(' '),
                            QStringList(12, "8").join(' '), same10));
    // The loop below indexes the list, so a wrong count has to stop the test here.
    ASSERT_EQ(list.Count(), 5);
    const char *descriptions[] = {"RH", "Ta", "Ts", "Td", "Delta T"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TBatchItem &b = *list[i];
        EXPECT_EQ(b.Description, descriptions[i]);
        EXPECT_EQ(b.BatchType, i == 0 ? btClimatic : btClimaticTemperature);
        // Only the last batch, Delta T, goes without the offset: a temperature difference is
        // converted by the factor alone.
        EXPECT_EQ(b.NoOffsetColumn, i == 4);
        EXPECT_TRUE(b.TimeStampedReadings);
        EXPECT_EQ(b.CreationDate, EncodeDateTime(2009, 4, 3, 10, 15, 0, 0));
        EXPECT_EQ(b.UpdateDate, b.CreationDate);
        // RH has a resolution of its own, while the four temperature batches keep the default of
        // their type.
        EXPECT_EQ(b.BatchResolution, i == 0 ? 1 : b.DefaultResolution());
        for (int row = 0; row < 12; ++row) {
            // Each row carries the time of its own record, not the batch's creation date: row 0 is
            // 10:15 and row 11 is 21:15.
            EXPECT_EQ(b.GetTimeStamp(row), EncodeDateTime(2009, 4, 3, 10 + row, 15, 0, 0));
            EXPECT_EQ(b.GetReadingType(row), TReadingTypeSet{rtReading});
        }
    }
    EXPECT_EQ(list[0]->BatchMiscUnits, MiscUnitShortName(btClimatic, 3));
    EXPECT_EQ(list[0]->BatchMiscUnitsDesc, MiscUnitLongName(btClimatic, 3));
    // The two comparisons above would also hold if both sides were empty, so this makes sure that
    // there is a unit name.
    EXPECT_FALSE(list[0]->BatchMiscUnits.isEmpty());
}

TEST(PrintRowan, FahrenheitPrintOut)
{
    TRowanRecord r;
    // The scale letter decides two things at once: the unit of the temperatures and the order of
    // day and month in the date.
    r.Scale = QLatin1Char('F');
    r.Ta = "68";
    r.Ts = "50";
    r.Td = "32";
    r.DeltaT = "18";
    TBatchList list;
    EXPECT_EQ(ParseRowan(Records({r}), list), Five("2009-03-04 10-15-00", "45.5", "68", "50", "32", "18", buFahrenheit))
        << "03/04 with Ta in Fahrenheit is 4 March";
    ASSERT_EQ(list.Count(), 5);
    // Stored in Celsius; the difference without the offset.
    EXPECT_NEAR(list[1]->GetReading(0), 20, 1e-9);
    EXPECT_NEAR(list[2]->GetReading(0), 10, 1e-9);
    EXPECT_NEAR(list[3]->GetReading(0), 0, 1e-9);
    // 18 degrees of difference in Fahrenheit are 18 * 5 / 9 = 10 in Celsius. Taking off 32 first,
    // as for the 50 that gives 10 in Ts, would yield about -7.8.
    EXPECT_NEAR(list[4]->GetReading(0), 10, 1e-9);
    EXPECT_NEAR(list[0]->GetReading(0), 45.5, 1e-9);
}

// A fault has one of two outcomes. Bad value lines and a print-out that stops make ReadRecord
// return false, with an empty error; a date that cannot be read raises, and its message gets
// through. In both cases the records stored before stay.
TEST(PrintRowan, PrintOutsAndTheirFaults)
{
    TRowanRecord a; // 03/04/2009 10:15
    TRowanRecord b;
    b.Number = 2;
    b.Date = "03/04/2009 11:15";
    b.RH = "50";
    const QStringList aLines = SimPrint::RowanRecordLines(a);
    const QString aName = "2009-04-03 10-15-00";
    struct TCase
    {
        const char *what;
        QStringList lines;
        QStringList batches;
        const char *error;
    };
    // No particular line closes a record: in reverse order Rh comes last and the record is still
    // stored. Where a print-out ends at a fault, whole records follow it in the input to show that
    // they are not read.
    const TCase cases[] = {
        {"two records", Records({a, b}), Five(aName, "45.5 50", "20.1 20.1", "18.4 18.4", "8 8", "10.4 10.4"), ""},
        {"lines of other kinds between are skipped",
         QStringList{"ROWAN", "", "MEMORY"} + aLines.mid(0, 3) + QStringList{"--", "\x01\x02"} + aLines.mid(3),
         Five(aName, "45.5", "20.1", "18.4", "8", "10.4"), ""},
        {"a kind twice: the later value counts",
         aLines.mid(0, 2) + QStringList{SimPrint::RowanValueLine("Rh", "47.5 %")} + aLines.mid(2),
         Five(aName, "47.5", "20.1", "18.4", "8", "10.4"), ""},
        {"the last of two date lines counts", QStringList{"N000   01/01/2001 01:01"} + aLines,
         Five(aName, "45.5", "20.1", "18.4", "8", "10.4"), ""},
        {"values in any order", QStringList{aLines[0], aLines[5], aLines[4], aLines[3], aLines[2], aLines[1]},
         Five(aName, "45.5", "20.1", "18.4", "8", "10.4"), ""},
        {"a print-out that ends before the first whole record", aLines.mid(0, 5), {}, ""},
        {"a record cut short is dropped", Records({a}) + SimPrint::RowanRecordLines(b).mid(0, 4),
         Five(aName, "45.5", "20.1", "18.4", "8", "10.4"), ""},
        {"an RH line without a blank ends the print-out",
         Records({a}) + QStringList{"N002   " + b.Date, SimPrint::RowanValueLine("Rh", "50")} +
             SimPrint::RowanRecordLines(b).mid(2) + Records({a}),
         Five(aName, "45.5", "20.1", "18.4", "8", "10.4"), ""},
        {"a value that is no number ends the print-out",
         Records({a}) + QStringList{SimPrint::RowanValueLine("Tair", "x C")} + Records({b}),
         Five(aName, "45.5", "20.1", "18.4", "8", "10.4"), ""},
        {"a record without a date line ends the connection", aLines.mid(1), {},
         "'' is not a valid date and time"},
        {"a date that does not read ends the connection",
         Records({a}) + QStringList{"N002   32/04/2009 10:15"} + aLines.mid(1),
         Five(aName, "45.5", "20.1", "18.4", "8", "10.4"), "'32/04/2009 10:15' is not a valid date and time"},
    };
    for (const TCase &c : cases) {
        // A fresh string for each case, because ParseRowan leaves it alone when nothing is raised.
        QString error;
        EXPECT_EQ(ParseRowan(c.lines, &error), c.batches) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(PrintRowan, ALineCutShortLosesTheRecord)
{
    // The gauge stops in the middle of a line: no line end follows.
    QByteArray bytes = SimPrint::Lines(Records({TRowanRecord{}}));
    // Five whole lines and the beginning of the sixth: only the missing line end keeps this from
    // being read as a Delta line.
    bytes += SimPrint::Lines(SimPrint::RowanRecordLines(TRowanRecord{}).mid(0, 5)) + "Delta 1";
    auto i = OnBytes<TVostrelRowanInterface>(bytes);
    TBatchList list;
    EXPECT_TRUE(i->ReadRecord(list));
    // Running out of bytes within a line ends the print-out with false, not with an exception.
    EXPECT_FALSE(i->ReadRecord(list));
    ASSERT_EQ(list.Count(), 5);
    // The five values read before the cut must not leave a row behind: the batch still has only
    // the first record's.
    EXPECT_EQ(list[4]->Rows, 1);
}

// Follows one thread through its states: it collects a print-out, hands over the batches on
// request, polls for the next print-out and finally idles in live mode.
TEST(ThreadPrintRowan, PrintOutThenDownloadRequestThenTheNext)
{
    TRowanPrintRun r;
    ASSERT_TRUE(r.StartListening());
    EXPECT_EQ(r.Sim.HostBaud(), 19200);
    TRowanRecord a, b;
    b.Number = 2;
    b.Date = "03/04/2009 10:20";
    b.Td = "9.5";
    r.Sim.Print(SimPrint::Lines(Records({a, b})), 19200);
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
    // Two records still give one DataIncoming, one Status and one BatchList, since they belong to
    // one print-out.
    EXPECT_EQ(r.Events(), "Connect,DataIncoming,Status,BatchList");
    EXPECT_EQ(r.StatusTexts(), QStringList{"Transfering batch 2009-04-03 10-15-00 ..."});
    EXPECT_EQ(r.Batches(), Five("2009-04-03 10-15-00", "45.5 45.5", "20.1 20.1", "18.4 18.4", "8 9.5", "10.4 10.4"));

    // The panel asks for the batches: they stay until the next print-out.
    r.T->SetState(GaugeState::Download);
    ASSERT_TRUE(r.Log.WaitFor("BatchReadings"));
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetState() == GaugeState::Idle; }));
    EXPECT_EQ(r.Batches().size(), 5);

    // After the download the thread is idle; Poll sets it waiting for a print-out again.
    r.T->SetState(GaugeState::Poll);
    TRowanRecord c;
    c.Date = "05/06/2010 07:08";
    r.Sim.Print(SimPrint::Lines(Records({c})), 19200);
    // The second BatchList is awaited, as the first is already in the log and would satisfy a
    // plain wait at once.
    ASSERT_TRUE(r.Log.WaitFor("BatchList", 2)) << r.Events().toStdString();
    // The new print-out replaces the old batches: five with one row each, not ten, and no rows
    // added to the earlier ones.
    EXPECT_EQ(r.Batches(), Five("2010-06-05 07-08-00", "45.5", "20.1", "18.4", "8", "10.4"));

    // No live readings: the live mode idles.
    r.T->SetRequestedMode(GaugeMode::Live);
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetState() == GaugeState::Live; }));
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}

TEST(ThreadPrintRowan, BytesFromBeforeTheConnectionAreDropped)
{
    TRowanPrintRun r;
    // A record with a date that does not read, waiting in the port: read,
    // it would end the connection.
    TRowanRecord stale;
    // 99 is neither a day nor a month, so the date fails whichever order is used.
    stale.Date = "99/99/2009 10:15";
    r.Sim.Print(SimPrint::Lines(Records({stale})), r.Sim.HostBaud());
    // The stale bytes must have left the simulated gauge before the thread starts. Sent later,
    // they could arrive after the port was emptied and be read as a print-out.
    ASSERT_TRUE(r.Sim.WaitSent());
    ASSERT_TRUE(r.StartListening());
    r.Sim.Print(SimPrint::Lines(Records({TRowanRecord{}})), 19200);
    ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
    EXPECT_EQ(r.Batches(), Five("2009-04-03 10-15-00", "45.5", "20.1", "18.4", "8", "10.4"));
    r.Stop();
    EXPECT_EQ(r.Log.Count("Error"), 0) << r.Errors.join('\n').toStdString();
}

TEST(ThreadPrintRowan, FaultsOfThePrintOut)
{
    enum class Fault { EndsEarly, Garbage, BadDate, Unplugged };
    struct TCase
    {
        Fault what;
        const char *events;   // up to the end of the thread's run, or of the print-out
        int rows;             // of each batch after the print-out; -1: none kept
        const char *error;
    };
    // A cut first record still reports its end with BatchList, but announces no data. A bad date
    // puts Error in the place of BatchList, yet the first record's row is kept.
    const TCase cases[] = {
        {Fault::EndsEarly, "Connect,BatchList", 0, ""},
        {Fault::Garbage, "Connect,DataIncoming,Status,BatchList", 1, ""},
        {Fault::BadDate, "Connect,DataIncoming,Status,Error", 1, "'00/04/2009 10:15' is not a valid date and time"},
        {Fault::Unplugged, "Connect,DataIncoming,Status,BatchList,Error", 2, "Communications Error"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.what));
        // Each case needs a run of its own, since two of the faults end the thread.
        TRowanPrintRun r;
        ASSERT_TRUE(r.StartListening());
        TRowanRecord a, b;
        b.Date = "03/04/2009 10:30";
        QStringList lines;
        switch (c.what) {
        case Fault::EndsEarly: lines = SimPrint::RowanRecordLines(a).mid(0, 4); break;
        // The noise holds a zero byte, so its length of 15 is given explicitly; taken as a plain C
        // string it would end after two bytes.
        case Fault::Garbage:
            // Binary noise lines before the record, then a cut line.
            r.Sim.Print(QByteArray("\x81\xFE\x00\xAAgarbage\r\n\xFF\n", 15), 19200);
            lines = Records({a}) + QStringList{"Tsu"};
            break;
        case Fault::BadDate:
            b.Date = "00/04/2009 10:15";
            lines = Records({a, b});
            break;
        // Two whole records, then three lines of another: the rows expected are 2, as the cut
        // record is dropped.
        case Fault::Unplugged: lines = Records({a, b}) + SimPrint::RowanRecordLines(b).mid(0, 3); break;
        }
        QByteArray bytes = SimPrint::Lines(lines);
        if (c.what == Fault::Garbage)
            bytes.chop(2); // the cut line has no end
        r.Sim.Print(bytes, 19200);
        if (c.what == Fault::Unplugged) {
            // Unplugged after the print-out ended (its last record cut by the
            // silence), while the thread waits for the next one.
            ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
            r.Sim.Hangup();
            ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Events().toStdString();
        } else if (c.what == Fault::BadDate) {
            ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Events().toStdString();
        } else {
            ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString() << r.Errors.join('\n').toStdString();
        }
        // An error also has to end the thread, not only be reported.
        if (*c.error) {
            ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
        }
        r.W.Main.Drain();
        EXPECT_EQ(r.Events(), c.events);
        EXPECT_EQ(r.Errors, *c.error ? QStringList{c.error} : QStringList{});
        const QStringList batches = r.Batches();
        if (c.rows == 0) {
            EXPECT_TRUE(batches.isEmpty());
        } else {
            ASSERT_EQ(batches.size(), 5);
            // In the cases without an error the thread is still running and owns this list, so it
            // is locked while its batches are read.
            std::lock_guard<TBatchList> lock(r.T->BatchList);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(r.T->BatchList[i]->Rows, c.rows);
                EXPECT_FALSE(TThreadGaugeComms::IsCutShort(*r.T->BatchList[i])) << "the print-out had ended";
            }
        }
        r.Stop();
    }
}
