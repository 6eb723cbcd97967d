// The gauges dashboard: a tile per gauge in the grid, warnings from newer
// readings past a limit (kept until cleared, raising the taskbar alert
// while the window is minimized), the statistics grid, the gauge actions
// through a connection panel's link, and a logging Rowan mk3 simulator on a
// pseudo-terminal followed tile and warning.
#include "tests/app/TestAppEnvironment.h"
#include "tests/comms/GaugeThreadTestSupport.h"

#include "app/gauges/UnitFormRowanMonitor.h"
#include "app/gauges/UnitFormSelectBatch.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "comms/packet/UnitThreadGaugeRowanMK3.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/batch/UnitIntervalConvert.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/folders/UnitThreadBatchMonitor.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "platform/UnitDateTime.h"
#include "reports/designer/UnitPageDesigner.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/pages/UnitPageItemClimate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

namespace DashboardTest {

// A gauge's connection panel as the dashboard sees it.
class TFakePanel : public QObject, public IGaugePanelLink
{
public:
    // The details test leaves this at 3 and expects the status label to read Disconnected; the
    // simulator test sets 1 together with a thread before it expects logging to be startable.
    int Status = 3;
    // Not owned. The dashboard takes a non-null value to mean the gauge already has a comms
    // thread, so whoever sets it must clear it before that thread is destroyed.
    TThreadGaugeComms *Running = nullptr;
    bool Connectable = true;
    // Calls in the order they arrived, as text, so a test can compare the whole history and also
    // prove that nothing was called.
    QStringList Calls;
    int ConnectionStatus() const override { return Status; }
    TThreadGaugeComms *Thread() const override { return Running; }
    bool GaugeConnectable() override { return Connectable; }
    void ConnectGauge(int mode, bool) override { Calls << QStringLiteral("connect %1").arg(mode); }
    void DisconnectGauge(bool atOnce) override { Calls << (atOnce ? "disconnect now" : "disconnect"); }
};

// Writes a coating batch to disk for a gauge to link to. Readings and limit are given in microns
// but stored in millimetres, so 140 becomes 0.14. A highMicrons of 0 leaves the high limit unset
// and not applied.
void SaveBatch(const QString &path, const QList<double> &micronsReadings, double highMicrons = 0)
{
    TBatchItem batch;
    batch.Name = QFileInfo(path).completeBaseName();
    batch.Description = QStringLiteral("Deck");
    batch.BatchType = btCoating;
    batch.BatchUnits = buMicrons;
    // The rows must exist before the loop fills them by index.
    batch.SetRowCount(int(micronsReadings.size()));
    for (int i = 0; i < micronsReadings.size(); ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, micronsReadings[i] / 1000.0);
    }
    // The stored count is taken from the rows, so it has to follow the loop that marks each one as
    // a reading.
    batch.Readings = batch.CountedReadings();
    if (highMicrons > 0) {
        batch.SetHighLimit(highMicrons / 1000.0);
        batch.SetHighLimitApplied(true);
    }
    batch.SaveToFile(path);
}

// Each test adds its gauges first, then calls Show, then drives the form's actions and timer
// handlers directly. The gauge list, type list and settings are reached through global accessors,
// so SetUp and TearDown both clear what a test could leave behind for the next.
class Dashboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare displayed text such as "33.3%", which depends on the default locale;
        // TearDown puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        Data = Env.Path(QStringLiteral("Data/"));
        QDir().mkpath(Data);
        // Warnings are saved as soon as they are raised, so the gauges file is pointed into the
        // test environment's own folder before any gauge exists.
        SetGaugesFileName(Env.Path(QStringLiteral("gauges.xml")));
        {
            // The type list outlasts a single fixture, so the types are registered only when a
            // known one is not found. The inner scope releases this lock before the gauge list's
            // lock is taken.
            std::lock_guard lock(GaugeTypeList().LockObject());
            if (!GaugeTypeList().Find(QStringLiteral("VOSTREL_ASPEN_MK4")))
                RegisterAllGaugeTypes(GaugeTypeList());
        }
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().Clear();
        GaugeList().DataFolder = Data;
    }
    void TearDown() override
    {
        // The form goes first because it works on the gauges and their panels; the gauges go next
        // because they hold raw pointers to the panels; the panels go last.
        Form.reset();
        {
            std::lock_guard lock(GaugeList().LockObject());
            GaugeList().Clear();
        }
        Panels.clear();
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // Returns the new gauge's ID, which the tests use as its key. Panels grows only for gauges
    // added with a panel, so Panels[0] belongs to the first such gauge, not necessarily to the
    // first gauge in the list.
    std::int32_t AddGauge(const QString &typeId, const QString &linked = {}, bool withPanel = false)
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *g = GaugeList().Add();
        g->GaugeID = GaugeList().NextGaugeID();
        g->GaugeTypeID = typeId;
        g->Description = QStringLiteral("Gauge %1").arg(g->GaugeID);
        g->GaugeType = 1;
        // Appears as "COM7" in the details pane, and is the same number the simulator test gives
        // its simulated gauge.
        g->Address = 7;
        g->BatchFileName = linked;
        if (withPanel) {
            Panels.push_back(std::make_unique<TFakePanel>());
            // The gauge gets a bare pointer while Panels keeps ownership, so the panel must stay
            // in Panels until the gauge is gone or the dashboard takes it over.
            g->CommsForm = Panels.back().get();
        }
        return g->GaugeID;
    }
    // Copies the gauge under the lock so that the checks can read it without holding the lock
    // while form and threads carry on. The key must be in the list, because the lookup result is
    // dereferenced directly.
    TGaugeItem Gauge(std::int32_t key)
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem copy;
        copy.Assign(*GaugeList().FindByGaugeID(key));
        return copy;
    }
    // Gauges have to be in the list before this call: the tests look at the tiles straight
    // afterwards. PaneShown is called by hand, as is its counterpart PaneHidden where a test needs
    // it.
    void Show()
    {
        Form = std::make_unique<TFormRowanMonitor>();
        Form->resize(900, 700);
        Form->show();
        Form->PaneShown();
    }
    // Selects the tile in the page editor and then calls the form's selection handler itself, so
    // the details follow at once. A failed ASSERT here only leaves this helper; the calling test
    // goes on.
    void Select(std::int32_t key)
    {
        for (TPageItemClimate *tile : Form->Tiles())
            if (tile->GaugeKey == key)
                Form->PageEditorMain->SelectItem(tile);
        Form->PageSelectItem();
        ASSERT_EQ(Form->SelectedGaugeID, key);
    }
    // A missing cell reads as empty text, so an expected "" matches both an absent item and a
    // blank one.
    QString Stat(int row, int column) const
    {
        const QTableWidgetItem *cell = Form->StringGridStats->item(row, column);
        return cell ? cell->text() : QString();
    }

    // Declared first and so destroyed last, after the form and the panels.
    TAppEnvironment Env{false};
    QString Data;
    std::vector<std::unique_ptr<TFakePanel>> Panels;
    std::unique_ptr<TFormRowanMonitor> Form;
};

} // namespace DashboardTest

using namespace DashboardTest;

// Checks the grid arithmetic: a margin of 2, then five columns across the remaining 198 and nine
// rows down 298. 46 tiles are one more than the 45 that fit, which shows what happens on overflow.
TEST_F(Dashboard, ATilePerShownGaugeInRowsOfFiveWithAMonitorEach)
{
    AddGauge(QStringLiteral("VOSTREL_MOBILE")); // hidden type
    AddGauge(QStringLiteral("NO_SUCH_TYPE"));
    for (int i = 0; i < 46; ++i)
        AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4"));
    Show();
    const QList<TPageItemClimate *> tiles = Form->Tiles();
    // 48 gauges were added, but the hidden type and the unknown type get no tile.
    ASSERT_EQ(tiles.size(), 46);
    EXPECT_EQ(Form->MonitorCount(), 46);
    EXPECT_FALSE(Form->PageEditorMain->Page().Footer);
    EXPECT_DOUBLE_EQ(Form->PageEditorMain->Page().PageWidth(), 200);
    // The column step is 198 / 5 = 39.6, so tile 4 starts at 2 + 4 * 39.6 = 160.4. Tile 5 wraps
    // back to the left edge, one row step of 298 / 9 (about 33.11) further down.
    const struct
    {
        int Tile;
        double Left, Top;
    } places[] = {{0, 2, 2}, {4, 2 + 4 * 198.0 / 5, 2}, {5, 2, 2 + 298.0 / 9}, {44, 2 + 4 * 198.0 / 5, 2 + 8 * 298.0 / 9},
                  {45, 2, 2 + 9 * 298.0 / 9}};
    for (const auto &p : places) {
        SCOPED_TRACE(p.Tile);
        const TPageItemClimate &tile = *tiles[p.Tile];
        EXPECT_NEAR(tile.Left(), p.Left, 1e-9);
        EXPECT_NEAR(tile.Top(), p.Top, 1e-9);
        // Each tile is 2 smaller than its step in both directions, 37.6 wide and about 31.11 high,
        // which leaves the gap between neighbours.
        EXPECT_NEAR(tile.Property(QStringLiteral("Width")).GetAsFloat(), 198.0 / 5 - 2, 1e-9);
        EXPECT_NEAR(tile.Property(QStringLiteral("Height")).GetAsFloat(), 298.0 / 9 - 2, 1e-9);
        // Named by the gauge's place in the list (the two without tiles come first).
        EXPECT_EQ(tile.Property(QStringLiteral("Name")).GetAsString(), QStringLiteral("Gauge%1").arg(p.Tile + 2));
    }
    EXPECT_NEAR(tiles[45]->Top(), 300, 1e-9) << "the 46th starts a tenth row, below the page";
    // Hidden, the monitors are stopped and gone.
    Form->PaneHidden();
    EXPECT_EQ(Form->MonitorCount(), 0);
}

// Feeds hand-made batches straight into LinkedBatchChanged, without a file on disk, and checks the
// flag on both the gauge and its tile. Each case starts from a fresh gauge and form, so a warning
// kept from one case cannot satisfy the next.
TEST_F(Dashboard, NewerReadingsPastALimitRaiseAWarningThatStaysUntilCleared)
{
    using R = std::vector<std::tuple<double, double, bool>>; // day, value (mm), counted
    struct TCase
    {
        const char *Name;
        double Last;         // the gauge's last reading time (days)
        R Rows;
        bool High, Low;      // limits applied: high 0.1 mm, low 0.05 mm
        bool Warn;
        // The gauge's last reading time after the change. It moves on to the newest counted
        // reading even when nothing warns (5 to 7 within the limits), but stays at 8 for older
        // rows and at 5 when the only newer row is cancelled.
        double Newest;
    };
    const TCase cases[] = {
        {"first look: every reading is newer", 0, {{10, 0.2, true}}, true, false, true, 10},
        {"within the limits", 5, {{6, 0.07, true}, {7, 0.08, true}}, true, true, false, 7},
        {"above the high limit", 5, {{6, 0.07, true}, {7, 0.11, true}}, true, false, true, 7},
        {"below the low limit", 5, {{6, 0.01, true}}, false, true, true, 6},
        {"limit not applied", 5, {{6, 0.5, true}}, false, true, false, 6},
        {"older readings never warn", 8, {{6, 0.5, true}, {7, 0.5, true}}, true, false, false, 8},
        {"a cancelled reading is not counted", 5, {{6, 0.5, false}}, true, false, false, 5},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The form is dropped before the list is cleared, since its tiles and monitors belong to
        // the gauges about to go.
        Form.reset();
        {
            std::lock_guard lock(GaugeList().LockObject());
            GaugeList().Clear();
        }
        const std::int32_t key = AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4"));
        {
            std::lock_guard lock(GaugeList().LockObject());
            // Set before the form is shown, so the comparison with the batch's time stamps starts
            // from the case's own value.
            GaugeList().FindByGaugeID(key)->LastReadingTime = c.Last;
        }
        Show();
        TFileItem item;
        item.FileType = FileTypes::MultiBatch;
        item.LoadState = LoadStates::Loaded;
        TBatchItem *b = item.Batches()->Add();
        b->BatchType = btCoating;
        b->TimeStampedReadings = true;
        b->SetRowCount(int(c.Rows.size()));
        for (int i = 0; i < int(c.Rows.size()); ++i) {
            const auto &[day, value, counted] = c.Rows[size_t(i)];
            // A cancelled row keeps its reading mark and gains a second one, so testing for
            // rtReading alone would wrongly count it.
            b->SetReadingType(i, counted ? TReadingTypeSet{rtReading} : TReadingTypeSet{rtReading, rtCancelled});
            b->SetReading(i, value);
            b->SetTimeStamp(i, day);
        }
        // Both limit values are set in every case and only the applied flags differ, which is what
        // lets the "limit not applied" case hold 0.5 mm against a 0.1 mm high limit and stay
        // quiet.
        b->SetHighLimit(0.1);
        b->SetHighLimitApplied(c.High);
        b->SetLowLimit(0.05);
        b->SetLowLimitApplied(c.Low);
        Form->LinkedBatchChanged(&item, key);
        EXPECT_EQ(Gauge(key).Warning, c.Warn);
        EXPECT_DOUBLE_EQ(Gauge(key).LastReadingTime, c.Newest);
        EXPECT_EQ(Form->Tiles().front()->Warning, c.Warn);
        EXPECT_EQ(Form->Tiles().front()->FileItem->Batches()->Count(), 1);
        if (c.Warn) {
            // Written to "gauges.xml" at once.
            EXPECT_TRUE(QFile::exists(Env.Path(QStringLiteral("gauges.xml"))));
            // Stays through readings within the limits, until cleared.
            b->SetReading(0, 0.07);
            // Day 20 is later than any Newest in the table, so this row is treated as new. With
            // 0.07 mm inside the limits and both limits switched off, nothing here could raise a
            // warning; it is still set only because it is kept.
            b->SetTimeStamp(0, 20);
            b->SetHighLimitApplied(false);
            b->SetLowLimitApplied(false);
            Form->LinkedBatchChanged(&item, key);
            EXPECT_TRUE(Gauge(key).Warning);
            Select(key);
            // Brings the enabled states up to date with the new selection and warning before they
            // are checked.
            Form->UpdateActions();
            EXPECT_TRUE(Form->ActionClearWarning->isEnabled());
            Form->ActionClearWarning->trigger();
            EXPECT_FALSE(Gauge(key).Warning);
            EXPECT_FALSE(Form->Tiles().front()->Warning);
        }
    }
}

// Calls the timer handler directly instead of waiting for its two-second interval, and covers the
// four combinations that matter: shown or minimized without a warning, then minimized or shown
// with one.
TEST_F(Dashboard, TheTaskbarAlertOnlyWhileMinimizedWithAWarning)
{
    const std::int32_t key = AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4"));
    Show();
    int alerts = 0;
    // Replaces the real alert with a counter. The lambda refers to a local, so it is valid only
    // while this test runs.
    Form->OnFlashWindow = [&] { ++alerts; };
    Form->FlashWindowTimer();
    Form->showMinimized();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form->isMinimized(); }, 5000));
    Form->FlashWindowTimer();
    EXPECT_EQ(alerts, 0) << "no warning";
    {
        // Only the gauge in the list is changed, not its tile, so the alert has to be decided from
        // the list.
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().FindByGaugeID(key)->Warning = true;
    }
    // Two calls give two alerts: the alert repeats while the warning stands. No events are
    // processed between the calls and the count, so the form's own timer cannot add to it.
    Form->FlashWindowTimer();
    Form->FlashWindowTimer();
    EXPECT_EQ(alerts, 2);
    Form->showNormal();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Form->isMinimized(); }, 5000));
    Form->FlashWindowTimer();
    EXPECT_EQ(alerts, 2) << "not while the window shows";
    EXPECT_EQ(Form->TimerFlashWindow->interval(), 2000);
    EXPECT_TRUE(Form->TimerFlashWindow->isActive());
}

// Uses readings of 100, 120 and 140 µm with a high limit of 130 µm, so every expected statistic
// can be worked out by hand. The second gauge has neither link nor panel and covers the empty
// display.
TEST_F(Dashboard, DetailsAndTheTwentyRowStatisticsOfTheLinkedBatch)
{
    SaveBatch(Data + QStringLiteral("Deck.tsb"), {100, 120, 140}, 130);
    const std::int32_t key = AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Deck.tsb"), true);
    const std::int32_t bare = AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4"));
    Show();
    // The file is read in the background, so events are processed until the batch reaches the
    // tile, for at most ten seconds.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return Form->Tiles().front()->FileItem->Batches()->Count() == 1; }, 10000))
        << "the monitor reads the linked file";
    Select(key);
    EXPECT_TRUE(Form->PanelGaugeDetails->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->LabelGaugeNameValue->text(), Gauge(key).Description);
    EXPECT_EQ(Form->LabelConnectionValue->text(), QStringLiteral("RS232 COM7"));
    EXPECT_EQ(Form->LabelStatusValue->text(), QStringLiteral("Disconnected"));
    EXPECT_EQ(Form->EditLinkedBatchName->text(), QStringLiteral("Deck.tsb"));
    EXPECT_EQ(Form->LabelLogging->text(), QStringLiteral("Logging is currently disabled"));
    EXPECT_FALSE(Form->PanelGaugeClimate->isVisibleTo(Form.get())) << "not a climate gauge";

    ASSERT_TRUE(Form->StringGridStats->isVisibleTo(Form.get()));
    EXPECT_EQ(Form->StringGridStats->rowCount(), 20);
    EXPECT_EQ(Form->StringGridStats->columnCount(), 2);
    // Mean is 360 / 3 = 120 and range 140 - 100 = 40. Only 140 exceeds 130, so one reading in
    // three gives 33.3%. The low limit and nominal were never set, so they and the below-limit
    // rows show a dash. Rows not listed here are not checked for their text.
    const struct
    {
        int Row;
        const char *Caption, *Value;
    } rows[] = {{0, "", "Deck"},
                {1, "Last Reading", "140 µm"},
                {2, "Readings", "3"},
                {3, "Mean", "120 µm"},
                {6, "Max", "140 µm"},
                {7, "Min", "100 µm"},
                {8, "Range", "40 µm"},
                {9, "", ""},
                {12, "High Limit", "130 µm"},
                {13, "Nominal", "-"},
                {14, "Low Limit", "-"},
                {16, "No. above Limit", "1"},
                {17, "No. Below Limit", "-"},
                {18, "Percent above Limit", "33.3%"},
                {19, "Percent below Limit", "-"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.Row);
        EXPECT_EQ(Stat(r.Row, 0), QString::fromUtf8(r.Caption));
        EXPECT_EQ(Stat(r.Row, 1), QString::fromUtf8(r.Value));
    }
    EXPECT_TRUE(Form->StringGridStats->item(1, 0)->font().bold());
    EXPECT_FALSE(Form->StringGridStats->item(1, 1)->font().bold());
    // Every caption shows whole: the cell holds its text within the margins
    // the view keeps on both sides ("Coefficient of Variation" is the longest).
    QTableWidget &grid = *Form->StringGridStats;
    // Qt's item views indent cell text by this style metric plus one pixel on either side, hence
    // the doubling in the comparison below.
    const int textMargin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    // Measured with each caption's own font, because the captions are bold and bold text runs
    // wider.
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QTableWidgetItem *caption = grid.item(row, 0);
        ASSERT_TRUE(caption);
        EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(caption->text()) + 2 * textMargin,
                  grid.visualItemRect(caption).width())
            << caption->text().toStdString();
    }

    // A gauge without a linked file: no statistics; none selected: no details.
    Select(bare);
    // Run on a gauge that has no link, so removing the batch must also cope with having nothing to
    // remove.
    Form->ActionRemoveBatch->trigger();
    Form->RefreshStatistics();
    EXPECT_FALSE(Form->StringGridStats->isVisibleTo(Form.get()));
    // Selecting nothing has to reset the key to -1 as well as hide the details, since the actions
    // work on SelectedGaugeID.
    Form->PageEditorMain->SelectItem(nullptr);
    Form->PageSelectItem();
    EXPECT_EQ(Form->SelectedGaugeID, -1);
    EXPECT_FALSE(Form->PanelGaugeDetails->isVisibleTo(Form.get()));
}

// Walks one form through all its gauge actions in sequence; later steps rely on earlier ones, such
// as gauge a staying selected from the linking step until Remove Gauge.
TEST_F(Dashboard, GaugeActionsThroughTheConnectionPanels)
{
    const std::int32_t a = AddGauge(QStringLiteral("VOSTREL_HOLLY"), {}, true);
    const std::int32_t b = AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4"), QStringLiteral("Pair.tse"), true);
    const std::int32_t c = AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4"), {}, true);
    AddGauge(QStringLiteral("VOSTREL_ASPEN_MK4")); // no panel
    // These refer to the panel objects themselves, not to the vector's slots. The last one must
    // not be used after its gauge has been removed below.
    TFakePanel &pa = *Panels[0];
    TFakePanel &pb = *Panels[1];
    TFakePanel &pc = *Panels[2];
    pb.Running = reinterpret_cast<TThreadGaugeComms *>(&pb); // "has a thread"; never called
    pc.Connectable = false;
    Show();

    Form->ActionConnectGauges->trigger();
    EXPECT_EQ(pa.Calls, QStringList{QStringLiteral("connect 1")});
    EXPECT_TRUE(pb.Calls.isEmpty()) << "already has a thread";
    EXPECT_TRUE(pc.Calls.isEmpty()) << "not connectable";
    // Only gauge b reports a thread, so it is the one that must receive the call, and in the
    // gentle form rather than the immediate one.
    Form->ActionDisconnectGauges->trigger();
    EXPECT_EQ(pb.Calls, QStringList{QStringLiteral("disconnect")});
    EXPECT_EQ(Form->PaneAction(TPaneAction::ConnectAll), Form->ActionConnectGauges);
    EXPECT_EQ(Form->PaneAction(TPaneAction::ClearWarning), Form->ActionClearWarning);

    // Linking a Rowan mk3 asks for a climate file and takes the link from gauge b.
    TBatchItem entry;
    entry.Name = QStringLiteral("Pair");
    // The file has to exist with a full set of climate channels before the picker handler names
    // it.
    TThreadGaugeRowanMK3::MakeChannelBatches(entry)->SaveToFile(Data + QStringLiteral("Pair.tse"), false);
    TFormSelectBatch picker;
    TFormSetInterval interval;
    Select(a);
    Form->UpdateActions();
    EXPECT_TRUE(Form->ActionSelectBatch->isEnabled());
    // Plays the user's part while the dialog is up. The handler casts to one dialog type without
    // checking, so it has to be replaced before an action opens a different dialog.
    Env.Prompts->OnShowModal = [&](QDialog &dialog) {
        auto &p = static_cast<TFormSelectBatch &>(dialog);
        EXPECT_EQ(p.WantedFileType, FileTypes::ClimateBatch);
        p.CurrentFile = Data + QStringLiteral("Pair.tse");
        p.show();
        QApplication::processEvents();
    };
    Form->ActionSelectBatch->trigger();
    picker.hide();
    EXPECT_EQ(Gauge(a).BatchFileName, QStringLiteral("Pair.tse"));
    EXPECT_TRUE(Gauge(b).BatchFileName.isEmpty()) << "one gauge per file";

    // Logging: the dialog's values go to the gauge; Stop clears the flag.
    Env.Prompts->OnShowModal = [&](QDialog &dialog) {
        auto &d = static_cast<TFormSetInterval &>(dialog);
        EXPECT_EQ(d.Interval(), 1) << "at least 1";
        d.SetInterval(15);
        d.SetIntervalType(1);
        d.SetLimitReadings(true);
        d.SetLimitReadingCount(200);
    };
    // (Enabled only while its panel is connected with a thread; run directly.)
    Form->ActionStartExecute();
    TGaugeItem logged = Gauge(a);
    EXPECT_TRUE(logged.LoggingEnabled);
    EXPECT_EQ(logged.Interval, 15);
    EXPECT_EQ(logged.IntervalType, 1);
    EXPECT_TRUE(logged.LimitReadings);
    EXPECT_EQ(logged.LimitReadingCount, 200);
    Form->ActionStopExecute();
    EXPECT_FALSE(Gauge(a).LoggingEnabled);
    // Cleared so that no later dialog reaches a handler that would cast it to the interval form.
    Env.Prompts->OnShowModal = nullptr;

    // The location follows the edit into the gauge and its tile.
    Form->EditLocation->setText(QStringLiteral("Tank 4"));
    EXPECT_EQ(Gauge(a).Location, QStringLiteral("Tank 4"));
    EXPECT_EQ(Form->SelectedTile()->Footer, QStringLiteral("Tank 4"));

    // Zoom: unset is page width; Show All is stored.
    EXPECT_EQ(Form->PageDesignerMain->ZoomType(), TZoomType::ztPageWidth);
    Form->ActionShowAll->trigger();
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("MonitorZoom"))->GetAsInteger(), 1);
    EXPECT_EQ(Form->PageDesignerMain->ZoomType(), TZoomType::ztFullPage);

    // Remove Gauge: No keeps it; Yes disconnects its panel at once and rebuilds.
    Env.Prompts->Answers = {QMessageBox::No, QMessageBox::Yes};
    Select(c);
    Form->ActionRemoveGauge->trigger();
    EXPECT_EQ(Form->Tiles().size(), 4);
    // Ownership has to be given up before the confirmed removal; otherwise the dashboard and the
    // vector would both delete the panel.
    TFakePanel *removed = Panels[2].release(); // the dashboard frees the panel
    (void)removed;
    Form->ActionRemoveGauge->trigger();
    EXPECT_EQ(Form->Tiles().size(), 3);
    EXPECT_EQ(Form->MonitorCount(), 3);
    // Taken only after the last call into the form, and held to the end of the test body, so
    // TearDown can lock the list again.
    std::lock_guard lock(GaugeList().LockObject());
    EXPECT_EQ(GaugeList().FindByGaugeID(c), nullptr);
}

// A Rowan mk3 simulator on a pseudo-terminal logs into the linked climate
// file through the batch saver; the dashboard's monitor follows the file:
// the tile gets the rows, and a reading past the RH limit raises the warning
// and, with the window minimized, the taskbar alert.
TEST_F(Dashboard, FollowsTheFileALoggingRowanMk3Writes)
{
    // The whole chain is real from here: simulator, gauge thread, batch saver, linked file,
    // monitor and tile. Only the connection panel is a fake.
    GaugeThreadTest::TPtyGauge sim(TSimPacketModel::RowanMK3, 7);
    sim.Locked([](TSimPacketGauge &g) {
        // The first value is the humidity in hundredths: 8000 arrives in the first channel as 80
        // %RH, which is above the limit of 65 set below.
        g.LiveValuesOf = [](int) { return TSimPacketGauge::ClimateValues({8000, 1500, 2000, 900, 600, 2100, 1700}); };
        return 0;
    });
    TBatchItem entry;
    entry.Name = QStringLiteral("Hold");
    std::unique_ptr<TBatchList> channels = TThreadGaugeRowanMK3::MakeChannelBatches(entry);
    // Empties every channel, so the first row seen later must have been logged by the gauge and
    // cannot come from the prepared file.
    for (int i = 0; i < channels->Count(); ++i) {
        (*channels)[i]->SetRowCount(0);
        (*channels)[i]->Readings = 0;
    }
    (*channels)[0]->SetHighLimit(65); // RH in %
    (*channels)[0]->SetHighLimitApplied(true);
    channels->SaveToFile(Data + QStringLiteral("Hold.tse"), false);

    const std::int32_t key = AddGauge(QString::fromLatin1(GaugeTypeIdHolly), QStringLiteral("Hold.tse"), true);
    {
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().FindByGaugeID(key)->BaudRate = 115200;
    }
    TCoreTimings core;
    TThreadBatchSave saver(core);
    // The saver is a local reached through a global pointer, so it is installed before logging can
    // start and removed again before it goes out of scope.
    SetBatchSaver(&saver);
    saver.Start();
    // Thread creators with short timings must be registered before the thread is created, or it
    // would run at the normal pace.
    RegisterGaugeThreads(GaugeTypeList(), GaugeThreadTest::ShortTimings());
    std::unique_ptr<TThreadGaugeComms> thread = CreateGaugeThread(GaugeTypeList(), QString::fromLatin1(GaugeTypeIdHolly),
                                                                  key, GaugeMode::Live);
    ASSERT_TRUE(thread);
    TFakePanel &panel = *Panels[0];
    // Thread and status are set together because Start is enabled only for a connected panel that
    // has a thread.
    panel.Running = thread.get();
    panel.Status = 1;
    thread->Start();

    Show();
    int alerts = 0;
    Form->OnFlashWindow = [&] { ++alerts; };
    Select(key);
    // The linked file holds no rows yet, so a warning found later can only come from logged
    // readings.
    EXPECT_FALSE(Gauge(key).Warning);
    TFormSetInterval interval;
    Env.Prompts->OnShowModal = [](QDialog &dialog) {
        auto &d = static_cast<TFormSetInterval &>(dialog);
        d.SetInterval(1);
        d.SetIntervalType(0); // seconds
    };
    Form->UpdateActions();
    EXPECT_TRUE(Form->ActionStart->isEnabled());
    Form->ActionStart->trigger();
    Env.Prompts->OnShowModal = nullptr;
    ASSERT_TRUE(Gauge(key).LoggingEnabled);

    TPageItemClimate *tile = Form->Tiles().front();
    // Waits for all eight channels and at least one row in the first. A minute is only the upper
    // bound; the wait ends as soon as the tile has them.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            const TBatchList *b = tile->FileItem->Batches();
            return b && b->Count() == 8 && (*b)[0]->Rows >= 1;
        },
        60000))
        << "the tile follows the logged file";
    EXPECT_NEAR((*tile->FileItem->Batches())[0]->GetReading(0), 80, 1e-9);
    EXPECT_TRUE(Gauge(key).Warning) << "80 %RH is past the 65 %RH limit";
    EXPECT_TRUE(tile->Warning);
    EXPECT_GT(Gauge(key).LastReadingTime, 0);
    // Refreshes the details directly rather than waiting for their timer.
    Form->UpdateGaugeDetailsTimer();
    EXPECT_EQ(Form->LabelLogging->text(), QStringLiteral("Currently logging every 1 ") + IntervalUnitName(0));
    Form->showMinimized();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Form->isMinimized(); }, 5000));
    Form->FlashWindowTimer();
    EXPECT_EQ(alerts, 1);

    // The order matters: logging stops first, then the gauge thread that feeds the saver, then the
    // monitors, and the saver last, so nothing is still producing rows when it ends.
    Form->ActionStop->trigger();
    thread->Terminate();
    thread->WaitFor(); // serves its last events meanwhile
    // Cleared before the thread is destroyed, so the dashboard cannot reach it through the panel.
    panel.Running = nullptr;
    Form->PaneHidden();
    thread.reset();
    saver.Terminate();
    saver.WaitFor();
    SetBatchSaver(nullptr);
    // Puts the normal timings back, because the type list carries over to the tests that follow.
    RegisterGaugeThreads(GaugeTypeList());
}
