// The header tab: what it shows, the commit rules (values the user did not
// touch keep their precision, a unit change sets its default resolution,
// text that is no number is 0), read-only states, and the custom tags.
#include "tests/app/TestAppEnvironment.h"

#include "app/viewer/UnitFormViewHeader.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitSettings.h"
#include "reports/charts/UnitAnalysisHost.h"

#include <gtest/gtest.h>

#include <tuple>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QToolButton>

namespace ViewHeaderTest {

// Stands in for the analysis host that tells the header which batch is current. A test sets Column
// before it calls SetBatchFile, and HeldColumn then reports the column the form took from here.
class TColumn : public IAnalysisHost
{
public:
    int Column = 0;
    int CurrentColumn() const override { return Column; }
};

// Builds a file in memory whose batches differ only in their description, "coat 1", "coat 2" and
// so on. Limits, offset, note and tags keep their defaults, so a test sets just the values it
// checks.
std::shared_ptr<TBatchFile> CoatingFile(int batches = 1, std::uint8_t units = 0, int resolution = 1)
{
    auto file = std::make_shared<TBatchFile>();
    file->FileName = QStringLiteral("/root/Data/Site/hull.tsd");
    file->FileDate = 100;
    file->FileSize = 100;
    file->FileCount = 1;
    for (int i = 0; i < batches; ++i) {
        TBatchItem *b = file->Batches->Add();
        b->Name = QStringLiteral("hull");
        b->Description = QStringLiteral("coat %1").arg(i + 1);
        b->BatchType = 3;
        b->BatchUnits = units;
        b->BatchResolution = resolution;
        b->GaugeTypeID = QStringLiteral("NO_GAUGE");
        b->SetRowCount(3);
        for (int r = 0; r < 3; ++r) {
            b->SetReadingType(r, TReadingTypeSet{rtReading});
            // The rows get 0.050, 0.051 and 0.052. Stored values are a thousandth of what units
            // code 0 displays, so 0.05 stands for 50 µm.
            b->SetReading(r, 0.05 + 0.001 * r);
        }
        // The count is a field of its own beside the row count, set by hand to match the three
        // rows filled above.
        b->Readings = 3;
    }
    return file;
}

// Holds one form with its host and records its commits: Changes counts the calls of OnBatchChange
// and Saved keeps the file handed over by the latest one.
class Header : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts, such as "50.1", need a decimal point, so the locale is fixed here
        // whatever the machine uses. TearDown sets the C locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        Env = std::make_unique<TAppEnvironment>(false);
        Form = std::make_unique<TFormViewHeader>();
        Form->Host = &Column;
        Form->resize(900, 700);
        Form->OnBatchChange = [this](QObject *, std::shared_ptr<const TBatchFile> file) {
            ++Changes;
            Saved = file;
        };
    }
    void TearDown() override
    {
        // The form goes first, while its host and environment still exist. Left to the destructor,
        // Column would be destroyed before Form, because members are destroyed in reverse order of
        // declaration.
        Form.reset();
        Env.reset();
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // Asks the form at each call, so a check after a commit sees the batch the form holds now, not
    // the object the test once passed in.
    const TBatchItem &B(int i = 0) const { return *Form->BatchFile().Batches->GetItem(i); }

    std::unique_ptr<TAppEnvironment> Env;
    std::unique_ptr<TFormViewHeader> Form;
    TColumn Column;
    int Changes = 0;
    std::shared_ptr<const TBatchFile> Saved;
};

TEST_F(Header, ShowsTheBatchAndKeepsUntouchedValuesExact)
{
    auto file = CoatingFile();
    TBatchItem *b = file->Batches->GetItem(0);
    // Has more decimals than the field shows. Reading the text back would store 0.0501 and lose
    // the rest.
    b->SetHighLimit(0.0501234); // shows as 50.1 µm
    b->SetHighLimitApplied(true);
    b->Offset = 0.0012345;
    Form->SetBatchFile(file, false);
    EXPECT_EQ(Form->EditBatchID->text(), QStringLiteral("hull"));
    EXPECT_EQ(Form->EditReadings->text(), QStringLiteral("3"));
    EXPECT_EQ(Form->EditHighLimit->text(), QStringLiteral("50.1"));
    EXPECT_EQ(Form->LabelHighLimit->text(), QStringLiteral("High Limit (µm):"));
    EXPECT_TRUE(Form->CheckBoxHighLimitApplied->isChecked());
    ASSERT_EQ(Form->ComboBoxUnits->count(), 5);
    EXPECT_EQ(Form->ComboBoxUnits->currentIndex(), 0);
    // Six entries for 0 to 5 decimals, so an index is also the number of decimals: entry 3 is
    // "0.000".
    EXPECT_EQ(Form->ComboBoxResolution->count(), 6);
    EXPECT_EQ(Form->ComboBoxResolution->itemText(3), QStringLiteral("0.000"));
    // isHidden looks at the panel's own state. The form is not shown in this test, so isVisible
    // would be false for a panel that is not hidden too.
    EXPECT_TRUE(Form->PanelSubHeader->isHidden());
    // Leaving the controls untouched changes nothing, to the last decimal.
    Form->EditBatchExit();
    EXPECT_EQ(Changes, 0);
    // Compared exactly on purpose: a trip through the displayed text would change the value. The
    // typed limit below allows for rounding, because it really is converted.
    EXPECT_EQ(B().HighLimit, 0.0501234);
    EXPECT_EQ(B().Offset, 0.0012345);
    // A typed limit is taken from display units; text that is no number is 0.
    Form->EditHighLimit->setText(QStringLiteral("60"));
    Form->EditNominal->setText(QStringLiteral("fifty"));
    Form->CheckBoxNominalApplied->setChecked(true);
    Form->EditBatchExit();
    // Three controls were changed, but one exit commits them together and reports one change.
    EXPECT_EQ(Changes, 1);
    EXPECT_DOUBLE_EQ(B().HighLimit, 0.060);
    EXPECT_EQ(B().Nominal, 0.0);
    EXPECT_TRUE(B().NominalApplied);
    EXPECT_EQ(B().Offset, 0.0012345);
    ASSERT_TRUE(Saved);
    EXPECT_DOUBLE_EQ(Saved->FirstBatch()->HighLimit, 0.060);
    // The commit also writes the field again at the batch's resolution, so "60" becomes "60.0"
    // with one decimal.
    EXPECT_EQ(Form->EditHighLimit->text(), QStringLiteral("60.0"));
}

// The units list is kept from batch to batch of one kind: every batch
// shows the list and the choice that a header seeing it first shows.
TEST_F(Header, TheUnitsListIsThatOfAFreshHeaderFromBatchToBatch)
{
    // Gathers all that must agree between two headers into one tuple, so a single comparison
    // covers texts, choice, codes and editability.
    auto shown = [](TFormViewHeader &h) {
        QStringList texts;
        for (int i = 0; i < h.ComboBoxUnits->count(); ++i)
            texts << h.ComboBoxUnits->itemText(i);
        return std::tuple(texts, h.ComboBoxUnits->currentIndex(), h.UnitCodes(), h.ComboBoxUnits->isEditable());
    };
    // The second 3 loads the same unit again; the other steps change it, to codes above 4 and back
    // to 0. Entries left over from the batch before would make the reused form differ from the
    // fresh one.
    for (const std::uint8_t units : {0, 3, 3, 6, 8, 0, 1}) {
        SCOPED_TRACE(int(units));
        auto file = CoatingFile(1, units, 1);
        Form->SetBatchFile(file, true);
        TFormViewHeader fresh;
        fresh.Host = &Column;
        fresh.SetBatchFile(file, false);
        EXPECT_EQ(shown(*Form), shown(fresh));
        // An index in the list is not itself a unit code; UnitCodes translates it.
        EXPECT_EQ(Form->UnitCodes().at(size_t(Form->ComboBoxUnits->currentIndex())), units);
    }
}

TEST_F(Header, AUnitChangeTakesTheUnitsDefaultResolution)
{
    // Thou at 3 decimals; mils chosen with 4 decimals in the same commit.
    Form->SetBatchFile(CoatingFile(1, 3, 3), false);
    ASSERT_EQ(Form->UnitCodes(), (std::vector<int>{0, 1, 2, 3, 4}));
    Form->ComboBoxUnits->setCurrentIndex(2);
    Form->ComboBoxResolution->setCurrentIndex(4);
    Form->EditBatchExit();
    EXPECT_EQ(B().BatchUnits, 2);
    // The 4 decimals chosen together with the new unit give way to that unit's default of 2. In
    // the next commit the unit stays the same, so the 4 is kept.
    EXPECT_EQ(B().BatchResolution, 2);
    // The resolution alone.
    Form->ComboBoxResolution->setCurrentIndex(4);
    Form->EditBatchExit();
    EXPECT_EQ(B().BatchResolution, 4);
}

TEST_F(Header, ReadOnlyWhereTheFileOrTheBatchTypeSaysSo)
{
    auto climate = CoatingFile();
    climate->Batches->GetItem(0)->BatchType = 8;
    climate->Batches->GetItem(0)->GaugeTypeID = QStringLiteral("VOSTREL_ROWAN_MK3");
    // Fields that take no typing wear the colour of a button.
    const QPalette standard = Form->style()->standardPalette();
    const QColor editable = standard.color(QPalette::Base), readOnly = standard.color(QPalette::Button);
    // If both colours were equal, the background checks below could not tell the two states apart.
    ASSERT_NE(editable, readOnly);
    auto background = [](const QWidget *field) { return field->palette().color(QPalette::Base); };
    Form->SetBatchFile(climate, false);
    EXPECT_TRUE(Form->EditOffset->isReadOnly());
    EXPECT_FALSE(Form->EditHighLimit->isReadOnly());
    EXPECT_EQ(background(Form->EditOffset), readOnly);
    EXPECT_EQ(background(Form->EditHighLimit), editable);
    EXPECT_EQ(background(Form->EditBatchID), readOnly);
    EXPECT_FALSE(Form->PanelSubHeader->isHidden());
    EXPECT_EQ(Form->EditGaugeType->text(), QStringLiteral("None"));

    auto combined = CoatingFile(2);
    combined->Combined = true;
    combined->FileName.clear();
    Form->SetBatchFile(combined, false);
    EXPECT_TRUE(Form->EditHighLimit->isReadOnly());
    EXPECT_TRUE(Form->MemoNote->isReadOnly());
    EXPECT_EQ(background(Form->EditHighLimit), readOnly);
    EXPECT_EQ(background(Form->MemoNote), readOnly);
    EXPECT_FALSE(Form->ComboBoxUnits->isEnabled());
    EXPECT_FALSE(Form->SpeedButtonAddCustomTag->isEnabled());
    EXPECT_TRUE(Form->EditFileLocation->text().isEmpty());
    // Read-only stops the user's typing but not setText, so the field does hold "99" here and the
    // commit itself has to leave the batch alone.
    Form->EditHighLimit->setText(QStringLiteral("99"));
    Form->EditBatchExit();
    EXPECT_EQ(Changes, 0);

    // And back to a file of its own: typing again, in the typing colour.
    Form->SetBatchFile(CoatingFile(), false);
    EXPECT_FALSE(Form->EditHighLimit->isReadOnly());
    EXPECT_EQ(background(Form->EditHighLimit), editable);
    EXPECT_EQ(background(Form->MemoNote), editable);
    EXPECT_EQ(background(Form->EditBatchID), readOnly);
}

TEST_F(Header, NoteDateAndTagsBelongToTheFirstBatch)
{
    auto file = CoatingFile(3);
    file->Batches->GetItem(0)->Tags.Add()->Tag = QStringLiteral("Site");
    // Makes the second batch current, so that edits meant for the first batch and edits meant for
    // the current one land in different places.
    Column.Column = 1;
    Form->SetBatchFile(file, false);
    EXPECT_EQ(Form->HeldColumn(), 1);
    EXPECT_EQ(Form->EditBatchID->text(), QStringLiteral("hull"));
    ASSERT_EQ(Form->TagRows().size(), 1u);
    Form->MemoNote->setPlainText(QStringLiteral("Blasted to Sa 2.5"));
    Form->TagRows()[0].Edit->setText(QStringLiteral("North dock"));
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    Form->DateTimePickerUpdated->setDateTime(when);
    Form->EditHighLimit->setText(QStringLiteral("70"));
    Form->EditBatchExit();
    EXPECT_EQ(B(0).Note, QStringLiteral("Blasted to Sa 2.5"));
    EXPECT_EQ(B(0).Tags.GetItem(0)->Value, QStringLiteral("North dock"));
    EXPECT_EQ(DateTimeToQDateTime(B(0).UpdateDate), when);
    EXPECT_TRUE(B(1).Note.isEmpty());
    // The limit went to the current batch.
    EXPECT_DOUBLE_EQ(B(1).HighLimit, 0.070);
    EXPECT_EQ(B(0).HighLimit, 0.0);
    // Another column of the same file shows that batch.
    Column.Column = 2;
    Form->SetBatchFile(Saved, false);
    EXPECT_EQ(Form->HeldColumn(), 2);
    // The third batch never got a limit. A form still on column 1 would show 70.0.
    EXPECT_EQ(Form->EditHighLimit->text(), QStringLiteral("0.0"));
}

TEST_F(Header, CustomTagsAreAddedRenamedAndDeleted)
{
    Form->show();
    Form->SetBatchFile(CoatingFile(), false);
    // Adding stores the tag at once and opens the rename field on it, so EditTagIndex is 0 until
    // that field is left.
    Form->SpeedButtonAddCustomTagClick();
    ASSERT_EQ(B().Tags.Count(), 1);
    EXPECT_EQ(Form->EditTagIndex(), 0);
    EXPECT_FALSE(Form->EditRenameTag->isHidden());
    Form->EditRenameTag->setText(QStringLiteral("Inspector"));
    Form->EditRenameTagExit();
    EXPECT_EQ(B().Tags.GetItem(0)->Tag, QStringLiteral("Inspector"));
    EXPECT_EQ(Form->TagRows()[0].Label->text(), QStringLiteral("Inspector"));
    EXPECT_EQ(Form->EditTagIndex(), -1);
    // The rows stand at their places below the separator.
    EXPECT_EQ(Form->TagRows()[0].Edit->geometry().left(), 152);
    // The button starts at 14 and moves down 32 for each tag row: 46 with one row, and 14 again
    // once the row is gone.
    EXPECT_EQ(Form->SpeedButtonAddCustomTag->geometry().top(), 32 + 14);
    // Deleting asks first; No keeps the tag.
    Env->Prompts->Answers = {QMessageBox::No};
    Form->DeleteTag(0);
    EXPECT_EQ(B().Tags.Count(), 1);
    Env->Prompts->Answers = {QMessageBox::Yes};
    Form->DeleteTag(0);
    EXPECT_EQ(B().Tags.Count(), 0);
    EXPECT_EQ(Env->Prompts->Messages.last(), QStringLiteral("Are you sure you want to delete this tag?"));
    // The tag leaves the batch at once, but its row may go only when events are processed, so the
    // button's place is checked after this wait.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form->TagRows().empty(); }, 5000));
    EXPECT_EQ(Form->SpeedButtonAddCustomTag->geometry().top(), 14);
}

TEST_F(Header, CurrentDateAndTimeIsStoredWhenThePickerIsLeft)
{
    Form->SetBatchFile(CoatingFile(), false);
    // One second of slack: a time taken at 10.9 s and stored as 10 s would otherwise count as
    // earlier than the start of the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    Form->ActionSetCurrentDateAndTimeExecute();
    // The action fills only the picker; the batch gets the date with the exit that follows.
    EXPECT_EQ(Changes, 0);
    Form->EditBatchExit();
    EXPECT_EQ(Changes, 1);
    EXPECT_GE(DateTimeToQDateTime(B().UpdateDate), before);
}

} // namespace ViewHeaderTest
