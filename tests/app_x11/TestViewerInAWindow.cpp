// The batch viewer in a real X session: a reading corrected in the
// measurements grid with the keyboard, and the run chart's cross-hair and
// click moving the grid's row, all through the X server by xdotool; and a
// look at each of its four tabs.
#include "tests/app/TestAppEnvironment.h"
#include "tests/common/X11Drive.h"

#include "app/shell/UnitSettingsDefaults.h"
#include "app/shell/UnitStorageFolders.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "app/viewer/UnitFormViewMeasurements.h"
#include "controls/misc/UnitElidedLabel.h"
#include "controls/misc/chdXPPanel.h"
#include "controls/tabs/UnitUpDown.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileItem.h"
#include "core/pictures/UnitVostGraphic.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitSettings.h"
#include "reports/charts/UnitChartView.h"
#include "reports/charts/UnitFormAnalysis.h"
#include "reports/charts/UnitFormAnalysisRunChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace ViewerInAWindowTest {

using X11Drive::Patience;
using X11Drive::Screenshot;
using X11Drive::Xdo;

// One per test: Start builds the batch file and the window, the destructor takes both down. The
// order of the members matters, since Data is made from Dir and Path from Data; members are
// initialised in the order they are declared.
struct Fixture
{
    TAppEnvironment Env{true};
    QTemporaryDir Dir;
    QString Data = Dir.path() + QStringLiteral("/Data/");
    QString Path = Data + QStringLiteral("Ballast tank 2.tsb");
    std::unique_ptr<TFormViewBatch> Viewer;

    void Start(int tab)
    {
        // A fixed locale with a decimal point: the tests type 312.46 and compare the cell with
        // 312.5.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Settings().AutoSave = false;
        Settings().Clear();
        // The defaults a first start gives (rules, colours, deviations).
        ApplyDefaultsTable(Settings());
        // Reads two settings back, so it has to come after ApplyDefaultsTable has filled them in.
        Set8020Parameters(Settings().GetSetting(QStringLiteral("8020PercentOfLimitWhich"))->GetAsInteger(),
                          Settings().GetSetting(QStringLiteral("8020PercentOfLow"))->GetAsFloat());
        // Set after the defaults, so these values win, and before the viewer is made further down.
        Settings().GetSetting(QStringLiteral("SelectedAnalysisCharts"))->SetAsString(QStringLiteral("1,2,3,5"));
        Settings().GetSetting(QStringLiteral("AnalysisVerticalView"))->SetAsBoolean(false);
        Settings().GetSetting(QStringLiteral("ViewMeasurementsWidth"))->SetAsInteger(330);
        Settings().GetSetting(QStringLiteral("AnalysisRunChartColour"))->SetAsBoolean(true);
        Settings().GetSetting(QStringLiteral("AnalysisRunChartReasonable"))->SetAsBoolean(true);
        Settings().GetSetting(QStringLiteral("NumberOfSdev"))->SetAsInteger(3);
        Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(tab);
        QDir().mkpath(Data);
        // The storage root with the standard reports the "Reports" tab lists.
        PrepareStorageFolders();
        {
            // The gauge list is changed only while its lock is held, here and again in the
            // destructor.
            std::lock_guard lock(GaugeList().LockObject());
            GaugeList().Clear();
            GaugeList().DataFolder = Data;
        }
        TBatchItem b;
        b.Description = QStringLiteral("Second coat, epoxy");
        b.BatchType = 3;
        b.BatchUnits = 0;
        b.BatchResolution = 1;
        b.GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
        b.ProbeSerialNumber = QStringLiteral("PRB1234567");
        b.ProbeType = QStringLiteral("F-Probe");
        b.CreationDate = 45000.4;
        b.UpdateDate = 45000.6;
        b.SetLowLimit(0.200);
        b.SetLowLimitApplied(true);
        b.SetHighLimit(0.300);
        b.SetHighLimitApplied(true);
        b.SetNominal(0.250);
        b.SetNominalApplied(true);
        b.Note = QStringLiteral("Blasted Sa 2.5, 60% humidity");
        b.Tags.Add()->Tag = QStringLiteral("Inspector");
        b.Tags.GetItem(0)->Value = QStringLiteral("R. Mendez");
        const int n = 40;
        b.SetRowCount(n);
        for (int i = 0; i < n; ++i) {
            b.SetReadingType(i, TReadingTypeSet{rtReading});
            // The sum stays between 250 - 30 = 220 and 250 + 30 + 16 = 296, so every row starts
            // within the limits 0.200 to 0.300. Row 0 is 0.250; row 3 is (250 + 25.9 + 12) / 1000,
            // about 0.2879.
            b.SetReading(i, (250 + 30 * std::sin(i * 0.7) + (i % 5) * 4) / 1000.0);
        }
        // Row 7 is the one cancelled row. The run chart test relies on it: from there on a row's
        // place in the batch is one ahead of its place among the counted readings.
        b.SetReadingType(7, TReadingTypeSet{rtReading, rtCancelled, rtEdited});
        b.Readings = b.CountedReadings();
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(0x30, 0x60, 0x90));
        {
            // The block ends the painter before the picture is saved from the same image.
            QPainter p(&picture);
            p.fillRect(QRect(20, 120, 280, 60), QColor(0x80, 0x80, 0x70));
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, 320, 110), Qt::AlignCenter, QStringLiteral("Ballast tank 2"));
        }
        const QString pictureFile = Dir.path() + QStringLiteral("/tank.bmp");
        picture.save(pictureFile);
        b.Picture->LoadFromFile(pictureFile);
        // Written before the viewer exists. From here on the file is the only link: Open loads it
        // into the viewer and OnDisk reads it back.
        b.SaveToFile(Path);

        Viewer = std::make_unique<TFormViewBatch>();
        Viewer->setWindowTitle(QStringLiteral("Batch viewer"));
        Viewer->resize(1200, 760);
        Viewer->move(0, 0);
        Viewer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Viewer.get()));
        Viewer->activateWindow();
        // xdotool sends keys to whichever window has the focus, so no test may type before the
        // viewer is the active one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer->isActiveWindow(); }, Patience));
        Open();
    }
    // Loads the file into a new item each time, as the item is moved into the viewer and is gone
    // here afterwards. The narrow window test calls it again after each resize. It returns once
    // the docked tab is visible.
    void Open()
    {
        auto item = std::make_unique<TFileItem>();
        item->FileName = Path;
        item->FileType = FileTypes::SingleBatch;
        ASSERT_TRUE(item->Load());
        std::vector<std::unique_ptr<TFileItem>> files;
        files.push_back(std::move(item));
        Viewer->SetBatchFiles(std::move(files), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer->DockedTab() && Viewer->DockedTab()->isVisible(); }, Patience));
    }
    ~Fixture()
    {
        // The window goes first, while the gauge list and the settings it was made with are still
        // filled.
        Viewer.reset();
        {
            std::lock_guard lock(GaugeList().LockObject());
            GaugeList().Clear();
        }
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
    // Reads the file anew at each call, so a wait that polls it sees an edit as soon as it has
    // been saved.
    std::unique_ptr<TBatchItem> OnDisk() const
    {
        auto b = std::make_unique<TBatchItem>();
        b->LoadFromFile(Path);
        return b;
    }
};

TEST(ViewerInAWindow, AReadingIsCorrectedInTheGridWithTheKeyboard)
{
    Fixture f;
    f.Start(2);
    TFormViewMeasurements &form = *f.Viewer->FormViewMeasurements;
    TMeasurementsStringGrid &grid = *form.StringGridData;
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.isVisible() && grid.RowCount() > 5; }, Patience));
    // Reading 3 is clicked, typed over and entered.
    const QRect cell = grid.CellRect(1, 3);
    ASSERT_FALSE(cell.isEmpty());
    // The cell's rectangle counts from the viewport's corner, while xdotool moves the pointer in
    // screen coordinates.
    const QPoint at = grid.viewport()->mapToGlobal(cell.center());
    ASSERT_TRUE(Xdo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.Row() == 3 && grid.Col() == 1 && grid.hasFocus(); }, Patience));
    ASSERT_TRUE(Xdo({"key", "F2"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.EditorMode(); }, Patience)) << "F2 opened no editor";
    // Selects the old text in the editor, so that the typed number replaces it and is not added to
    // it.
    ASSERT_TRUE(Xdo({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdo({"type", "--delay", "30", "312.46"}));
    ASSERT_TRUE(Xdo({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(f.OnDisk()->GetReading(2) - 0.31246) < 1e-9; }, Patience))
        << "the typed reading did not reach the file";
    EXPECT_TRUE(f.OnDisk()->GetReadingType(2).Contains(rtEdited));
    // Shown at the batch's resolution, halves away; Enter moved down a line.
    EXPECT_EQ(form.CellText(1, 3), QStringLiteral("312.5"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.Row() == 4; }, Patience));
    // Typing straight onto a cell replaces it, Escape gives it back: the
    // cell shows the reading as it is on disk.
    const QString kept = QString::number(f.OnDisk()->GetReading(3) * 1000, 'f', 1);
    ASSERT_TRUE(Xdo({"type", "--delay", "30", "99"}));
    // Escape is sent only once the editor is open; before that there would be no edit to give up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.EditorMode(); }, Patience));
    ASSERT_TRUE(Xdo({"key", "Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.EditorMode(); }, Patience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.CellText(1, 4) == kept; }, Patience))
        << form.CellText(1, 4).toStdString() << " instead of " << kept.toStdString();
    // Had the 99 been saved, the file would hold 0.099 here.
    EXPECT_GT(f.OnDisk()->GetReading(3), 0.2);
    Screenshot(*f.Viewer, "viewer-grid-edited");
}

TEST(ViewerInAWindow, TheRunChartsCrossHairFollowsTheMouseAndAClickMovesTheGrid)
{
    Fixture f;
    f.Start(2);
    TFormAnalysisRunChart &run = *f.Viewer->FormAnalysis->FormRunChart;
    TMeasurementsStringGrid &grid = *f.Viewer->FormViewMeasurements->StringGridData;
    // The geometry is read next and used for the whole test, so the chart must be showing and have
    // its model first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isVisible() && run.Chart->Model(); }, Patience));
    const TChartGeometry g = run.Chart->Geometry();
    ASSERT_GT(g.Plot.width(), 100);
    // Over reading 12: the cross-hair stands there.
    const QPoint over = run.Chart->mapToGlobal(QPoint(int(std::lround(g.XPixel(12))), g.Plot.center().y()));
    ASSERT_TRUE(Xdo({"mousemove", QString::number(over.x()), QString::number(over.y())}));
    // Waits until the chart itself has seen the pointer arrive, in its own coordinates; the move
    // comes through the X server and takes a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.Chart->MousePosition() == run.Chart->mapFromGlobal(over); }, Patience));
    // The chart as it paints now (grab paints it afresh).
    const int x = int(std::lround(g.XPixel(12)));
    // Counts silver pixels in the column at the mouse and one to each side, which allows for
    // rounding of the position. Two pixels at the top and bottom of the plot are left out. A level
    // line one pixel thick adds only 3 to the count, so more than 20 means an upright line.
    const auto silverAtTheMouse = [&] {
        const QImage chart = run.Chart->grab().toImage();
        int silver = 0;
        for (int y = g.Plot.top() + 2; y < g.Plot.bottom() - 2; ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (chart.pixelColor(x + dx, y) == QColor(0xC0, 0xC0, 0xC0))
                    ++silver;
        return silver;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return silverAtTheMouse() > 20; }, Patience))
        << "no cross-hair at the mouse (" << silverAtTheMouse() << " silver pixels)";
    Screenshot(*f.Viewer, "viewer-crosshair");
    // A click there: the grid's row of reading 12 (line 12: the cancelled
    // reading before it has a line of its own, the header row comes first).
    ASSERT_TRUE(Xdo({"click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.Row() == 13; }, Patience)) << "grid row " << grid.Row();
    EXPECT_EQ(f.Viewer->FormViewMeasurements->GetRowSequence(grid.Row() - 1), 11);
    // The marker follows to the grid's line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.MarkerPositions().isEmpty(); }, Patience));
    EXPECT_NEAR(run.MarkerPositions().first().x(), g.XPixel(12), 0.5);
    // The grid drives the chart too: a row further down, the marker moves.
    grid.setFocus();
    // The key goes to the widget with the focus, which is why the grid was given it just before.
    ASSERT_TRUE(Xdo({"key", "Down"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.Row() == 14; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QPointF> m = run.MarkerPositions();
        return !m.isEmpty() && std::abs(m.first().x() - g.XPixel(13)) < 0.5;
    }, Patience));
}

TEST(ViewerInAWindow, TheFourTabs)
{
    Fixture f;
    // In the order of the tab indexes: the loop uses the same number for the tab and for the name
    // of its screenshot.
    const char *names[] = {"viewer-header", "viewer-image", "viewer-analysis", "viewer-reports"};
    f.Start(0);
    for (int tab = 0; tab < 4; ++tab) {
        f.Viewer->VostTabPreview->SetTabIndex(tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Viewer->DockedTab() && f.Viewer->DockedTab()->isVisible(); }, Patience))
            << tab;
        Screenshot(*f.Viewer, names[tab]);
    }
}

TEST(ViewerInAWindow, EveryTabIsReachableInANarrowWindow)
{
    // 800: a narrow window of its own; 520, 400 and 280: the viewer beside
    // the tree of 800, 640 and 520 px main windows. Tabs that do not fit are
    // reached with the strip's scroller, clicked through the X server; the
    // reading panel yields so that one whole tab always shows.
    Fixture f;
    f.Start(0);
    f.Viewer->LabelGaugeName->setText(QStringLiteral("Gauge with a rather long description, second shift"));
    TVostTab2003 &tabs = *f.Viewer->VostTabPreview;
    for (const int width : {800, 520, 400, 280}) {
        SCOPED_TRACE(width);
        f.Viewer->resize(width, 600);
        // Waits for the exact width. A minimum size above it, say 300 when 280 is asked for, would
        // hold the window wider and the wait would run out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Viewer->width() == width; }, Patience));
        f.Open();
        // The visible region leaves out what the parents cut off, so this measures the part of the
        // strip a user can see and not the widget's full width.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs.visibleRegion().boundingRect().width() >= tabs.OneTabWidth(); }, Patience))
            << "the tab strip is " << tabs.visibleRegion().boundingRect().width() << " px wide";
        EXPECT_LE(f.Viewer->PanelReading->geometry().right(), f.Viewer->width() - 1);
        const QString shot = QStringLiteral("viewer-narrow-%1").arg(width);
        Screenshot(*f.Viewer, shot.toLatin1().constData());
        // Winds the strip back to its first tab, with at most one click for each tab.
        for (int k = 0; k < int(tabs.Tabs().size()) && tabs.Scroller()->isVisible(); ++k)
            tabs.Scroller()->ClickButton(TUDBtnType::btPrev);
        QList<int> clicked;
        // Each pass clicks the tabs that are wholly in view and not yet clicked, then scrolls on
        // by one press.
        for (int step = 0; step <= int(tabs.Tabs().size()); ++step) {
            // The first x a tab may not reach. With 280 pixels visible and the scroller at 240,
            // room is 240: a tab from 150 to 250 waits for a later pass, as the click could
            // otherwise land on the scroller.
            int room = tabs.visibleRegion().boundingRect().right() + 1;
            if (tabs.Scroller()->isVisible())
                room = std::min(room, tabs.Scroller()->x());
            for (int i = 0; i < int(tabs.Tabs().size()); ++i) {
                const int left = tabs.TabLeft(i);
                if (left < 0 || left + tabs.TabWidth(i) > room || clicked.contains(i))
                    continue;
                const QPoint at = tabs.mapToGlobal(QPoint(left + tabs.TabWidth(i) / 2, tabs.height() - 6));
                ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                 QStringLiteral("click"), QStringLiteral("1")}));
                ASSERT_TRUE(QTest::qWaitFor([&] { return tabs.TabIndex() == i; }, Patience)) << i;
                clicked << i;
            }
            if (!tabs.Scroller()->isVisible())
                break;
            // The strip's tabs move at once; the next pass reads their places.
            tabs.Scroller()->ClickButton(TUDBtnType::btNext);
        }
        // An index goes into the list only once, so equal sizes mean that every tab was clicked
        // and became the current one.
        EXPECT_EQ(clicked.size(), tabs.Tabs().size()) << "the Reports tab must be reachable";
        if (tabs.Scroller()->isVisible())
            Screenshot(*f.Viewer, (shot + QStringLiteral("-scrolled")).toLatin1().constData());
    }
}

} // namespace ViewerInAWindowTest
