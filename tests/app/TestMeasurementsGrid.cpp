// The measurements grid: its line tables in both layouts with several
// batches, the manual-entry line and the new-reading slots, typed edits
// (numbers, dates, ">>", "<<", other text), cancel and uncancel, the offset
// question, and limits drawn red at the batch's resolution.
#include "tests/app/TestAppEnvironment.h"

#include "app/viewer/UnitFormApplyOffset.h"
#include "app/viewer/UnitFormViewMeasurements.h"
#include "app/viewer/UnitMeasurementLines.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitSettings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLocale>

namespace MeasurementsGridTest {

// A TDateTime counts days, with the time of day as the fraction: Day + 0.5 is 15/03/2023 12:00:00,
// the text several tests expect.
constexpr TDateTime Day = 45000; // 15 March 2023

// A coating batch in micrometres at 0.1 resolution; readings are given as
// shown (µm) and stored in millimetres. Kinds: 'R' reading, 'C' cancelled
// reading, 'D' date row, '>' over range.
struct TRowSpec
{
    char Kind;
    // For a 'D' row this is the date itself and not a thickness.
    double Shown;
    TDateTime Stamp = 0;
};

// The batch stays in file.Batches. The returned pointer lets a test add an offset, limits or tags,
// which it does before feeding the file to the form.
TBatchItem *AddBatch(TBatchFile &file, const QString &name, const std::vector<TRowSpec> &rows, bool stamped = false)
{
    TBatchItem *b = file.Batches->Add();
    b->Name = name;
    b->Description = name + QStringLiteral(" wall");
    b->BatchType = 3;
    b->BatchUnits = 0;
    // One decimal is shown: a reading of 11 appears as "11.0".
    b->BatchResolution = 1;
    b->TimeStampedReadings = stamped;
    b->SetRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TRowSpec &r = rows[size_t(i)];
        TReadingTypeSet kind;
        switch (r.Kind) {
        case 'R': kind = {rtReading}; break;
        case 'C': kind = {rtReading, rtCancelled}; break;
        case 'D': kind = {rtDateTime}; break;
        case '>': kind = {rtReading, rtOverRange}; break;
        default: break;
        }
        b->SetReadingType(i, kind);
        // A date is stored as it is, while a reading is divided by 1000, so 10 µm becomes 0.010
        // mm. An over-range row may pass 0, because its type and not its value makes the cell show
        // ">>".
        if (r.Kind == 'D')
            b->SetDataValue(i, r.Shown);
        else
            b->SetReading(i, r.Shown / 1000.0);
        b->SetTimeStamp(i, r.Stamp);
    }
    // Counted after the types are set, since cancelled rows and date rows do not count: a reading,
    // a date row and a reading give 2.
    b->Readings = b->CountedReadings();
    return b;
}

// The name tells the form whether it gets the same file again or another one. The offset test
// relies on this; no file needs to exist at the path.
std::shared_ptr<TBatchFile> NewFile(const QString &name = QStringLiteral("/data/site/a.tsb"))
{
    auto file = std::make_shared<TBatchFile>();
    file->FileName = name;
    file->FileDate = 1;
    file->FileSize = 1;
    file->FileCount = 1;
    return file;
}

// Lists what one batch has on each line: a row index, -1 for nothing, or its own row count for the
// slot that takes a new reading. Three readings beside five give {0, 1, 2, 3, -1, -1}, where 3 is
// the slot.
std::vector<int> Column(const TMeasurementLines &lines, int batch)
{
    std::vector<int> out;
    for (int k = 0; k < lines.LineCount(); ++k)
        out.push_back(lines.GetReadingIndex(batch, k));
    return out;
}

class Grid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sets the decimal point and the day/month/year order that the expected cell texts use.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        Env = std::make_unique<TAppEnvironment>(false);
        Form = std::make_unique<TFormViewMeasurements>();
        Form->resize(600, 400);
        // Keeps the last file the form reported, so a test can feed it back as the viewer would,
        // and counts the reports.
        Form->OnBatchChange = [this](QObject *, std::shared_ptr<const TBatchFile> file) {
            ++Changes;
            Changed = file;
        };
    }
    void TearDown() override
    {
        // The form goes before the environment it was created in. Its callback also points into
        // this fixture.
        Form.reset();
        Env.reset();
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // Feeds a file as the viewer does after saving.
    void Feed(std::shared_ptr<const TBatchFile> file, bool force = false) { Form->SetBatchFile(std::move(file), force); }
    // Types a text into a cell as the grid reports a committed edit.
    QString Type(int col, int row, const QString &text)
    {
        // UserChangedCell takes the text by reference and replaces it with what the cell shows
        // afterwards, so typing "42.26" returns "42.3". Row 0 holds the captions, which makes line
        // k grid row k + 1.
        QString value = text;
        Form->UserChangedCell(col, row, value);
        return value;
    }
    // Reads from the file the form holds at the time of the call, so edits are seen. The file the
    // test built is fed as const.
    const TBatchItem &Batch(int b) const { return *Form->BatchFile().Batches->GetItem(b); }

    std::unique_ptr<TAppEnvironment> Env;
    std::unique_ptr<TFormViewMeasurements> Form;
    int Changes = 0;
    std::shared_ptr<const TBatchFile> Changed;
};

// ---------------------------------------------------------------- layouts

TEST_F(Grid, ReadingNumbersLineUpBatchesAndGiveEachItsSlot)
{
    auto file = NewFile();
    AddBatch(*file, QStringLiteral("A"), {{'R', 10}, {'R', 11}, {'R', 12}});
    AddBatch(*file, QStringLiteral("B"), {{'R', 20}, {'R', 21}, {'R', 22}, {'R', 23}, {'R', 24}});
    Feed(file);
    const TMeasurementLines &lines = Form->Lines();
    // Five lines for the longer batch plus the manual-entry line. Asserted, because the checks
    // below index into these lines.
    ASSERT_EQ(lines.LineCount(), 6);
    EXPECT_FALSE(lines.TimeLayout());
    // The shorter batch's slot is the first empty line after its readings,
    // the longer one's the manual-entry line.
    EXPECT_EQ(Column(lines, 0), (std::vector<int>{0, 1, 2, 3, -1, -1}));
    EXPECT_EQ(Column(lines, 1), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The six lines and the caption row.
    EXPECT_EQ(Form->StringGridData->RowCount(), 7);
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(Form->CellText(0, row), QString::number(row));
    EXPECT_EQ(Form->CellText(0, 6), QString());
    EXPECT_EQ(Form->LastReadingRow(0), 3);
    EXPECT_EQ(Form->LastReadingRow(1), 5);
    EXPECT_EQ(Form->CellText(1, 2), QStringLiteral("11.0"));
    EXPECT_EQ(Form->CellText(2, 5), QStringLiteral("24.0"));
    EXPECT_EQ(Form->CellText(1, 5), QString());
    EXPECT_EQ(Form->CellText(1, 0), QStringLiteral("A\r\nA wall (µm)"));
}

TEST_F(Grid, RowsThatAreNoCountedReadingsTakeUnnumberedLinesOfTheirOwn)
{
    const TDateTime noon = Day + 0.5;
    // Sequence is the zero-based number of a line, with -1 for a line without one. The
    // manual-entry line at the end reports 0, like the first reading.
    struct TCase
    {
        const char *What;
        bool ShowTimeStamp;
        std::vector<TRowSpec> A, B;
        std::vector<int> ColumnA, ColumnB, Sequence;
        bool OneBatch = false; // B is not in the file
    };
    // In the first case A's row 1 is cancelled and gets a line of its own, so B has -1 there and
    // both go on together on the next line. In the case with hidden date rows at both ends, rows 0
    // and 5 get no line, yet the slot is still 6, the batch's row count.
    const TCase cases[] = {
        {"a cancelled reading", false, {{'R', 1}, {'C', 2}, {'R', 3}}, {{'R', 5}, {'R', 6}, {'R', 7}},
         {0, 1, 2, 3, -1}, {0, -1, 1, 2, 3}, {0, -1, 1, 2, 0}},
        {"date rows hidden", false, {{'D', noon}, {'R', 1}, {'R', 2}}, {{'R', 5}, {'R', 6}},
         {1, 2, 3}, {0, 1, 2}, {0, 1, 0}},
        {"date rows shown", true, {{'D', noon}, {'R', 1}, {'R', 2}}, {{'R', 5}, {'R', 6}},
         {0, 1, 2, 3}, {-1, 0, 1, 2}, {-1, 0, 1, 0}},
        {"one batch, date rows hidden", false, {{'D', noon}, {'R', 1}, {'C', 2}, {'R', 3}, {'>', 0}, {'D', noon}}, {},
         {1, 2, 3, 4, 6}, {}, {0, -1, 1, -1, 0}, true},
        {"one batch, date rows shown", true, {{'D', noon}, {'R', 1}, {'C', 2}, {'D', noon}}, {},
         {0, 1, 2, 3, 4}, {}, {-1, 0, -1, -1, 0}, true},
        {"one batch ending in a cancelled reading", false, {{'R', 1}, {'R', 2}, {'C', 3}}, {},
         {0, 1, 2, 3}, {}, {0, 1, -1, 0}, true},
        // Last: the grid it leaves is read below.
        {"an over-range reading", false, {{'R', 1}, {'>', 0}}, {{'R', 5}, {'R', 6}},
         {0, 1, 2, -1}, {0, -1, 1, 2}, {0, -1, 1, 0}},
    };
    for (const TCase &c : cases) {
        // Has to be set before the feed, which lays out the lines by it.
        Settings().GetSetting(QStringLiteral("ShowTimeStamp"))->SetAsBoolean(c.ShowTimeStamp);
        auto file = NewFile();
        AddBatch(*file, QStringLiteral("A"), c.A);
        if (!c.OneBatch)
            AddBatch(*file, QStringLiteral("B"), c.B);
        // Each case's file has the same name, date and size, so the feed is forced to make the
        // form take it anew.
        Feed(file, true);
        const TMeasurementLines &lines = Form->Lines();
        EXPECT_EQ(Column(lines, 0), c.ColumnA) << c.What;
        if (!c.OneBatch)
            EXPECT_EQ(Column(lines, 1), c.ColumnB) << c.What;
        std::vector<int> sequence;
        for (int k = 0; k < lines.LineCount(); ++k)
            sequence.push_back(lines.GetRowSequence(k));
        EXPECT_EQ(sequence, c.Sequence) << c.What;
    }
    // The shown date row says its date; the over-range reading says ">>".
    EXPECT_EQ(Form->CellText(1, 2), QStringLiteral(">>"));
    Settings().GetSetting(QStringLiteral("ShowTimeStamp"))->SetAsBoolean(true);
    auto file = NewFile();
    AddBatch(*file, QStringLiteral("A"), {{'D', noon}, {'R', 1}});
    Feed(file, true);
    EXPECT_EQ(Form->CellText(1, 1), QStringLiteral("15/03/2023 12:00:00"));
    EXPECT_EQ(Form->CellText(0, 1), QString());
}

TEST_F(Grid, TimeStampsShareLinesOnlyWhenExactlyEqual)
{
    // The four times are fractions of the same day. The 1e-9 added to t3 below is about 86
    // microseconds, far above the precision of a double of this size, so the two stamps really
    // differ.
    const TDateTime t0 = Day + 0.25, t1 = Day + 0.30, t2 = Day + 0.35, t3 = Day + 0.40;
    auto file = NewFile();
    AddBatch(*file, QStringLiteral("A"), {{'R', 1, t0}, {'R', 2, t1}, {'R', 3, t2}}, true);
    AddBatch(*file, QStringLiteral("B"), {{'R', 5, t0}, {'R', 6, t2}, {'R', 7, t3}, {'R', 8, t3 + 1e-9}}, true);
    Feed(file);
    const TMeasurementLines &lines = Form->Lines();
    ASSERT_TRUE(lines.TimeLayout());
    EXPECT_EQ(Column(lines, 0), (std::vector<int>{0, 1, 2, 3, -1, -1}));
    EXPECT_EQ(Column(lines, 1), (std::vector<int>{0, -1, 1, 2, 3, 4}));
    EXPECT_EQ(lines.GetRowTime(0), t0);
    EXPECT_EQ(lines.GetRowTime(2), t2);
    EXPECT_EQ(lines.GetRowTime(4), t3 + 1e-9);
    // In this layout the first column shows the line's time in place of a reading number, and is
    // wide enough for it.
    EXPECT_EQ(Form->CellText(0, 2), DateTimeToStr(t1));
    EXPECT_EQ(Form->StringGridData->ColWidths(0), 150);
}

TEST_F(Grid, AFileWithoutRowsIsOneSlotLineAndACombinationGetsNoManualLine)
{
    auto empty = NewFile();
    AddBatch(*empty, QStringLiteral("A"), {});
    Feed(empty);
    ASSERT_EQ(Form->LineCount(), 1);
    EXPECT_EQ(Form->GetReadingIndex(0, 0), 0);
    // The slot shows "M" in the side tag column before anything is typed, and the reading made
    // there keeps that tag.
    EXPECT_EQ(Form->CellText(2, 1), QStringLiteral("M"));
    // Typing a number there makes the first reading, stamped now.
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    EXPECT_EQ(Type(1, 1, QStringLiteral("42.26")), QStringLiteral("42.3"));
    ASSERT_EQ(Batch(0).Rows, 1);
    // The 1e-6 of a day, some 86 milliseconds, leaves room for rounding in the stamp.
    EXPECT_GE(Batch(0).GetTimeStamp(0), before - 1e-6);
    EXPECT_EQ(Batch(0).GetReadingSideTag(0), QStringLiteral("M"));

    auto combined = NewFile(QString());
    combined->Combined = true;
    AddBatch(*combined, QStringLiteral("A"), {{'R', 1}, {'R', 2}});
    Feed(combined);
    // Just the two readings: without the extra line there is no slot to type into, and editing is
    // switched off as well.
    EXPECT_EQ(Form->LineCount(), 2);
    EXPECT_FALSE(Form->StringGridData->Options() & goEditing);
}

// ------------------------------------------------------------------- edits

TEST_F(Grid, TypedTextsChangeTheRowAsTheirKindSays)
{
    const TDateTime noon = Day + 0.5;
    // Kind is compared as a whole set, so a flag that should have gone fails the test just as a
    // missing one does.
    struct TCase
    {
        const char *Text;
        char StartKind;
        TReadingTypeSet Kind; // expected
        double Stored;        // expected value (a date for date rows)
        const char *Shown;
    };
    // A number typed over a cancelled reading revives it, and the full 0.05555 is stored though
    // "55.6" is shown. Other text on a reading row drops rtReading, keeps rtCancelled and stores
    // 0, while on a date row it changes nothing.
    const TCase cases[] = {
        {"55.55", 'C', {rtReading, rtEdited}, 0.05555, "55.6"},
        {">>", 'R', {rtReading, rtEdited, rtOverRange}, 2147483647.0, ">>"},
        {"<<", 'R', {rtReading, rtEdited, rtUnderRange}, -2147483647.0, "<<"},
        {"15/03/2023 12:00:00", 'R', {rtEdited, rtDateTime}, noon, "15/03/2023 12:00:00"},
        {"noise", 'C', {rtEdited, rtCancelled}, 0.0, ""},
        {"noise", 'D', {rtDateTime}, noon, "15/03/2023 12:00:00"},
    };
    // Without this the date row would have no line, and grid row 1 would be the reading after it.
    Settings().GetSetting(QStringLiteral("ShowTimeStamp"))->SetAsBoolean(true);
    for (const TCase &c : cases) {
        auto file = NewFile();
        AddBatch(*file, QStringLiteral("A"), {{c.StartKind, c.StartKind == 'D' ? noon : 20.0}, {'R', 21}});
        Feed(file, true);
        Changes = 0;
        EXPECT_EQ(Type(1, 1, QString::fromLatin1(c.Text)), QString::fromLatin1(c.Shown)) << c.Text;
        EXPECT_EQ(Batch(0).GetReadingType(0), c.Kind) << c.Text;
        EXPECT_DOUBLE_EQ(Batch(0).GetReading(0), c.Stored) << c.Text;
        EXPECT_EQ(Batch(0).Readings, Batch(0).CountedReadings()) << c.Text;
        // One report for each typed text, even for the date row that stays as it was.
        EXPECT_EQ(Changes, 1) << c.Text;
        ASSERT_TRUE(Changed) << c.Text;
        // The edit is already in the file handed to the callback, not just in the form's own copy.
        EXPECT_EQ(Changed->Batches->GetItem(0)->GetReadingType(0), c.Kind) << c.Text;
    }
}

TEST_F(Grid, NumbersAreReadInTheUsersNotation)
{
    // Set after SetUp has built the form, so the notation must be looked up when a text is read
    // and not when the form is made.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto file = NewFile();
    AddBatch(*file, QStringLiteral("A"), {{'R', 20}});
    Feed(file);
    EXPECT_EQ(Type(1, 1, QStringLiteral("12,5")), QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(Batch(0).GetReading(0), 0.0125);
    // A point is no decimal separator here: the text is no number.
    Type(1, 1, QStringLiteral("12.5"));
    // "12.5" is handled like any other text that is no number: the row is no longer a reading.
    EXPECT_FALSE(Batch(0).GetReadingType(0).Contains(rtReading));
}

TEST_F(Grid, ReadingsTypedOneAfterAnotherGoToTheNextSlot)
{
    auto file = NewFile();
    AddBatch(*file, QStringLiteral("A"), {{'R', 10}, {'R', 11}});
    Feed(file);
    // Two readings and the slot, so the slot is on grid row 3.
    ASSERT_EQ(Form->LineCount(), 3);
    Form->StringGridData->SetCol(1);
    Form->StringGridData->SetRow(3);
    Type(1, 3, QStringLiteral("12"));
    // The new reading's line and, after the posted move, the next slot.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form->StringGridData->Row() == 4; }, 5000));
    EXPECT_EQ(Form->GetReadingIndex(0, 3), 3);
    // The cell is open for typing after the move, so a series can be entered without a click
    // between readings.
    EXPECT_TRUE(Form->StringGridData->EditorMode());
    Type(1, 4, QStringLiteral("13"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form->StringGridData->Row() == 5; }, 5000));
    EXPECT_EQ(Batch(0).Rows, 4);
    EXPECT_EQ(Batch(0).CountedReadings(), 4);
    EXPECT_EQ(Form->CellText(1, 4), QStringLiteral("13.0"));
}

// With one batch the columns after the value are its side tag (2), its status letters (3) and its
// tag (4). With two batches, column 2 is the second batch's readings.
TEST_F(Grid, TypeTagAndStatusColumnsOfASingleBatch)
{
    auto file = NewFile();
    TBatchItem *b = AddBatch(*file, QStringLiteral("A"), {{'R', 10}, {'C', 11}});
    b->SetReadingSideTag(0, QStringLiteral("S1"));
    Feed(file);
    EXPECT_EQ(Form->CellText(2, 1), QStringLiteral("S1"));
    EXPECT_EQ(Form->CellText(3, 2), QStringLiteral("C"));
    Type(2, 1, QStringLiteral("Top"));
    Type(4, 1, QStringLiteral("weld"));
    EXPECT_EQ(Batch(0).GetReadingSideTag(0), QStringLiteral("Top"));
    EXPECT_EQ(Batch(0).GetReadingTag(0), QStringLiteral("weld"));
    // The status letters cannot be typed over.
    Changes = 0;
    // The typed text is replaced by the letter the row has, and no change is reported.
    EXPECT_EQ(Type(3, 2, QStringLiteral("X")), QStringLiteral("C"));
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Batch(0).GetReadingTypeLetters(1), QStringLiteral("C"));
}

TEST_F(Grid, CancelAndUncancelActOnReadingsOnly)
{
    // Gives A's date row a line of its own, needed for the cells where cancelling must be
    // disabled.
    Settings().GetSetting(QStringLiteral("ShowTimeStamp"))->SetAsBoolean(true);
    auto file = NewFile();
    AddBatch(*file, QStringLiteral("A"), {{'R', 10}, {'D', Day}, {'R', 12}});
    AddBatch(*file, QStringLiteral("B"), {{'R', 20}});
    Feed(file);
    TMeasurementsStringGrid &grid = *Form->StringGridData;
    struct TCase
    {
        int Col, Row;
        bool Enabled;
    };
    // Lines: 1 both, 2 A's date row, 3 A's reading, 4 manual entry.
    const TCase cases[] = {{1, 1, true}, {2, 1, true}, {1, 2, false}, {2, 2, false},
                           {1, 3, true}, {2, 3, false}, {1, 4, false}};
    // The answer depends on the selected cell, so column and row are both set first. On row 3, A
    // has a reading and B none, hence enabled in column 1 and disabled in column 2.
    for (const TCase &c : cases) {
        grid.SetCol(c.Col);
        grid.SetRow(c.Row);
        EXPECT_EQ(Form->CancelEnabled(), c.Enabled) << c.Col << "," << c.Row;
    }
    grid.SetCol(1);
    grid.SetRow(3);
    Form->CancelReading();
    // Cancelling keeps rtReading and adds rtEdited, which stays after uncancelling: the row does
    // not return to exactly its first type.
    EXPECT_EQ(Batch(0).GetReadingType(2), (TReadingTypeSet{rtReading, rtEdited, rtCancelled}));
    // A counts just the reading 10 now; the date row never counted.
    EXPECT_EQ(Batch(0).Readings, 1);
    EXPECT_EQ(Changes, 1);
    // A cancelled reading stands on a line of its own, without a number.
    EXPECT_EQ(Form->GetRowSequence(2), -1);
    grid.SetRow(3);
    Form->UnCancelReading();
    EXPECT_EQ(Batch(0).GetReadingType(2), (TReadingTypeSet{rtReading, rtEdited}));
    EXPECT_EQ(Batch(0).Readings, 2);
}

TEST_F(Grid, TheOffsetIsAskedForEachNumberUntilTheUserSaysNotToAskAgain)
{
    auto file = NewFile();
    TBatchItem *b = AddBatch(*file, QStringLiteral("A"), {{'R', 10}, {'R', 11}, {'R', 12}});
    // Stored in millimetres like the readings, while the question shows it in the batch's unit.
    b->Offset = 0.002; // 2.0 µm
    Feed(file);
    QStringList questions;
    bool tick = false;
    // Runs in place of the user each time a dialog opens: it notes the question, checks that the
    // box starts unticked and ticks it if wanted. It captures tick by reference, so changing the
    // variable later affects the next dialog. The cast relies on the offset question being the
    // sole dialog here.
    Env->Prompts->OnShowModal = [&](QDialog &dialog) {
        auto &ask = static_cast<TFormApplyOffset &>(dialog);
        questions << ask.LabelQuestion->text();
        EXPECT_FALSE(ask.CheckBoxDoNotAsk->isChecked());
        ask.CheckBoxDoNotAsk->setChecked(tick);
    };
    // No: the typed value stands.
    Env->Prompts->ModalResults = {QDialog::Rejected};
    Type(1, 1, QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(Batch(0).GetReading(0), 0.030);
    EXPECT_FALSE(Batch(0).GetReadingType(0).Contains(rtOffset));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Apply offset of 2.0 µm to this reading?"));
    // The viewer feeds the saved file back; asking goes on.
    Feed(Changed);
    Env->Prompts->ModalResults = {QDialog::Accepted};
    tick = true;
    Type(1, 2, QStringLiteral("30"));
    EXPECT_EQ(questions.size(), 2);
    // 30 µm less the offset of 2 µm is 28 µm, stored as 0.028 mm and marked with rtOffset.
    EXPECT_DOUBLE_EQ(Batch(0).GetReading(1), 0.028);
    EXPECT_TRUE(Batch(0).GetReadingType(1).Contains(rtOffset));
    // Ticked with Yes: never asked again for this file, the offset taken off.
    Feed(Changed);
    Type(1, 3, QStringLiteral("40"));
    EXPECT_EQ(questions.size(), 2);
    // 40 less 2 gives 38 µm, taken off without a question, as the count of two above shows.
    EXPECT_DOUBLE_EQ(Batch(0).GetReading(2), 0.038);
    // Another file asks again.
    auto other = NewFile(QStringLiteral("/data/site/b.tsb"));
    AddBatch(*other, QStringLiteral("B"), {{'R', 10}})->Offset = 0.001;
    Feed(other);
    // Both answers are back at their start: the new file would be asked about, and no offset is
    // applied unasked.
    EXPECT_TRUE(Form->AskOffset());
    EXPECT_FALSE(Form->ApplyOffset());
}

TEST_F(Grid, ReadingsBeyondAppliedLimitsAreRedAtTheShownResolution)
{
    auto file = NewFile();
    // Two values on each side of a rounding step: 50.06 shows as 50.1 and is above the limit of
    // 50.0, and 39.94 shows as 39.9 and is below 40.0.
    TBatchItem *b = AddBatch(*file, QStringLiteral("A"), {{'R', 50.04}, {'R', 50.06}, {'R', 39.96}, {'R', 39.94}});
    b->HighLimit = 0.050;
    b->HighLimitApplied = true;
    b->LowLimit = 0.040;
    b->LowLimitApplied = true;
    Feed(file);
    Form->show();
    // Puts the selection in the slot row and another column, so that its highlight does not cover
    // the cells examined below.
    Form->StringGridData->SetCol(4);
    Form->StringGridData->SetRow(5);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form->isVisible(); }, 5000));
    // Lets pending paint and layout events run before the picture is taken.
    QApplication::processEvents();
    // The viewport is grabbed, not the whole grid, so that cell rectangles can serve as pixel
    // positions. This needs one image pixel per widget pixel.
    const QImage shot = Form->StringGridData->viewport()->grab().toImage();
    auto hasRed = [&](int row) {
        const QRect cell = Form->StringGridData->CellRect(1, row);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // One clearly red pixel is enough. The margins allow for smoothed text edges and
                // leave out black, white and grey.
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    // 50.04 shows as 50.0, the limit itself; 39.96 shows as 40.0.
    EXPECT_FALSE(hasRed(1));
    EXPECT_TRUE(hasRed(2));
    EXPECT_FALSE(hasRed(3));
    EXPECT_TRUE(hasRed(4));
}

} // namespace MeasurementsGridTest
