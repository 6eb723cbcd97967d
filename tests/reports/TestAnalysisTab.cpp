// The analysis tab and its panes: which panes the stored choice shows and
// the order it is stored in, the tiling in rows and columns, the grid's
// size rules, Ctrl-clicks on chart buttons, the statistics pane's rows, the
// remembered chart options, the pie's labels by size, and the run chart's
// link to the measurements grid (clicks to lines, markers on the line).
#include "tests/reports/ChartTestSupport.h"

#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitSettings.h"
#include "reports/charts/UnitAnalysisHost.h"
#include "reports/charts/UnitChartView.h"
#include "reports/charts/UnitFormAnalysis.h"
#include "reports/charts/UnitFormAnalysisBrantel.h"
#include "reports/charts/UnitFormAnalysisHistogram.h"
#include "reports/charts/UnitFormAnalysisLogNormal.h"
#include "reports/charts/UnitFormAnalysisPie.h"
#include "reports/charts/UnitFormAnalysisRunChart.h"
#include "reports/charts/UnitFormAnalysisStatistics.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace AnalysisTabTest {

using namespace ChartTestSupport;

class TFixedColumn : public IAnalysisHost
{
public:
    int Column = 0;
    int CurrentColumn() const override { return Column; }
};

// Grid lines as tables, the way the measurements grid keeps them.
class TLines : public IMeasurementLines
{
public:
    int Current = 0;
    std::vector<int> Sequence;
    std::vector<TDateTime> Times;
    std::vector<std::vector<int>> Index; // [batch][line]
    int Selected = -1;
    int CurrentLine() const override { return Current; }
    void SelectLine(int line) override { Selected = line; }
    int LineCount() const override { return int(std::max(Sequence.size(), Times.size())); }
    TDateTime GetRowTime(int line) const override { return Times.at(size_t(line)); }
    int GetRowSequence(int line) const override
    {
        return line >= 0 && line < int(Sequence.size()) ? Sequence[size_t(line)] : -1;
    }
    int GetReadingIndex(int batch, int line) const override
    {
        if (batch < 0 || batch >= int(Index.size()) || line < 0 || line >= int(Index[size_t(batch)].size()))
            return -1;
        return Index[size_t(batch)][size_t(line)];
    }
    int LastReadingRow(int batch) const override
    {
        for (int k = LineCount() - 1; k >= 0; --k)
            if (GetReadingIndex(batch, k) != -1)
                return k;
        return LineCount() - 1;
    }
};

std::shared_ptr<TBatchFile> FileOf(const std::vector<std::vector<double>> &batches)
{
    auto file = std::make_shared<TBatchFile>();
    for (const auto &values : batches) {
        TBatchItem *b = file->Batches->Add();
        FillBatch(*b, 0, 1, values);
        b->Name = QStringLiteral("B%1").arg(file->Batches->Count());
    }
    return file;
}

class Analysis : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        Tab = std::make_unique<TFormAnalysis>();
        Grid = new QWidget;
        Tab->SetHost(&Host);
        Tab->SetMeasurements(Grid, &Lines);
    }
    void TearDown() override
    {
        Tab.reset();
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    void Set(const char *name, const QString &value) { Settings().GetSetting(QLatin1String(name))->SetAsString(value); }
    QString Get(const char *name) { return Settings().GetSetting(QLatin1String(name))->GetAsString(); }
    // The tab sized so that its client area is w x h.
    void SizeClient(int w, int h)
    {
        Tab->show();
        Tab->resize(w, h + 40);
        QApplication::processEvents();
        Tab->resize(w, h + (Tab->height() - Tab->PanelClient->height()));
        QApplication::processEvents();
    }

    TFixedColumn Host;
    TLines Lines;
    std::unique_ptr<TFormAnalysis> Tab;
    QWidget *Grid;
};

TEST_F(Analysis, TheStoredChoiceShowsPanesAndIsStoredInToolBarOrder)
{
    Set("SelectedAnalysisCharts", QStringLiteral("1,2,5"));
    Tab->SetBatchFile(FileOf({{10, 12, 14}}));
    EXPECT_FALSE(Grid->isHidden());
    EXPECT_FALSE(Tab->FormHistogram->isHidden());
    EXPECT_FALSE(Tab->FormStatistics->isHidden());
    EXPECT_TRUE(Tab->FormPie->isHidden());
    EXPECT_TRUE(Tab->FormRunChart->isHidden());
    // Restoring the toggles rewrote nothing.
    EXPECT_EQ(Get("SelectedAnalysisCharts"), QStringLiteral("1,2,5"));
    Tab->ActionPie->trigger();
    EXPECT_FALSE(Tab->FormPie->isHidden());
    EXPECT_EQ(Get("SelectedAnalysisCharts"), QStringLiteral("1,2,6,5"));
    // The hidden Top/Bot pane shows only when the choice holds its tag 0.
    EXPECT_TRUE(Tab->ButtonOf(Tab->ActionTopBot)->isHidden());
    Set("SelectedAnalysisCharts", QStringLiteral("0"));
    Tab->SetBatchFile(FileOf({{10}}));
    EXPECT_FALSE(Tab->FormBrantel->isHidden());
    // Without batches the pane actions are off.
    Tab->SetBatchFile(std::make_shared<TBatchFile>());
    EXPECT_FALSE(Tab->ActionHistogram->isEnabled());
}

// Every point of every series: position, label and mark.
std::vector<QString> PointsOf(const TChartModel &model)
{
    std::vector<QString> out;
    for (const TChartSeries &s : model.Series)
        for (const TChartPoint &p : s.Points)
            out.push_back(QStringLiteral("%1;%2;%3;%4").arg(p.X, 0, 'g', 17).arg(p.Y, 0, 'g', 17).arg(p.Text, p.Mark));
    return out;
}

TEST_F(Analysis, TheDistributionChartsEachCountTheShownBatch)
{
    // The histogram, normal-probability and pie panes count the bins once
    // between them while the tab refreshes: what each shows is what it
    // shows when it refreshes alone, for whichever column is current.
    Set("SelectedAnalysisCharts", QStringLiteral("1,2,3,4,6,5"));
    Settings().GetSetting(QStringLiteral("AnalysisPieLabels"))->SetAsBoolean(true);
    const auto file = FileOf({{10, 11, 12, 12, 13, 14, 15, 15, 16}, {40, 41, 41, 41, 45, 47, 52, 60, 61, 75}});
    SizeClient(1000, 700);
    for (int column : {0, 1, 0}) {
        Host.Column = column;
        Tab->SetBatchFile(file);
        QApplication::processEvents();
        struct TPane
        {
            TFormAnalysisSub *Pane;
            std::function<const TChartModel &()> Model;
        };
        const std::vector<TPane> panes = {
            {Tab->FormHistogram, [&]() -> const TChartModel & { return Tab->FormHistogram->Renderer.Model(); }},
            {Tab->FormLogNormal, [&]() -> const TChartModel & { return Tab->FormLogNormal->Renderer.Model(); }},
            {Tab->FormPie, [&]() -> const TChartModel & { return Tab->FormPie->Renderer.Model(); }},
        };
        for (const TPane &pane : panes) {
            SCOPED_TRACE(pane.Pane->objectName().toStdString() + " column " + std::to_string(column));
            const std::vector<QString> shared = PointsOf(pane.Model());
            ASSERT_FALSE(shared.empty());
            pane.Pane->RefreshAnalysis();
            EXPECT_EQ(shared, PointsOf(pane.Model()));
        }
        // The bins are the shown batch's: the histogram's bars hold its readings.
        double counted = 0;
        for (const TChartPoint &p : Tab->FormHistogram->Renderer.Model().Series[TChartHistogram::Bars].Points)
            counted += p.Y;
        EXPECT_EQ(counted, file->Batches->GetItem(column)->Rows);
    }
}

// A viewer's snapshot of two batches, one reading cancelled in each; with
// `counted`, their statistics worked out as the viewer does when it loads.
std::shared_ptr<TBatchFile> SnapshotOf(bool counted, int cancelFirstRow = -1)
{
    auto file = std::make_shared<TBatchFile>();
    const std::vector<std::vector<double>> shown = {{10, 11, 12, 12, 13, 14, 15, 15, 16, 19}, {40, 41, 41, 45, 47, 52, 60}};
    const std::vector<std::vector<double>> cancelled = {{90}, {5}};
    for (size_t i = 0; i < shown.size(); ++i) {
        TBatchItem *b = file->Batches->Add();
        FillBatch(*b, 0, 1, shown[i], cancelled[i]);
        SetShownLimits(*b, true, 11, true, 50);
        b->Name = QStringLiteral("B%1").arg(i + 1);
    }
    if (cancelFirstRow >= 0) {
        TBatchItem *b = file->Batches->GetItem(0);
        b->SetReadingType(cancelFirstRow, TReadingTypeSet{rtReading, rtCancelled});
        b->Readings -= 1;
    }
    if (counted)
        for (int i = 0; i < file->Batches->Count(); ++i)
            file->Batches->GetItem(i)->CalculateStatistics();
    return file;
}

TEST_F(Analysis, ChartsOfASnapshotReadInPlaceOrCopiedAreTheSameAndFollowItsEdits)
{
    // Charts read a snapshot whose statistics are worked out in place; one
    // whose statistics are not yet worked out is read through a copy, so
    // that the snapshot the saver and the loggers may read is never written
    // to. Both show the same, for every chart, column and run-chart choice,
    // and an edit (a new snapshot with a reading cancelled) is followed.
    // (The statistics pane fills the shown batch's statistics itself.)
    Set("SelectedAnalysisCharts", QStringLiteral("1,2,3,4,6"));
    Settings().GetSetting(QStringLiteral("AnalysisPieLabels"))->SetAsBoolean(true);
    SizeClient(1000, 700);
    auto models = [this] {
        return std::vector<std::vector<QString>>{PointsOf(Tab->FormHistogram->Renderer.Model()),
                                                 PointsOf(Tab->FormLogNormal->Renderer.Model()),
                                                 PointsOf(Tab->FormPie->Renderer.Model()),
                                                 PointsOf(Tab->FormRunChart->Renderer.Model())};
    };
    for (bool all : {false, true})
        for (int column : {0, 1}) {
            SCOPED_TRACE(std::string(all ? "all batches" : "one batch") + ", column " + std::to_string(column));
            Settings().GetSetting(QStringLiteral("AnalysisRunChartShowAllBatches"))->SetAsBoolean(all);
            Host.Column = column;
            const auto uncounted = SnapshotOf(false);
            Tab->SetBatchFile(uncounted);
            QApplication::processEvents();
            const auto copied = models();
            for (const auto &points : copied)
                ASSERT_FALSE(points.empty());
            for (int i = 0; i < uncounted->Batches->Count(); ++i)
                EXPECT_TRUE(uncounted->Batches->GetItem(i)->StatisticsOutOfDate()) << "batch " << i << " written to";

            Tab->SetBatchFile(SnapshotOf(true));
            QApplication::processEvents();
            EXPECT_EQ(models(), copied);

            // The edit: the first batch's reading 3 (12) cancelled.
            Tab->SetBatchFile(SnapshotOf(true, 2));
            QApplication::processEvents();
            const auto edited = models();
            Tab->SetBatchFile(SnapshotOf(false, 2));
            QApplication::processEvents();
            EXPECT_EQ(models(), edited);
            const TChartSeries &run = Tab->FormRunChart->Renderer.Model().Series[0];
            const size_t first = column == 0 || all ? 9 : 7;
            EXPECT_EQ(run.Points.size(), first);
            if (column == 0) {
                double counted = 0;
                for (const TChartPoint &p : Tab->FormHistogram->Renderer.Model().Series[TChartHistogram::Bars].Points)
                    counted += p.Y;
                EXPECT_EQ(counted, 9);
                EXPECT_NE(edited[0], copied[0]);
                EXPECT_EQ(run.Points[2].Y, 12); // reading 4 is now the third point
            }
        }
}

TEST_F(Analysis, PanesTileInRowsOrColumnsOfEqualShares)
{
    Set("SelectedAnalysisCharts", QStringLiteral("2,3,4"));
    Settings().GetSetting(QStringLiteral("AnalysisVerticalView"))->SetAsBoolean(true);
    Tab->SetBatchFile(FileOf({{10, 12, 14}}));
    SizeClient(900, 600);
    ASSERT_EQ(Tab->PanelAnalysis->height(), 600);
    for (auto [pane, top] : {std::pair{static_cast<QWidget *>(Tab->FormHistogram), 0},
                             std::pair{static_cast<QWidget *>(Tab->FormRunChart), 200},
                             std::pair{static_cast<QWidget *>(Tab->FormLogNormal), 400}}) {
        EXPECT_EQ(pane->geometry(), QRect(0, top, 900, 200));
    }
    // Columns: the same shares side by side.
    Tab->ActionTileHorizontal->trigger();
    EXPECT_FALSE(Settings().GetSetting(QStringLiteral("AnalysisVerticalView"))->GetAsBoolean());
    EXPECT_EQ(Tab->FormLogNormal->geometry(), QRect(600, 0, 300, 600));
}

TEST_F(Analysis, TheGridKeepsItsLeastSizeAndGivesWayToTheStatistics)
{
    Set("SelectedAnalysisCharts", QStringLiteral("1,2"));
    Settings().GetSetting(QStringLiteral("ViewMeasurementsWidth"))->SetAsInteger(100);
    Settings().GetSetting(QStringLiteral("ViewMeasurementsHeight"))->SetAsInteger(50);
    Tab->SetBatchFile(FileOf({{10, 12, 14}}));
    SizeClient(900, 500);
    EXPECT_EQ(Grid->width(), 320);
    EXPECT_FALSE(Tab->SplitterMeasurementsLeft->isHidden());
    EXPECT_TRUE(Tab->SplitterMeasurementsBottom->isHidden());
    // A narrow tab with the statistics: the grid takes what they leave.
    Tab->ActionStatistics->trigger();
    SizeClient(500, 500);
    const int statistics = Tab->FormStatistics->width();
    EXPECT_GE(statistics, 220);
    EXPECT_EQ(Grid->width(), 500 - statistics);
    // Rows: the grid at the bottom, at least 150 high.
    Tab->ActionTileVertical->trigger();
    EXPECT_EQ(Grid->height(), 150);
    EXPECT_EQ(Grid->geometry().bottom(), Tab->PanelClient->height() - 1);
    EXPECT_FALSE(Tab->SplitterMeasurementsBottom->isHidden());
}

TEST_F(Analysis, ControlClickOnAChartShowsItAlone)
{
    Set("SelectedAnalysisCharts", QStringLiteral("2,3"));
    Tab->SetBatchFile(FileOf({{10, 12, 14}}));
    Tab->show();
    QApplication::processEvents();
    QTest::mouseClick(Tab->ButtonOf(Tab->ActionPie), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(Tab->ActionPie->isChecked());
    EXPECT_FALSE(Tab->ActionHistogram->isChecked());
    EXPECT_FALSE(Tab->ActionRunChart->isChecked());
    EXPECT_TRUE(Tab->FormHistogram->isHidden());
    EXPECT_EQ(Get("SelectedAnalysisCharts"), QStringLiteral("6"));
}

TEST_F(Analysis, StatisticsOfABatchWithoutReadingsStillShowLimitsAndRules)
{
    auto file = FileOf({{}});
    TBatchItem *b = file->Batches->GetItem(0);
    SetShownLimits(*b, true, 40, true, 80);
    b->Offset = 0.0015;
    Set("8020PercentOfLow", QStringLiteral("0.8"));
    Set("8020PercentOfValuesBeforeFail", QStringLiteral("0.2"));
    Settings().GetSetting(QStringLiteral("8020MultipleOfNominal"))->SetAsInteger(3);
    TFormAnalysisStatistics pane;
    pane.BatchFile = file;
    pane.RefreshAnalysis();
    using R = TFormAnalysisStatistics;
    EXPECT_EQ(pane.ValueText(R::RowReadings), QStringLiteral("0"));
    for (int row : {R::RowMean, R::RowCoefOfVariation, R::RowStdDev, R::RowMax, R::RowMin, R::RowRange})
        EXPECT_EQ(pane.ValueText(row), QStringLiteral("-")) << pane.HeaderText(row).toStdString();
    EXPECT_EQ(pane.ValueText(R::RowHighLimit), QStringLiteral("80.0 µm"));
    EXPECT_EQ(pane.ValueText(R::RowLowLimit), QStringLiteral("40.0 µm"));
    EXPECT_EQ(pane.ValueText(R::RowNominal), QStringLiteral("-"));
    EXPECT_EQ(pane.ValueText(R::RowOffset), QStringLiteral("1.5 µm"));
    EXPECT_EQ(pane.ValueText(R::RowNoAboveLimit), QStringLiteral("0"));
    EXPECT_EQ(pane.HeaderText(R::Row8020), QStringLiteral("80/20 Rule"));
    EXPECT_EQ(pane.HeaderText(R::RowMaxBelowNominal), QStringLiteral("Max below 3 * Nominal"));
    EXPECT_GE(pane.GetPreferredWidth(), 220);
}

// The pane keeps the width it measured: a longer header or a larger font
// must still widen it, as far as a pane that never measured before.
TEST_F(Analysis, StatisticsWidthFollowsItsHeadersAndFont)
{
    Settings().GetSetting(QStringLiteral("8020MultipleOfNominal"))->SetAsInteger(3);
    auto file = FileOf({{10, 12, 14}});
    TFormAnalysisStatistics pane;
    pane.BatchFile = file;
    pane.RefreshAnalysis();
    const int narrow = pane.GetPreferredWidth();
    EXPECT_EQ(pane.GetPreferredWidth(), narrow);

    Settings().GetSetting(QStringLiteral("8020MultipleOfNominal"))->SetAsInteger(2000000000);
    pane.RefreshAnalysis();
    TFormAnalysisStatistics fresh;
    fresh.BatchFile = file;
    fresh.RefreshAnalysis();
    const int wide = pane.GetPreferredWidth();
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(wide, fresh.GetPreferredWidth());

    QFont large = pane.font();
    large.setPixelSize(3 * QFontInfo(large).pixelSize());
    pane.setFont(large);
    TFormAnalysisStatistics again;
    again.setFont(large);
    again.BatchFile = file;
    again.RefreshAnalysis();
    EXPECT_GT(pane.GetPreferredWidth(), wide);
    EXPECT_EQ(pane.GetPreferredWidth(), again.GetPreferredWidth());
}

TEST_F(Analysis, StatisticsRoundHalvesAwayAtTheShownResolution)
{
    // 10.05 and 10.15: mean 10.1, range 0.2 as shown (10.2 - 10.1).
    auto file = FileOf({{10.05, 10.15, 10.25}});
    TFormAnalysisStatistics pane;
    pane.BatchFile = file;
    pane.RefreshAnalysis();
    using R = TFormAnalysisStatistics;
    EXPECT_EQ(pane.ValueText(R::RowMean), QStringLiteral("10.2 µm"));
    EXPECT_EQ(pane.ValueText(R::RowMax), QStringLiteral("10.3 µm"));
    EXPECT_EQ(pane.ValueText(R::RowMin), QStringLiteral("10.1 µm"));
    EXPECT_EQ(pane.ValueText(R::RowRange), QStringLiteral("0.2 µm"));
}

TEST_F(Analysis, ChartOptionsAreRememberedAndRedrawAtOnce)
{
    TFormAnalysisHistogram pane;
    pane.BatchFile = FileOf({{10, 12, 12, 14, 15}});
    pane.RefreshAnalysis();
    EXPECT_FALSE(pane.Renderer.ShowLegend);
    pane.ActionLegend->trigger();
    EXPECT_TRUE(Settings().GetSetting(QStringLiteral("AnalysisHistogramLegend"))->GetAsBoolean());
    EXPECT_TRUE(pane.Renderer.Model().LegendVisible);
    // A new pane (the next start) shows the same state.
    TFormAnalysisHistogram again;
    again.BatchFile = pane.BatchFile;
    again.RefreshAnalysis();
    EXPECT_TRUE(again.ActionLegend->isChecked());
}

TEST_F(Analysis, PieLabelsFollowThePanesSize)
{
    Settings().GetSetting(QStringLiteral("AnalysisPieLabels"))->SetAsBoolean(true);
    Settings().GetSetting(QStringLiteral("AnalysisPieLegend"))->SetAsBoolean(true);
    TFormAnalysisPie pane;
    pane.BatchFile = FileOf({{10, 11, 12, 12, 13, 14, 15, 15, 16}});
    pane.show();
    pane.resize(399, 280);
    pane.RefreshAnalysis();
    QApplication::processEvents();
    EXPECT_EQ(pane.Chart->size(), QSize(399, 280));
    EXPECT_FALSE(pane.Renderer.Slices().MarksVisible);
    pane.resize(700, 400);
    QApplication::processEvents();
    EXPECT_TRUE(pane.Renderer.Slices().MarksVisible);
}

TEST_F(Analysis, ClicksOnTheRunChartSelectTheNearestReadingsLine)
{
    TFormAnalysisRunChart &run = *Tab->FormRunChart;
    Set("SelectedAnalysisCharts", QStringLiteral("3"));
    Tab->SetBatchFile(FileOf({{10, 12, 14, 16}}));
    SizeClient(800, 400);
    // Lines: a date line without a number between readings 2 and 3.
    Lines.Sequence = {0, 1, -1, 2, 3, 0};
    const TChartGeometry g = run.Chart->Geometry();
    ASSERT_GT(g.Plot.width(), 0);
    struct TCase
    {
        double Reading;
        int Line;
    };
    // Half-way goes to the even number: 2.5 to 2, 3.5 to 4.
    for (TCase c : {TCase{1.0, 0}, TCase{2.4, 1}, TCase{2.5, 1}, TCase{3.5, 4}, TCase{3.0, 3}, TCase{2.6, 3}})
        EXPECT_EQ(run.LineOfValue(c.Reading), c.Line) << c.Reading;
    EXPECT_EQ(run.LineAt(g.XPixel(2)), 1);
    Lines.Selected = -1;
    QTest::mouseClick(run.Chart, Qt::LeftButton, {}, QPoint(int(std::lround(g.XPixel(3))), g.Plot.center().y()));
    EXPECT_EQ(Lines.Selected, 3);
}

TEST_F(Analysis, InTimeModeAClickSelectsTheLineOfTheNearestTime)
{
    TFormAnalysisRunChart &run = *Tab->FormRunChart;
    auto file = FileOf({{10, 12, 14}});
    TBatchItem *b = file->Batches->GetItem(0);
    b->TimeStampedReadings = true;
    for (int i = 0; i < 3; ++i)
        b->SetTimeStamp(i, 45000 + i * 0.25);
    Set("SelectedAnalysisCharts", QStringLiteral("3"));
    Tab->SetBatchFile(file);
    SizeClient(800, 400);
    ASSERT_TRUE(run.TimeMode());
    Lines.Times = {45000.0, 45000.25, 45000.5, 0};
    const TChartGeometry g = run.Chart->Geometry();
    EXPECT_EQ(run.LineAt(g.XPixel(45000.24)), 1);
    // Exactly between two lines: the upper one.
    EXPECT_EQ(run.LineOfValue(45000.375), 1);
    EXPECT_EQ(run.LineOfValue(45000.4), 2);
}

TEST_F(Analysis, MarkersFollowTheShownBatchOnTheGridsLine)
{
    TFormAnalysisRunChart &run = *Tab->FormRunChart;
    Set("SelectedAnalysisCharts", QStringLiteral("3"));
    Host.Column = 1;
    Tab->SetBatchFile(FileOf({{10, 11, 12}, {20, 30, 40}, {5, 6, 7}}));
    SizeClient(800, 400);
    Lines.Sequence = {0, 1, 2, 0};
    Lines.Index = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    Lines.Current = 1;
    const TChartGeometry g = run.Chart->Geometry();
    QList<QPointF> markers = run.MarkerPositions();
    ASSERT_EQ(markers.size(), 1);
    EXPECT_DOUBLE_EQ(markers[0].x(), g.XPixel(2));
    EXPECT_DOUBLE_EQ(markers[0].y(), g.YPixel(0, 30));
    // All batches: one marker each, on each batch's own axis value.
    Settings().GetSetting(QStringLiteral("AnalysisRunChartShowAllBatches"))->SetAsBoolean(true);
    run.RefreshAnalysis();
    markers = run.MarkerPositions();
    EXPECT_EQ(markers.size(), 3);
    // The manual-entry line (past every batch's readings) has none.
    Lines.Current = 3;
    EXPECT_TRUE(run.MarkerPositions().isEmpty());
}

} // namespace AnalysisTabTest
