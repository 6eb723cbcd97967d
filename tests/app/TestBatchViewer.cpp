// The batch viewer as the file pane feeds it: a downloaded batch as a user
// opens it (header facts and statistics checked against figures worked out
// here), the analysis modes, a damaged file, and edits that reach the file
// through the batch saver without losing what a gauge or another program
// wrote meanwhile.
#include "tests/app/TestProgramInTheWindow.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/gauges/UnitFormSelectGauge.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "app/viewer/UnitFormViewOle.h"
#include "app/viewer/UnitFormViewPDF.h"
#include "app/viewer/UnitFormViewBatchImage.h"
#include "app/viewer/UnitFormViewHeader.h"
#include "app/viewer/UnitFormViewMeasurements.h"
#include "controls/bars/UnitVostCoolBar.h"
#include "controls/misc/UnitElidedLabel.h"
#include "controls/misc/UnitNotebookDB.h"
#include "controls/misc/chdXPPanel.h"
#include "controls/tabs/UnitUpDown.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/pictures/UnitVostGraphic.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/settings/UnitSettings.h"
#include "reports/charts/UnitFormAnalysis.h"
#include "reports/charts/UnitFormAnalysisStatistics.h"

#include <gtest/gtest.h>

#include <set>

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPdfWriter>
#include <QTreeView>
#include <QTreeWidget>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>

namespace BatchViewerTest {

// Readings as a coating gauge gives them, in micrometres.
const std::vector<double> Downloaded = {101.3, 98.7, 104.2, 99.9, 102.6, 97.4, 100.8, 103.5, 96.1, 105.0, 99.2, 101.7};

// A batch file as the gauge panel writes a downloaded batch: the gauge's
// identity, probe, limits and time-stamped readings.
void WriteDownloadedBatch(const QString &path)
{
    // Readings and limits are stored at a thousandth of the figure the viewer shows, so 101.3 goes
    // in as 0.1013 and comes back as 101.3 µm. The tests type and compare shown figures and write
    // stored ones, so keep the two scales apart when adding values.
    TBatchItem b;
    b.Description = QStringLiteral("Hull plate 3");
    b.BatchType = 3;
    b.BatchUnits = 0;
    b.BatchResolution = 1;
    b.GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
    b.GaugeSerialNumber = QStringLiteral("AM4-20417");
    b.ProbeSerialNumber = QStringLiteral("PRB1234567");
    b.ProbeType = QStringLiteral("F-Probe");
    // Dates are day counts with the time as a fraction: .375 of a day is 09:00 and .5 is noon.
    // CreationDate and the first time stamp are the same moment.
    b.CreationDate = 45000.375;
    b.UpdateDate = 45000.5;
    b.TimeStampedReadings = true;
    // The limits are 98.0 and 104.0 in shown units, chosen so that two readings of Downloaded lie
    // outside on either side. The statistics test counts those, so changing a limit or a reading
    // changes its expected figures.
    b.SetLowLimit(0.098);
    b.SetLowLimitApplied(true);
    b.SetHighLimit(0.104);
    b.SetHighLimitApplied(true);
    b.SetRowCount(int(Downloaded.size()));
    for (int i = 0; i < int(Downloaded.size()); ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, Downloaded[size_t(i)] / 1000.0);
        // A day has 1440 minutes, so the readings are one minute apart: reading 0 at 09:00,
        // reading 11 at 09:11. Distinct stamps are what the grid's time layout is tested with.
        b.SetTimeStamp(i, 45000.375 + i / 1440.0);
    }
    // The stored total is taken from the rows, so it has to come after the loop has given them
    // their types and values, and before the save.
    b.Readings = b.CountedReadings();
    b.SaveToFile(path);
}

// Writes a plain batch with no gauge identity, limits or time stamps. The values are given as the
// viewer shows them and divided by 1000 for storage, so a test can use the same figures here and
// in its comparison with ShownReadings.
void WriteBatch(const QString &path, const std::vector<double> &shown, const QString &description = QString())
{
    TBatchItem b;
    b.Description = description;
    b.BatchType = 3;
    b.BatchUnits = 0;
    b.BatchResolution = 1;
    b.SetRowCount(int(shown.size()));
    for (int i = 0; i < int(shown.size()); ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, shown[size_t(i)] / 1000.0);
    }
    b.Readings = b.CountedReadings();
    b.SaveToFile(path);
}

// Builds the entry that the file pane would hand to the viewer, with its type worked out from the
// path and its contents loaded. Use it for readable files only: a failed load fails the test,
// which is why the damaged-file test builds its entry by hand.
std::unique_ptr<TFileItem> Entry(const QString &path)
{
    auto item = std::make_unique<TFileItem>();
    item->FileName = path;
    item->FileType = FileTypeOf(false, path);
    // This is EXPECT and not ASSERT because the fatal macros return without a value and so do not
    // compile in a function that returns one. After a failed load the entry is still returned.
    EXPECT_TRUE(item->Load()) << path.toStdString();
    return item;
}

// Gives the counted readings as the user reads them, to one decimal. Rounding to a whole number of
// tenths before dividing by 10 removes the noise of the stored fraction: 0.0333 becomes 333 and
// then exactly the double written as 33.3, so the tests can compare whole vectors with ==.
std::vector<double> ShownReadings(const TBatchItem &b)
{
    std::vector<double> v;
    for (int i = 0; i < b.Rows; ++i)
        if (b.IsCounted(i))
            v.push_back(std::round(b.GetReading(i) * 1000.0 * 10.0) / 10.0);
    return v;
}

// The tabs a user can click in the strip, scrolling it from its start to
// its end: a tab counts when the window shows the whole of it.
std::set<int> ClickEveryTabShown(TVostTab2003 &tabs)
{
    std::set<int> clicked;
    // Rewinds the strip first, since an earlier call may have left it scrolled to its end. One
    // click back per tab bounds the loop, and a strip without a visible scroller needs no
    // rewinding.
    const int count = int(tabs.Tabs().size());
    for (int k = 0; k < count && tabs.Scroller()->isVisible(); ++k)
        tabs.Scroller()->ClickButton(TUDBtnType::btPrev);
    // Bounded at count + 1 passes so that a scroller that stops moving cannot hang the test. A tab
    // may be clicked in several passes; the set keeps it once.
    for (int step = 0; step <= count; ++step) {
        // The visible region leaves out what parent widgets clip, which the strip's own width
        // would not. Adding 1 turns the last visible pixel into an exclusive edge, and a visible
        // scroller moves that edge left to where it starts.
        int room = tabs.visibleRegion().boundingRect().right() + 1;
        if (tabs.Scroller()->isVisible())
            room = std::min(room, tabs.Scroller()->x());
        for (int i = 0; i < count; ++i) {
            const int left = tabs.TabLeft(i);
            // A negative left edge means the tab is scrolled out or cut at the start. At the other
            // end, a tab at 50 with width 80 needs a room of 130; with 120 it waits for a later
            // pass.
            if (left < 0 || left + tabs.TabWidth(i) > room)
                continue;
            // Sends a real mouse click to the middle of the tab, six pixels above the strip's
            // lower edge, so the strip's own hit testing is exercised instead of setting the index
            // directly.
            QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(left + tabs.TabWidth(i) / 2, tabs.height() - 6));
            EXPECT_EQ(tabs.TabIndex(), i);
            clicked.insert(i);
        }
        if (!tabs.Scroller()->isVisible())
            break;
        tabs.Scroller()->ClickButton(TUDBtnType::btNext);
    }
    return clicked;
}

// Runs the viewer as a window of its own over a temporary data folder. Tests write files into
// Data, load them with Open, act on Form, and read the result back through OnDisk, so both what is
// shown and what was written can be checked. The gauge list, settings, locale and batch saver are
// shared by the process, which is why SetUp and TearDown both reset them.
class Viewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dates and numbers are formatted and parsed through the default locale. Fixing it keeps
        // expected texts such as "104.5" and typed values such as "11.5" independent of the
        // machine that runs the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        Env = std::make_unique<TAppEnvironment>(false);
        // The slash at the end matters: the tests build paths as Data + name, with no separator of
        // their own.
        Data = Dir.path() + QStringLiteral("/Data/");
        QDir().mkpath(Data);
        {
            // The inner block frees the lock before the form is made, so nothing the form does
            // while it is being built meets a lock still held here.
            std::lock_guard lock(GaugeList().LockObject());
            GaugeList().Clear();
            GaugeList().DataFolder = Data;
        }
        SetGaugesFileName(Dir.path() + QStringLiteral("/gauges.xml"));
        SetBatchSaver(&Saver);
        Form = std::make_unique<TFormViewBatch>();
        // The form is also the context object, so the connection ends with it and the lambda
        // cannot run later on a fixture that is going away.
        QObject::connect(Form.get(), &TPreviewForm::BatchFileSaved, Form.get(),
                         [this](const TBatchFile &file) { SavedFiles << file.FileName; });
        Form->resize(1100, 700);
        Form->show();
    }
    // The form goes first, while the saver, the gauge list and the environment it was built with
    // still exist. The global saver pointer is cleared next, because Saver is a member and dies
    // with the fixture. The locale is set back because it would otherwise carry over into other
    // tests of the same process.
    void TearDown() override
    {
        Form.reset();
        SetBatchSaver(nullptr);
        {
            std::lock_guard lock(GaugeList().LockObject());
            GaugeList().Clear();
        }
        Env.reset();
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // Loads the named files afresh from disk and passes their ownership to the form. Settings that
    // shape the view, such as "Combine" or "BatchTab", are set by the tests before this call.
    void Open(const QStringList &names, bool climate = false)
    {
        std::vector<std::unique_ptr<TFileItem>> files;
        for (const QString &name : names)
            files.push_back(Entry(Data + name));
        Form->SetBatchFiles(std::move(files), climate);
    }
    // The tabs are 0 for the header, 1 for the picture, 2 for the analysis and 3 for the reports,
    // as the DockedTab checks in the tests show.
    void Tab(int index) { Form->VostTabPreview->SetTabIndex(index); }
    // Reads the file again on every call, so the result is what was really written and not what
    // the viewer holds. The batch is copied out because the local TBatchFile, and the list in it,
    // are gone on return. The index must exist in the file.
    std::unique_ptr<TBatchItem> OnDisk(const QString &name, int batch = 0)
    {
        TBatchFile file;
        file.LoadFromFile(Data + name);
        auto copy = std::make_unique<TBatchItem>();
        copy->Assign(file.Batches->GetItem(batch));
        return copy;
    }
    // A reading typed into the grid as the user leaves its cell.
    void TypeReading(int col, int row, const QString &text)
    {
        QString value = text;
        // Grid rows count from 1 and batch rows from 0, so row 2 changes reading index 1. The text
        // is in shown units: "11.5" is stored as 0.0115. The write to disk happens within this
        // call, so a test has to script any prompt answers beforehand.
        Form->FormViewMeasurements->UserChangedCell(col, row, value);
    }

    QTemporaryDir Dir;
    QString Data;
    std::unique_ptr<TAppEnvironment> Env;
    TThreadBatchSave Saver; // not started: queued copies wait until written
    QStringList SavedFiles; // what the viewer told the pane it wrote
    std::unique_ptr<TFormViewBatch> Form;
};

TEST_F(Viewer, EveryTabCanBeReachedAndClickedInANarrowWindow)
{
    WriteDownloadedBatch(Data + QStringLiteral("Hull 3.tsb"));
    // 1100: the whole strip shows; 800 with the climate gauge's panel, and
    // less: the last tabs need the strip's scroller.
    struct TCase
    {
        int Width;
        bool Climate;
    };
    for (const TCase c : {TCase{1100, false}, TCase{800, false}, TCase{800, true}, TCase{560, false}}) {
        SCOPED_TRACE(c.Width);
        SCOPED_TRACE(c.Climate);
        Form->resize(c.Width, 700);
        Open({QStringLiteral("Hull 3.tsb")}, c.Climate);
        // Lets the resize and the new tabs be laid out before ClickEveryTabShown measures them;
        // tab positions read earlier could belong to the previous width.
        QApplication::processEvents();
        EXPECT_EQ(ClickEveryTabShown(*Form->VostTabPreview), std::set<int>({0, 1, 2, 3}));
    }
}

TEST_F(Viewer, ABatchWithoutACreationDateShowsNone)
{
    struct TCase
    {
        double Created;
        bool Shown;
    };
    // A creation date of 0 stands for no date and has to give an empty field, not day zero
    // formatted as a date. The dated case guards against a field that is simply always empty.
    for (const TCase c : {TCase{0, false}, TCase{45000.375, true}}) {
        SCOPED_TRACE(c.Created);
        const QString name = c.Shown ? QStringLiteral("Dated.tsb") : QStringLiteral("Undated.tsb");
        WriteDownloadedBatch(Data + name);
        {
            // The helper always writes a date, so the file is loaded, given the date of this case
            // and saved again. The block ends before Open, which reads the file anew.
            TBatchItem b;
            b.LoadFromFile(Data + name);
            b.CreationDate = c.Created;
            b.SaveToFile(Data + name);
        }
        Open({name});
        Tab(0);
        const QString shown = Form->FormViewHeader->EditDateCreated->text();
        if (c.Shown) {
            EXPECT_EQ(shown, DateTimeToStr(c.Created));
            EXPECT_TRUE(shown.contains(QStringLiteral("2023"))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, QString());
        }
    }
}

TEST_F(Viewer, ADownloadedBatchShowsItsFactsAndItsStatistics)
{
    WriteDownloadedBatch(Data + QStringLiteral("Hull 3.tsb"));
    // Set before Open so that the analysis pane already finds the choice when it gets the batch;
    // the check further down that the statistics are not hidden depends on it.
    Settings().GetSetting(QStringLiteral("SelectedAnalysisCharts"))->SetAsString(QStringLiteral("1,3,5"));
    Open({QStringLiteral("Hull 3.tsb")});
    Tab(0);
    EXPECT_EQ(Form->DockedTab(), Form->FormViewHeader);
    // The batch ID shown is the file name without its extension. The description in the file is
    // "Hull plate 3", so a mix-up of the two would be seen here.
    EXPECT_EQ(Form->FormViewHeader->EditBatchID->text(), QStringLiteral("Hull 3"));
    EXPECT_EQ(Form->FormViewHeader->EditReadings->text(), QString::number(Downloaded.size()));
    EXPECT_EQ(Form->FormViewHeader->EditProbeSerial->text(), QStringLiteral("PRB1234567"));
    EXPECT_FALSE(Form->FormViewHeader->PanelSubHeader->isHidden());
    EXPECT_EQ(Form->OptionPage, 0);

    // The statistics pane against figures worked out here from the readings.
    Tab(2);
    ASSERT_EQ(Form->DockedTab(), Form->FormAnalysis);
    const TFormAnalysisStatistics &pane = *Form->FormAnalysis->FormStatistics;
    ASSERT_FALSE(pane.isHidden());
    // The figures are computed here in long double, independently of the program's own statistics.
    // The readings add up to 1210.4, which over 12 gives a mean of 100.87, shown as 100.9.
    long double sum = 0;
    double low = Downloaded[0], high = Downloaded[0];
    for (double v : Downloaded) {
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const long double n = Downloaded.size();
    const long double mean = sum / n;
    long double squares = 0;
    for (double v : Downloaded)
        squares += (v - mean) * (v - mean);
    // This is the sample standard deviation, with n - 1. The squares add up to about 82.17; over
    // 11 that gives 2.73, shown as 2.7, while dividing by 12 would give 2.62 and show 2.6, so the
    // check tells the two formulas apart.
    const long double sd = std::sqrt(squares / (n - 1));
    const long double cv = sd * 100 / mean;
    // Rounds to tenths and then prints exactly one decimal, so a whole figure keeps its zero: 105
    // becomes "105.0".
    auto shown = [](long double v) { return QString::number(double(std::round(v * 10) / 10), 'f', 1); };
    using R = TFormAnalysisStatistics;
    EXPECT_EQ(pane.ValueText(R::RowReadings), QString::number(Downloaded.size()));
    EXPECT_EQ(pane.ValueText(R::RowMean), shown(mean) + QStringLiteral(" µm"));
    EXPECT_EQ(pane.ValueText(R::RowStdDev), shown(sd) + QStringLiteral(" µm"));
    // The coefficient of variation is a ratio in percent, about 2.71 here, and its row is expected
    // without a unit, unlike the rows around it.
    EXPECT_EQ(pane.ValueText(R::RowCoefOfVariation), shown(cv));
    EXPECT_EQ(pane.ValueText(R::RowMax), shown(high) + QStringLiteral(" µm"));
    EXPECT_EQ(pane.ValueText(R::RowMin), shown(low) + QStringLiteral(" µm"));
    // 104.2 and 105.0 above 104.0; 96.1 and 97.4 below 98.0.
    EXPECT_EQ(pane.ValueText(R::RowNoAboveLimit), QStringLiteral("2"));
    EXPECT_EQ(pane.ValueText(R::RowNoBelowLimit), QStringLiteral("2"));
    // The grid lines the readings up by their time stamps.
    EXPECT_TRUE(Form->FormViewMeasurements->Lines().TimeLayout());
    // The grid has one line more than there are readings, which agrees with TypeReading counting
    // the rows of readings from 1.
    EXPECT_EQ(Form->FormViewMeasurements->LineCount(), int(Downloaded.size()) + 1);
}

TEST_F(Viewer, AnalysisModesShowDerivedBatchesReadOnly)
{
    WriteBatch(Data + QStringLiteral("a.tsb"), {10, 11, 12, 13, 14, 15}, QStringLiteral("first"));
    WriteBatch(Data + QStringLiteral("b.tsb"), {20, 21, 22, 23, 24, 25}, QStringLiteral("second"));
    // The mode is read when files are given to the viewer, so it is set before Open. The two files
    // of six readings then become one batch of twelve.
    Settings().GetSetting(QStringLiteral("Combine"))->SetAsBoolean(true);
    Open({QStringLiteral("a.tsb"), QStringLiteral("b.tsb")});
    ASSERT_EQ(Form->BatchFile->Batches->Count(), 1);
    EXPECT_TRUE(Form->BatchFile->Combined);
    EXPECT_EQ(Form->BatchFile->FirstBatch()->CountedReadings(), 12);
    // Calls the timer's handler directly, so the mode panel is brought up to date now instead of
    // after a wait.
    Form->TimerUpdateWindowsTimer();
    EXPECT_FALSE(Form->PanelMode->isHidden());
    EXPECT_EQ(Form->LabelMode->text(), QStringLiteral("Multiple batches are being combined into a single batch."));
    // Read-only everywhere, and the picture tab shows nothing for two files.
    EXPECT_TRUE(Form->FormViewHeader->EditHighLimit->isReadOnly());
    Tab(1);
    EXPECT_EQ(Form->DockedTab(), nullptr);

    // SSPC on a two-batch file: spot and group means of each, in order.
    Settings().GetSetting(QStringLiteral("Combine"))->SetAsBoolean(false);
    Settings().GetSetting(QStringLiteral("SSPC"))->SetAsBoolean(true);
    // Three readings make a spot and two spots a group. Batch "first" has the spots 10, 11, 12 and
    // 13, 14, 15 with means 11 and 14, and a group mean of 12.5, the figures checked below.
    Settings().GetSetting(QStringLiteral("PerSpot"))->SetAsInteger(3);
    Settings().GetSetting(QStringLiteral("SpotCount"))->SetAsInteger(2);
    TBatchList two;
    // OnDisk returns a temporary that is destroyed at the end of the statement, so the contents
    // have to be copied into the list's own item rather than the item itself being added.
    two.Add()->Assign(OnDisk(QStringLiteral("a.tsb")).get());
    two.Add()->Assign(OnDisk(QStringLiteral("b.tsb")).get());
    two.SaveToFile(Data + QStringLiteral("pair.tsd"), false);
    Open({QStringLiteral("pair.tsd")});
    const TBatchList &batches = *Form->BatchFile->Batches;
    // Each of the two source batches yields a spot batch and a group batch. This is an ASSERT
    // because the lines below index up to item 3.
    ASSERT_EQ(batches.Count(), 4);
    EXPECT_EQ(batches.GetItem(0)->Description, QStringLiteral("first (Spot Means)"));
    EXPECT_EQ(batches.GetItem(1)->Description, QStringLiteral("first (Group Means)"));
    EXPECT_EQ(batches.GetItem(2)->Description, QStringLiteral("second (Spot Means)"));
    EXPECT_EQ(batches.GetItem(3)->Description, QStringLiteral("second (Group Means)"));
    EXPECT_EQ(ShownReadings(*batches.GetItem(0)), (std::vector<double>{11, 14}));
    EXPECT_EQ(ShownReadings(*batches.GetItem(1)), (std::vector<double>{12.5}));
    EXPECT_TRUE(Form->BatchFile->Combined);
    EXPECT_EQ(Form->OptionPage, 1);
    EXPECT_EQ(Form->LabelColumnNumber->text(), QStringLiteral("Column 1 of 4"));
    // With the "Reports" tab current the navigation gives way.
    Tab(3);
    EXPECT_EQ(Form->NotebookBatchOption->PageIndex(), 2);
}

TEST_F(Viewer, ADamagedFileOpensAsAnError)
{
    WriteBatch(Data + QStringLiteral("good.tsb"), {10, 11, 12});
    QFile::copy(Data + QStringLiteral("good.tsb"), Data + QStringLiteral("cut.tsb"));
    // Half of a valid file keeps its beginning but lacks the rest, as after an interrupted copy.
    // The type is then set by hand below, so that it is Load that fails and not the recognition of
    // the file.
    QFile::resize(Data + QStringLiteral("cut.tsb"), QFileInfo(Data + QStringLiteral("cut.tsb")).size() / 2);
    auto entry = std::make_unique<TFileItem>();
    entry->FileName = Data + QStringLiteral("cut.tsb");
    entry->FileType = FileTypes::SingleBatch;
    EXPECT_FALSE(entry->Load());
    std::vector<std::unique_ptr<TFileItem>> files;
    files.push_back(Entry(Data + QStringLiteral("good.tsb")));
    // The unreadable path goes in as the third argument, beside a good file. The error takes
    // precedence: no batch is shown, not even the good one, and the tabs are disabled. Only the
    // start of the message is compared, as the rest gives the reader's reason.
    Form->SetBatchFiles(std::move(files), false, {Data + QStringLiteral("cut.tsb")});
    EXPECT_TRUE(Form->ErrorText().startsWith(QStringLiteral("The batch file \"cut.tsb\" could not be read: ")))
        << Form->ErrorText().toStdString();
    EXPECT_EQ(Form->DockedTab(), Form->LabelError);
    EXPECT_EQ(Form->BatchFile->Batches->Count(), 0);
    EXPECT_FALSE(Form->VostTabPreview->isEnabled());
    // The next good selection shows again.
    Open({QStringLiteral("good.tsb")});
    EXPECT_TRUE(Form->ErrorText().isEmpty());
    EXPECT_EQ(Form->BatchFile->Batches->Count(), 1);
}

TEST_F(Viewer, AnEditIsWrittenWithTheLiveReadingsThatArrivedMeanwhile)
{
    WriteBatch(Data + QStringLiteral("live.tsb"), {10, 11, 12});
    Open({QStringLiteral("live.tsb")});
    // A gauge appends two live readings; they wait in the saver's queue.
    ASSERT_TRUE(Saver.AppendLiveReading(Data + QStringLiteral("live.tsb"), 0.013, TReadingTypeSet{rtReading},
                                        QStringLiteral("L"), 45001));
    ASSERT_TRUE(Saver.AppendLiveReading(Data + QStringLiteral("live.tsb"), 0.014, TReadingTypeSet{rtReading},
                                        QStringLiteral("L"), 45002));
    // The user corrects reading 2 in the grid, which still shows three.
    TypeReading(1, 2, QStringLiteral("11.5"));
    const auto onDisk = OnDisk(QStringLiteral("live.tsb"));
    const TBatchItem &disk = *onDisk;
    // The edit has to be applied on top of the queued state. Writing the viewer's own three rows
    // would lose 13 and 14, and writing the queued copy alone would lose 11.5.
    EXPECT_EQ(ShownReadings(disk), (std::vector<double>{10, 11.5, 12, 13, 14}));
    EXPECT_TRUE(disk.GetReadingType(1).Contains(rtEdited));
    EXPECT_EQ(disk.Readings, 5);
    {
        // The queued copies were older than what was written: none is left
        // to write over it.
        std::lock_guard guard(Saver.Queue.LockObject());
        EXPECT_EQ(Saver.Queue.Count(), 0);
    }
    // The viewer takes over the merged result, so it shows the two live readings as well, and the
    // pane is told of one saved file, not one for each source of change.
    EXPECT_EQ(ShownReadings(*Form->BatchFile->FirstBatch()), (std::vector<double>{10, 11.5, 12, 13, 14}));
    EXPECT_EQ(SavedFiles, QStringList{Data + QStringLiteral("live.tsb")});
    // A live reading after the edit starts from the edited file.
    ASSERT_TRUE(Saver.AppendLiveReading(Data + QStringLiteral("live.tsb"), 0.015, TReadingTypeSet{rtReading},
                                        QString(), 45003));
    // Does the work of the unstarted saver thread by hand: Cycle is called until it returns false,
    // and only then can the file be compared.
    while (Saver.Cycle()) {
    }
    EXPECT_EQ(ShownReadings(*OnDisk(QStringLiteral("live.tsb"))), (std::vector<double>{10, 11.5, 12, 13, 14, 15}));
}

TEST_F(Viewer, AnEditKeepsWhatTheLoggerWroteToAClimateFile)
{
    TBatchList climate;
    for (int b = 0; b < 2; ++b) {
        TBatchItem *item = climate.Add();
        item->BatchType = 8;
        item->BatchUnits = 5;
        item->BatchResolution = 1;
        item->Description = QStringLiteral("channel %1").arg(b + 1);
        item->SetRowCount(2);
        for (int r = 0; r < 2; ++r) {
            item->SetReadingType(r, TReadingTypeSet{rtReading});
            // Channel 1 holds 20 and 21, channel 2 holds 21 and 22. These values are stored as
            // they are, without the factor of 1000 used for the thickness batches.
            item->SetReading(r, 20.0 + b + r);
        }
        item->Readings = 2;
    }
    const QString path = Data + QStringLiteral("site.tse");
    climate.SaveToFile(path, false);
    Open({QStringLiteral("site.tse")}, true);
    EXPECT_FALSE(Form->PanelGaugeRowan->isHidden());
    // The logger adds a sample to every channel and queues the file.
    TFileItem own;
    ASSERT_TRUE(Saver.UpdateLoggerFile(path, own, [](TFileItem &item) {
        for (int b = 0; b < item.Batches()->Count(); ++b) {
            TBatchItem *channel = item.Batches()->GetItem(b);
            // The old row count is the index of the new row, so it is read before SetRowCount
            // raises it.
            const int row = channel->Rows;
            channel->SetRowCount(row + 1);
            channel->SetReadingType(row, TReadingTypeSet{rtReading});
            channel->SetReading(row, 30.0 + b);
        }
        return true;
    }));
    // The user writes a note in the header.
    Tab(0);
    Form->FormViewHeader->MemoNote->setPlainText(QStringLiteral("Tank 4, north side"));
    // Leaving the field is what commits an edit in the header; setting the text alone writes
    // nothing, so the exit handler is called here as it would be when the focus moves on.
    Form->FormViewHeader->EditBatchExit();
    TBatchFile disk;
    disk.LoadFromFile(path);
    ASSERT_EQ(disk.Batches->Count(), 2);
    for (int b = 0; b < 2; ++b) {
        // Three rows are the two original ones and the logger's sample, which so far was only
        // queued. Together with the note this shows that the edit was added to the queued state,
        // and in both channels.
        EXPECT_EQ(disk.Batches->GetItem(b)->Rows, 3) << b;
        EXPECT_EQ(disk.Batches->GetItem(b)->Note, QStringLiteral("Tank 4, north side")) << b;
    }
}

TEST_F(Viewer, AnEditByAnotherProgramIsKeptOrAskedAbout)
{
    const QString path = Data + QStringLiteral("shared.tsb");
    WriteBatch(path, {10, 11, 12});
    Open({QStringLiteral("shared.tsb")});
    // Another program changes the note and reading 3, keeping the file's size.
    {
        auto other = OnDisk(QStringLiteral("shared.tsb"));
        // Since the file keeps its size, a comparison of sizes alone would miss this change.
        // Reading index 2 becomes 19 in shown units.
        other->Note = QStringLiteral("xx");
        other->SetReading(2, 0.019);
        other->SaveToFile(path);
    }
    // The user sets a limit and corrects reading 1: both sides' changes stay.
    Tab(0);
    Form->FormViewHeader->EditHighLimit->setText(QStringLiteral("15"));
    Form->FormViewHeader->EditBatchExit();
    // The viewer still holds the values it opened with, so each edit has to be merged by what
    // changed: the limit and reading 1 from here, the note and reading 3 from the other program.
    // As nothing was changed on both sides, no question may be asked.
    TypeReading(1, 1, QStringLiteral("10.5"));
    auto disk = OnDisk(QStringLiteral("shared.tsb"));
    EXPECT_EQ(disk->Note, QStringLiteral("xx"));
    EXPECT_DOUBLE_EQ(disk->HighLimit, 0.015);
    EXPECT_EQ(ShownReadings(*disk), (std::vector<double>{10.5, 11, 19}));
    EXPECT_TRUE(Env->Prompts->Messages.isEmpty());

    // Both change reading 2: the user is asked. Cancel leaves the file as the
    // other program wrote it and shows that.
    {
        auto other = OnDisk(QStringLiteral("shared.tsb"));
        other->SetReading(1, 0.0333);
        other->SaveToFile(path);
    }
    // The prompt is answered from this list during TypeReading, so the answer has to be in place
    // before the edit.
    Env->Prompts->Answers = {QMessageBox::Cancel};
    TypeReading(1, 2, QStringLiteral("44"));
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    EXPECT_TRUE(Env->Prompts->Messages[0].contains(QStringLiteral("readings of batch shared")))
        << Env->Prompts->Messages[0].toStdString();
    EXPECT_EQ(ShownReadings(*OnDisk(QStringLiteral("shared.tsb"))), (std::vector<double>{10.5, 33.3, 19}));
    // After Cancel the viewer drops the typed 44 and shows 33.3 from the disk. That value is then
    // what the next edit is compared against.
    EXPECT_EQ(ShownReadings(*Form->BatchFile->FirstBatch()), (std::vector<double>{10.5, 33.3, 19}));
    // Asked again, Yes: this edit wins the clash, and a note written there stays.
    {
        auto other = OnDisk(QStringLiteral("shared.tsb"));
        // The other program moves on from 33.3 to 55.5 while the user types 44, so the same
        // reading clashes again. Yes settles only the clash: 44 replaces 55.5, but the note
        // "checked" was changed on one side alone and is kept.
        other->SetReading(1, 0.0555);
        other->Note = QStringLiteral("checked");
        other->SaveToFile(path);
    }
    Env->Prompts->Answers = {QMessageBox::Yes};
    TypeReading(1, 2, QStringLiteral("44"));
    disk = OnDisk(QStringLiteral("shared.tsb"));
    EXPECT_EQ(ShownReadings(*disk), (std::vector<double>{10.5, 44, 19}));
    EXPECT_EQ(disk->Note, QStringLiteral("checked"));
    // The messages add up over the whole test: one from the cancelled edit and one from this.
    EXPECT_EQ(Env->Prompts->Messages.size(), 2);
}

TEST_F(Viewer, AFileGoneOrDamagedOnDiskIsAskedAboutBeforeItIsWritten)
{
    const QString path = Data + QStringLiteral("gone.tsb");
    WriteBatch(path, {10, 11});
    Open({QStringLiteral("gone.tsb")});
    QFile::remove(path);
    Env->Prompts->Answers = {QMessageBox::No};
    TypeReading(1, 1, QStringLiteral("12"));
    // No must leave the file absent; recreating it would undo a deletion the user has just
    // declined to undo.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(Env->Prompts->Messages.last().contains(QStringLiteral("no longer exists")));
    // The viewer shows the file as it had it.
    EXPECT_EQ(ShownReadings(*Form->BatchFile->FirstBatch()), (std::vector<double>{10, 11}));
    // With Yes the file is written anew from what the viewer holds, including the row that was not
    // edited, so the result is 12 and 11.
    Env->Prompts->Answers = {QMessageBox::Yes};
    TypeReading(1, 1, QStringLiteral("12"));
    EXPECT_EQ(ShownReadings(*OnDisk(QStringLiteral("gone.tsb"))), (std::vector<double>{12, 11}));

    // Thirty bytes are too few to be read as a batch, so there is nothing on disk to merge the
    // edit with. The unchanged size at the end shows that No left the remains as they were.
    QFile::resize(path, 30);
    Env->Prompts->Answers = {QMessageBox::No};
    TypeReading(1, 2, QStringLiteral("13"));
    EXPECT_TRUE(Env->Prompts->Messages.last().contains(QStringLiteral("can no longer be read")));
    EXPECT_EQ(QFileInfo(path).size(), 30);
}

TEST_F(Viewer, NoteAndTagsOfAMultiBatchFileGoToEveryBatch)
{
    TBatchList three;
    for (int b = 0; b < 3; ++b) {
        TBatchItem *item = three.Add();
        item->BatchType = 3;
        item->BatchResolution = 1;
        item->SetRowCount(1);
        item->SetReadingType(0, TReadingTypeSet{rtReading});
        item->SetReading(0, 0.01 * (b + 1));
        item->Readings = 1;
    }
    three.SaveToFile(Data + QStringLiteral("three.tsd"), false);
    Open({QStringLiteral("three.tsd")});
    // Columns are numbered from 0 in the code and from 1 in the caption. The middle batch is made
    // current so that the note and tag below are seen to reach the batches on both sides of it.
    Form->SetCurrentColumn(1);
    EXPECT_EQ(Form->LabelColumnNumber->text(), QStringLiteral("Column 2 of 3"));
    Tab(0);
    Form->FormViewHeader->MemoNote->setPlainText(QStringLiteral("one note"));
    // Adding a tag takes three steps: create it, type its name into the rename field, and leave
    // that field, which commits the name.
    Form->FormViewHeader->SpeedButtonAddCustomTagClick();
    Form->FormViewHeader->EditRenameTag->setText(QStringLiteral("Crew"));
    Form->FormViewHeader->EditRenameTagExit();
    for (int b = 0; b < 3; ++b) {
        const auto onDisk = OnDisk(QStringLiteral("three.tsd"), b);
        const TBatchItem &disk = *onDisk;
        EXPECT_EQ(disk.Note, QStringLiteral("one note")) << b;
        ASSERT_EQ(disk.Tags.Count(), 1) << b;
        EXPECT_EQ(disk.Tags.GetItem(0)->Tag, QStringLiteral("Crew")) << b;
    }
    // Renaming the current batch's description from the navigation.
    Form->LabelBatchDescriptionClick();
    ASSERT_FALSE(Form->EditRenameHeader->isHidden());
    Form->EditRenameHeader->setText(QStringLiteral("middle coat"));
    Form->EditRenameHeaderCommit();
    // Unlike the note and the tags, the description is looked up in the current batch, index 1,
    // where the navigation's rename field puts it.
    EXPECT_EQ(OnDisk(QStringLiteral("three.tsd"), 1)->Description, QStringLiteral("middle coat"));
    EXPECT_EQ(Form->LabelBatchDescription->text(), QStringLiteral("middle coat"));
}

TEST_F(Viewer, TheLiveReadingIsRedAboveTheLimitAndDashesOverRange)
{
    WriteDownloadedBatch(Data + QStringLiteral("linked.tsb"));
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeList().Add();
        gauge->GaugeID = 7;
        gauge->Description = QStringLiteral("Aspen 7");
        // The gauge names its batch file without a folder; the viewer finds the link by matching
        // it with the shown file under the gauge list's data folder.
        gauge->BatchFileName = QStringLiteral("linked.tsb");
    }
    Open({QStringLiteral("linked.tsb")});
    EXPECT_EQ(Form->LinkedGaugeID, 7);
    EXPECT_EQ(Form->LabelGaugeName->text(), QStringLiteral("Aspen 7"));
    // 0.10449 is 104.49, shown as 104.5. That is above the high limit of 104.0 written by
    // WriteDownloadedBatch, so the value turns red.
    Form->ShowReading(7, TReadingTypeSet{rtReading}, 0.10449);
    EXPECT_EQ(Form->LabelReadingValue->text(), QStringLiteral("104.5"));
    EXPECT_TRUE(Form->LabelReadingValue->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(Form->LabelReadingUnits->text(), QStringLiteral("µm"));
    // Exactly at the limit once rounded: not red.
    Form->ShowReading(7, TReadingTypeSet{rtReading}, 0.10404);
    // 0.10404 is 104.04 unrounded, which is above 104.0, but it is shown as 104.0. The colour
    // follows the figure the user sees, so it must not be red.
    EXPECT_FALSE(Form->LabelReadingValue->styleSheet().contains(QStringLiteral("red")));
    // The value sent with the over-range flag is the largest signed 32-bit integer and no
    // measurement. The flag has to be looked at before the limit, or this number would be shown
    // and turn red.
    Form->ShowReading(7, TReadingTypeSet{rtReading, rtOverRange}, 2147483647.0);
    EXPECT_EQ(Form->LabelReadingValue->text(), QStringLiteral("---"));
    EXPECT_FALSE(Form->LabelReadingValue->styleSheet().contains(QStringLiteral("red")));
    // Another gauge's reading is not shown.
    Form->ShowReading(8, TReadingTypeSet{rtReading}, 0.1);
    EXPECT_EQ(Form->LabelReadingValue->text(), QStringLiteral("---"));
}

// A connection panel as the viewer sees it, with a download thread that is
// made but never started.
class TIdleThread : public TThreadGaugeComms
{
public:
    explicit TIdleThread(std::int32_t key) : TThreadGaugeComms(key, 8, 1) {}
    // The thread is stopped here and not left to the base class: by the time a base destructor
    // runs, the derived part with its Execute override is already gone.
    ~TIdleThread() override { TerminateAndWait(); }

protected:
    void Execute() override {}
};

class TFakePanel : public QObject, public IGaugePanelLink
{
public:
    // Stands in for the panel's state, which the test changes by hand: it starts at 3 and is set
    // to 1 once the gauge is to count as connected. The connect and disconnect calls are only
    // recorded and do not alter it.
    int Status = 3;
    std::unique_ptr<TIdleThread> Running;
    QList<int> Connects;
    int Disconnects = 0;
    int ConnectionStatus() const override { return Status; }
    // The caller gets a plain pointer; the panel keeps ownership, and the result is null until the
    // test creates a thread.
    TThreadGaugeComms *Thread() const override { return Running.get(); }
    bool GaugeConnectable() override { return true; }
    void ConnectGauge(int mode, bool) override { Connects << mode; }
    void DisconnectGauge(bool) override { ++Disconnects; }
};

TEST_F(Viewer, AGaugeIsChosenConnectedAndSetToLogIntoTheShownFile)
{
    TFakePanel panel;
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeList().Add();
        gauge->GaugeID = 5;
        gauge->Description = QStringLiteral("Rowan on the deck");
        // The list now points to a panel on this function's stack. The pointer is taken out again
        // at the end of the test, since the list itself lives on until TearDown.
        gauge->CommsForm = &panel;
        gauge->Interval = 0;
        gauge->IntervalType = 1;
    }
    TBatchList climate;
    TBatchItem *channel = climate.Add();
    channel->BatchType = 8;
    climate.SaveToFile(Data + QStringLiteral("deck.tse"), false);
    Open({QStringLiteral("deck.tse")}, true);
    EXPECT_EQ(Form->LabelGaugeNameRowan->text(), QStringLiteral("Click here to select an\r\nVostrel Rowan/3 gauge"));
    int linkChanges = 0;
    QObject::connect(Form.get(), &TPreviewForm::GaugeLinkChanged, Form.get(), [&] { ++linkChanges; });
    // The gauge dialog asks for climate gauges; the user picks gauge 5.
    int asked = -1;
    // Runs in place of the modal dialog, which would otherwise wait for a user. The cast picks out
    // the gauge dialog and ignores others; asked starts at -1, so the check below fails if that
    // dialog never came up.
    Env->Prompts->OnShowModal = [&](QDialog &dialog) {
        if (auto *select = qobject_cast<TFormSelectGauge *>(&dialog)) {
            asked = select->RequiredFlags;
            EXPECT_EQ(select->SelectedGaugeID, -1);
            select->SelectedGaugeID = 5;
        }
    };
    Form->LabelReadingValueClick(1);
    EXPECT_EQ(asked, 0x40);
    EXPECT_EQ(Form->LinkedGaugeID, 5);
    EXPECT_EQ(Form->LabelGaugeNameRowan->text(), QStringLiteral("Rowan on the deck"));
    EXPECT_EQ(linkChanges, 1);
    EXPECT_EQ(panel.Connects, QList<int>{1}); // live readings
    {
        std::lock_guard lock(GaugeList().LockObject());
        EXPECT_EQ(GaugeList().FindByGaugeID(5)->BatchFileName, QStringLiteral("deck.tse"));
    }
    // Connected: logging starts with the interval chosen in its dialog.
    panel.Running = std::make_unique<TIdleThread>(5);
    panel.Status = 1;
    // Called by hand because the panel's status was changed behind the viewer's back; the enabled
    // states below follow from status 1 and a thread with no logging interval yet.
    Form->UpdateActions();
    EXPECT_FALSE(Form->ActionConnect->isEnabled());
    EXPECT_TRUE(Form->ActionDisconnect->isEnabled());
    EXPECT_TRUE(Form->ActionStartLogging->isEnabled());
    EXPECT_FALSE(Form->ActionStopLogging->isEnabled());
    Env->Prompts->OnShowModal = [&](QDialog &dialog) {
        if (auto *interval = qobject_cast<TFormSetInterval *>(&dialog)) {
            // The gauge was stored with an interval of 0, and the dialog raises that to its
            // minimum of 1.
            EXPECT_EQ(interval->Interval(), 1); // at least 1
            interval->SetInterval(30);
            interval->SetIntervalType(0);
        }
    };
    Form->ActionStartLogging->trigger();
    // The 30 entered with interval type 0 reaches the thread multiplied by 1000, while the gauge
    // list keeps the 30 as entered. Stopping sets the thread's interval to 0.
    EXPECT_EQ(panel.Running->GetLoggingInterval(), 30000u);
    {
        std::lock_guard lock(GaugeList().LockObject());
        EXPECT_TRUE(GaugeList().FindByGaugeID(5)->LoggingEnabled);
        EXPECT_EQ(GaugeList().FindByGaugeID(5)->Interval, 30);
    }
    EXPECT_TRUE(Form->ActionStopLogging->isEnabled());
    Form->ActionStopLogging->trigger();
    EXPECT_EQ(panel.Running->GetLoggingInterval(), 0u);
    Form->ActionDisconnect->trigger();
    EXPECT_EQ(panel.Disconnects, 1);
    {
        std::lock_guard lock(GaugeList().LockObject());
        // Must happen before panel goes out of scope, or TearDown would clear a list that still
        // refers to a destroyed object.
        GaugeList().FindByGaugeID(5)->CommsForm = nullptr;
    }
}

TEST_F(Viewer, TheTabChoiceIsRemembered)
{
    WriteBatch(Data + QStringLiteral("a.tsb"), {10});
    // Set before Open to show that the stored tab is restored; the later switch to tab 1 shows
    // that a change is stored at once.
    Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(3);
    Open({QStringLiteral("a.tsb")});
    EXPECT_EQ(Form->VostTabPreview->TabIndex(), 3);
    EXPECT_EQ(Form->DockedTab(), Form->FormViewReport);
    Tab(1);
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("BatchTab"))->GetAsInteger(), 1);
    EXPECT_EQ(Form->DockedTab(), Form->FormViewBatchImage);
}

TEST_F(Viewer, PicturesAreShownAtMostScreenSizedAndImportedIntoEveryBatch)
{
    // The picture is scaled by the smaller ratio: 1000/4000 is 0.25 and 800/1000 is 0.8, so 4000 x
    // 1000 becomes 1000 x 250. The second case fits already and must not be enlarged.
    EXPECT_EQ(TFormViewBatchImage::RenderSize(QSize(4000, 1000), QSize(1000, 800)), QSize(1000, 250));
    EXPECT_EQ(TFormViewBatchImage::RenderSize(QSize(400, 200), QSize(1000, 800)), QSize(400, 200));
    TBatchList two;
    for (int b = 0; b < 2; ++b)
        two.Add()->BatchType = 3;
    two.SaveToFile(Data + QStringLiteral("pic.tsd"), false);
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = Dir.path() + QStringLiteral("/site.bmp");
    ASSERT_TRUE(picture.save(file));
    Open({QStringLiteral("pic.tsd")});
    Tab(1);
    TFormViewBatchImage &tab = *Form->FormViewBatchImage;
    EXPECT_EQ(tab.PanelImageImport->text(), QStringLiteral("Right click to import an image into the batch"));
    tab.PopupMenuImagePopup();
    EXPECT_EQ(tab.ActionImportImage->text(), QStringLiteral("Import Image..."));
    EXPECT_FALSE(tab.ActionRemoveImage->isEnabled());
    // Answers the file dialog with a fixed path and leaves the other prompts to the scripted base
    // class.
    struct TPicturePrompts : TScriptedPrompts
    {
        QString File;
        QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return File; }
    };
    auto prompts = std::make_shared<TPicturePrompts>();
    prompts->File = file;
    auto previous = SetPromptService(prompts);
    tab.ActionImportImageExecute();
    // The earlier prompt service is put back right after the import, so later prompts go to the
    // environment's own script again.
    SetPromptService(previous);
    EXPECT_EQ(tab.Rendered().size(), QSize(64, 32));
    TBatchFile disk;
    disk.LoadFromFile(Data + QStringLiteral("pic.tsd"));
    EXPECT_EQ(disk.FirstBatch()->Picture->GetWidth(), 64);
    // The menu's captions are worked out when it pops up, so the handler is run again after the
    // import to see "Import" turn into "Replace".
    tab.PopupMenuImagePopup();
    EXPECT_EQ(tab.ActionImportImage->text(), QStringLiteral("Replace Image..."));
    tab.ActionRemoveImageExecute();
    disk.LoadFromFile(Data + QStringLiteral("pic.tsd"));
    EXPECT_EQ(disk.FirstBatch()->Picture->GetWidth(), 0);
    EXPECT_TRUE(tab.Rendered().isNull());
}

// The viewer where the user meets it: in the file pane of the main window.
class ViewerInTheWindow : public TProgramInTheWindowTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first: it sets Data, from which the folder below is made.
        TProgramInTheWindowTest::SetUp();
        QDir().mkpath(Data + QStringLiteral("Downloads"));
    }
    // Hides the base class's Start and extends it by showing the download folder. Tests write
    // their files and settings first, so that the window finds them when it comes up. A fatal
    // failure only leaves the function it occurs in, hence the wrappers, and dialogs recorded
    // during start-up are cleared so that they do not count in the test.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(TProgramInTheWindowTest::Start());
        ASSERT_NO_FATAL_FAILURE(ShowDownloads());
        Env->Prompts->Dialogs.clear();
    }
};

TEST_F(ViewerInTheWindow, ADownloadedBatchSelectedInTheFilePaneShowsInTheViewer)
{
    WriteDownloadedBatch(Data + QStringLiteral("Downloads/Hull 3.tsb"));
    Settings().GetSetting(QStringLiteral("SelectedAnalysisCharts"))->SetAsString(QStringLiteral("1,5"));
    Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(0);
    Start();
    Select(QStringLiteral("Hull 3.tsb"));
    TFormViewBatch &viewer = *Pane->FormViewBatch;
    ASSERT_EQ(Pane->PreviewForm(), &viewer);
    EXPECT_EQ(viewer.DockedTab(), viewer.FormViewHeader);
    EXPECT_EQ(viewer.FormViewHeader->EditBatchID->text(), QStringLiteral("Hull 3"));
    EXPECT_EQ(viewer.FormViewHeader->EditReadings->text(), QString::number(Downloaded.size()));
    EXPECT_EQ(viewer.FormViewHeader->EditGaugeType->text().isEmpty(), false);
    // An edit in the viewer reaches the file and the pane's entry.
    viewer.FormViewHeader->EditLowLimit->setText(QStringLiteral("95"));
    viewer.FormViewHeader->EditBatchExit();
    TBatchItem disk;
    disk.LoadFromFile(Data + QStringLiteral("Downloads/Hull 3.tsb"));
    EXPECT_DOUBLE_EQ(disk.LowLimit, 0.095);
    EXPECT_EQ(disk.Rows, int(Downloaded.size()));
    // The only file in the folder is entry 0. Both its recorded size and its loaded batch must
    // follow the edit, or the pane would go on showing the state from before the save.
    const TFileItem *entry = Pane->FileList.GetItem(0);
    EXPECT_EQ(entry->FileSize, FileSizeOf(Data + QStringLiteral("Downloads/Hull 3.tsb")));
    EXPECT_DOUBLE_EQ(entry->Batch->LowLimit, 0.095);
}

TEST_F(ViewerInTheWindow, ADamagedBatchFileIsAnErrorAndDocumentsHaveTheirPreviews)
{
    WriteBatch(Data + QStringLiteral("Downloads/whole.tsb"), {10, 11, 12});
    QFile::copy(Data + QStringLiteral("Downloads/whole.tsb"), Data + QStringLiteral("Downloads/cut.tsb"));
    QFile::resize(Data + QStringLiteral("Downloads/cut.tsb"), 200);
    {
        // The order of declaration matters: the painter is destroyed before the writer it paints
        // on, and both are finished at the end of the block, so the PDF is complete before the
        // window starts.
        QPdfWriter pdf(Data + QStringLiteral("Downloads/report.pdf"));
        QPainter painter(&pdf);
        painter.drawText(QPoint(100, 100), QStringLiteral("Inspection report"));
        pdf.newPage();
        painter.drawText(QPoint(100, 100), QStringLiteral("Page two"));
    }
    QFile notes(Data + QStringLiteral("Downloads/notes.odt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not shown here");
    notes.close();
    Start();
    Select(QStringLiteral("cut.tsb"));
    TFormViewBatch &viewer = *Pane->FormViewBatch;
    ASSERT_EQ(Pane->PreviewForm(), &viewer);
    EXPECT_TRUE(viewer.ErrorText().contains(QStringLiteral("cut.tsb"))) << viewer.ErrorText().toStdString();
    EXPECT_EQ(viewer.BatchFile->Batches->Count(), 0);

    // Both previews are switched on before the files are selected, because the pane picks its
    // preview form on selection.
    Settings().GetSetting(QStringLiteral("PreviewPDF"))->SetAsBoolean(true);
    Settings().GetSetting(QStringLiteral("PreviewOle"))->SetAsBoolean(true);
    Select(QStringLiteral("report.pdf"));
    ASSERT_EQ(Pane->PreviewForm(), Pane->FormViewPDF);
    EXPECT_EQ(Pane->FormViewPDF->PageCount(), 2);
    Select(QStringLiteral("notes.odt"));
    ASSERT_EQ(Pane->PreviewForm(), Pane->FormViewOle);
    QStringList opened;
    // Replaces the real opening of the document, so the button click is recorded and no other
    // program is started by the test.
    Pane->FormViewOle->OpenDocument = [&](const QString &path) {
        opened << path;
        return true;
    };
    EXPECT_TRUE(Pane->FormViewOle->LabelFile->text().startsWith(QStringLiteral("notes.odt")));
    Pane->FormViewOle->ButtonOpen->click();
    EXPECT_EQ(opened, QStringList{Data + QStringLiteral("Downloads/notes.odt")});
    // The PDF's file is let go when another preview takes its place.
    EXPECT_TRUE(Pane->FormViewPDF->FileName().isEmpty());
}

// Many selected batches with long names and notes never widen the window:
// the viewer's captions take the room they are given, and the tree keeps
// its width when one batch is selected again.
TEST_F(ViewerInTheWindow, LongCaptionsOfManySelectedBatchesNeverWidenTheWindow)
{
    const QString longText = QStringLiteral("Ballast tank survey, second coat over the weld seams of the port side ").repeated(3);
    // The names share the same first 120 characters and differ in a two-digit number at the end,
    // 00 to 19, which keeps the files apart while the caption stays long.
    for (int i = 0; i < 20; ++i)
        WriteBatch(Data + QStringLiteral("Downloads/%1 %2.tsb").arg(longText.left(120)).arg(i, 2, 10, QLatin1Char('0')),
                   {10, 11, 12});
    Start();
    Main->resize(1000, 700);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->width() == 1000; }, 5000));
    // Taken after the window has reached its 1000 pixels, so the later comparisons measure only
    // what the captions do.
    const int treeWidth = Main->TreeViewMain->width();
    Pane->ReloadFileList();
    Pane->ListViewLocal->selectAll();
    TFormViewBatch &viewer = *Pane->FormViewBatch;
    // Loading twenty files may take several event rounds. A caption of more than 100 characters
    // shows that the long names have arrived; measuring sooner could pass without testing
    // anything.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->PreviewForm() == &viewer && viewer.LabelBatchName->text().size() > 100; }, 10000));
    viewer.LabelBatchDescription->setText(longText);
    QCoreApplication::processEvents();
    EXPECT_EQ(Main->width(), 1000);
    EXPECT_EQ(Main->TreeViewMain->width(), treeWidth);
    Select(Pane->FileList.GetItem(0)->FileName.section(QLatin1Char('/'), -1));
    QCoreApplication::processEvents();
    EXPECT_EQ(Main->width(), 1000);
    EXPECT_EQ(Main->TreeViewMain->width(), treeWidth);
}

TEST_F(ViewerInTheWindow, EveryTabOfTheViewerIsReachableInAnEightHundredPixelWindow)
{
    WriteDownloadedBatch(Data + QStringLiteral("Downloads/Hull 3.tsb"));
    Start();
    // The viewer was laid out before it had tabs: they come with the batch.
    Main->resize(800, 600);
    // A resize of a top-level window can take effect later, so the test waits for the width before
    // it selects the file.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->width() == 800; }, 5000));
    Select(QStringLiteral("Hull 3.tsb"));
    TFormViewBatch &viewer = *Pane->FormViewBatch;
    ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->PreviewForm() == &viewer && viewer.isVisible(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ClickEveryTabShown(*viewer.VostTabPreview), std::set<int>({0, 1, 2, 3}));
}

// At the window's design size the analysis tab's bar shows every pane's
// button on the bar itself (none in its overflow menu), and Top/Bot none.
TEST_F(ViewerInTheWindow, EveryAnalysisButtonIsOnItsBarAtTheWindowsDesignSize)
{
    WriteDownloadedBatch(Data + QStringLiteral("Downloads/Hull 3.tsb"));
    Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(2);
    Start();
    Main->resize(798, 570);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->width() == 798; }, 5000));
    Select(QStringLiteral("Hull 3.tsb"));
    TFormViewBatch &viewer = *Pane->FormViewBatch;
    ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->PreviewForm() == &viewer && viewer.isVisible(); }, 10000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return viewer.DockedTab() == viewer.FormAnalysis; }, 5000));
    TFormAnalysis &analysis = *viewer.FormAnalysis;
    ASSERT_TRUE(ProcessEventsUntil([&] { return analysis.ToolBarAnalysis->isVisible(); }, 5000));
    QCoreApplication::processEvents();
    QToolBar &bar = *analysis.ToolBarAnalysis;
    for (QAction *action : {analysis.ActionMeasurements, analysis.ActionHistogram, analysis.ActionRunChart,
                            analysis.ActionNormalProbability, analysis.ActionPie, analysis.ActionStatistics}) {
        QToolButton *button = analysis.ButtonOf(action);
        ASSERT_TRUE(button) << action->objectName().toStdString();
        EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString() << " is in the overflow menu";
        // The button's rectangle is converted to the bar's coordinates, as a button can be visible
        // and still stick out of the bar. The same is done for the tab below, in case the bar
        // itself reaches beyond it.
        const QRect onBar(button->mapTo(&bar, QPoint(0, 0)), button->size());
        EXPECT_TRUE(bar.rect().contains(onBar)) << action->objectName().toStdString();
        const QRect onTab(button->mapTo(&analysis, QPoint(0, 0)), button->size());
        EXPECT_LE(onTab.right(), analysis.width()) << action->objectName().toStdString();
    }
    EXPECT_FALSE(analysis.ButtonOf(analysis.ActionTopBot)->isVisible());
    // This is the object name Qt gives a toolbar's extension button, the arrow that opens the
    // overflow menu. If Qt changed the name, the loop would find nothing and check nothing.
    for (QToolButton *button : bar.findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(button->isVisible()) << "nothing is left for the overflow menu";
    // Saves a picture only when the environment variable names a folder that exists or can be
    // made; the checks do not depend on it.
    if (const QString shots = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !shots.isEmpty() && QDir().mkpath(shots))
        Main->grab().save(shots + QStringLiteral("/analysis-bar-798x570.png"));
    // With room enough the buttons have their captions again.
    Main->resize(1260, 800);
    EXPECT_TRUE(ProcessEventsUntil([&] { return bar.toolButtonStyle() == Qt::ToolButtonTextBesideIcon; }, 5000));
    EXPECT_TRUE(analysis.ButtonOf(analysis.ActionStatistics)->isVisible());
}

// In a narrow window the reading panel yields: the tab strip keeps room for
// one whole tab, the panel stays inside the viewer, and its caption ends in
// "..." rather than being cut.
TEST_F(ViewerInTheWindow, TheReadingPanelYieldsToTheTabStripInNarrowWindows)
{
    WriteDownloadedBatch(Data + QStringLiteral("Downloads/Hull 3.tsb"));
    Start();
    Select(QStringLiteral("Hull 3.tsb"));
    TFormViewBatch &viewer = *Pane->FormViewBatch;
    ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->PreviewForm() == &viewer && viewer.isVisible(); }, 10000));
    const QString name = QStringLiteral("Gauge with a rather long description, second shift");
    viewer.LabelGaugeName->setText(name);
    TVostTab2003 &tabs = *viewer.VostTabPreview;
    for (const int width : {800, 640, 520}) {
        SCOPED_TRACE(width);
        Main->resize(width, 600);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Main->width() == width; }, 5000));
        QCoreApplication::processEvents();
        // Measures the part of the strip that is really on view, after clipping by its parents,
        // because the strip's own width may extend under the reading panel.
        const int shown = tabs.visibleRegion().boundingRect().width();
        EXPECT_GE(shown, tabs.OneTabWidth()) << "viewer " << viewer.width() << ", reading panel " << viewer.PanelReading->width();
        const int right = viewer.PanelReading->mapTo(&viewer, QPoint(viewer.PanelReading->width(), 0)).x();
        EXPECT_LE(right, viewer.width());
        // The panel's full width is 330. With a viewer of 700 and a bar that needs 300, 400 remain
        // and the panel keeps its 330; with a viewer of 600 only 300 remain, and it must be
        // narrower.
        if (viewer.width() - viewer.CoolBarMain->LeastWidth() >= 330)
            EXPECT_EQ(viewer.PanelReading->width(), 330) << "a panel with room keeps its width";
        else
            EXPECT_LT(viewer.PanelReading->width(), 330);
        // Every tab is still reached, with the scroller where needed.
        EXPECT_EQ(ClickEveryTabShown(tabs), std::set<int>({0, 1, 2, 3}));
        const TElidedLabel &caption = *viewer.LabelGaugeName;
        const QString drawn = caption.ShownText();
        EXPECT_LE(caption.fontMetrics().horizontalAdvance(drawn), caption.contentsRect().width());
        // The ellipsis is the single character U+2026, not three dots. The whole name is accepted
        // as well, since the caption may fit at the wider sizes.
        EXPECT_TRUE(drawn == name || drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    }
    // Wide again, the panel has its whole width and the caption its text.
    Main->resize(1200, 600);
    // Waits for the panel to grow back, which shows that the narrow widths did not leave it with a
    // smaller limit.
    ASSERT_TRUE(ProcessEventsUntil([&] { return viewer.PanelReading->width() == 330; }, 5000));
}

} // namespace BatchViewerTest
