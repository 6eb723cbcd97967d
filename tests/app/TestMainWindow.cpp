// The application shell end to end, offscreen: the first start on an empty
// home folder, what it leaves on disk, the tree and the file pane following
// the disk, and a second start that finds everything as left.
#include "tests/app/TestAppEnvironment.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/shell/UnitStorageFolders.h"
#include "comms/monitors/UnitThreadBlueToothMonitor.h"
#include "comms/handheld/UnitThreadMobileDetect.h"
#include "comms/monitors/UnitThreadUSBMonitor.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/folders/UnitThreadDirectory.h"
#include "platform/UnitRegistry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace {

// Keeps the event loop running until done() holds and hands back the result. Callers assert on it,
// because the checks after a wait rely on the state waited for.
bool WaitUntil(const std::function<bool()> &done, int ms = 15000)
{
    return ProcessEventsUntil(done, ms);
}

// Writes a batch file straight to disk without telling the running program. Values count up by one
// from value, so (path, 3, 100) stores 100, 101 and 102.
void WriteBatch(const QString &path, int readings, double value)
{
    TBatchItem batch;
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, value + i);
    }
    // The rows alone do not set this count here. The file pane's readings column is later compared
    // with it.
    batch.Readings = readings;
    batch.SaveToFile(path);
}

// Matches the caption the model shows, not the file name: "Outside A" finds "Outside A.tsb", and a
// folder such as "Samples" is found the same way. Returns the first match, or -1 if there is none.
int RowOf(const TFormLocal &pane, const QString &caption)
{
    for (int i = 0; i < pane.FileList.Count(); ++i)
        if (TFileListModel::Caption(*pane.FileList.GetItem(i)) == caption)
            return i;
    return -1;
}

// Takes the text as displayed, so numbers are compared as strings. The row comes from RowOf and
// has to be checked against -1 first.
QString Cell(const TFormLocal &pane, int row, int column)
{
    return pane.Model->data(pane.Model->index(row, column), Qt::DisplayRole).toString();
}

// Returns -1 when no start has been counted, which keeps that case apart from a counter that has
// gone back to 0. The key is opened anew on each call, so a polling caller sees the value stored
// at that moment.
int AdvertCount()
{
    const TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), true);
    return user.ReadInteger(QStringLiteral("Settings"), QStringLiteral("AdvertCount"), -1);
}

// Settings() and the default locale belong to the whole process, so both are reset before and
// after each test.
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Germany is metric, which the values in FirstStartValues depend on. The locale has to be
        // in place before a program starts and writes its defaults.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Settings().Clear();
        Settings().AutoSave = false;
    }
    void TearDown() override
    {
        Settings().AutoSave = false;
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
};

// Every default of the single pass, as written on a first start in a metric locale.
const std::pair<const char *, const char *> FirstStartValues[] = {
    {"ReportUnits", "0"}, {"BatchUnits", "0"}, {"BatchUnitsTemp", "5"}, {"FormRatio", "0.3"},
    {"ThumbnailQuality", "0"}, {"ConstantScan", "False"}, {"AutoOpenPDF", "True"}, {"AutoOpenExcel", "True"},
    {"AutoOpenCSV", "True"}, {"AutoOpenRTF", "True"}, {"8020PercentOfLow", "0.8"},
    {"8020PercentOfValuesBeforeFail", "0.2"}, {"8020MultipleOfNominal", "3"},
    {"AnalysisHistogramBarColor", "8388608"}, {"AnalysisLogNormalPointColor", "8388608"},
    {"AnalysisPieLegend", "True"}, {"AnalysisPieLabels", "True"}, {"AnalysisPieColour", "True"},
    {"AnalysisRunChartColour", "True"}, {"AnalysisRunChartReasonable", "True"}, {"NumberOfSdev", "3"},
    {"PreviewOle", "True"}, {"PreviewPDF", "True"}, {"PreviewImages", "True"}, {"SearchIn0", "True"},
    {"SortMethod", "0"}, {"SortDirection", "1"}, {"ExportAsWorkBook", "True"},
    {"ScreenWizardImportGraphic", "True"}, {"ScreenWizardAspectRatio", "True"}, {"Calc", "True"},
    {"AveragedCount", "5"}, {"PerSpot", "3"}, {"SpotCount", "5"}, {"8020PercentOfLimitEnable", "True"},
    {"8020PercentOfValuesEnable", "True"}, {"8020MultipleOfNominalEnable", "True"},
    {"8020MeanAboveNominalEnable", "True"}, {"8020PercentOfLimitWhich", "1"}, {"8020PercentOfValuesWhich", "1"},
    {"PollingInterval", "10000"}, {"MonitorZoom", "0"}, {"SelectedGauges", "True"},
};

// Runs two program lifetimes over one environment. The inner scopes destroy the first program
// before the disk is checked and the second one is built, so what the second finds came through
// the home folder and the registry.
TEST_F(MainWindow, FirstStartFillsAnEmptyHomeAndASecondStartFindsItAsLeft)
{
    TAppEnvironment env;
    const QString root = env.DefaultRoot();
    {
        TTessalyProgram program;
        ASSERT_TRUE(program.Start({}));
        TFormMain &main = *program.Main();
        // The counter goes from absent (-1) to 1 during the first showing, which runs from the
        // event loop after Start returns. The checks below need that work done.
        ASSERT_TRUE(WaitUntil([] { return AdvertCount() == 1; })) << "the first showing never finished";

        // Storage root and its folders, filled from the templates.
        EXPECT_EQ(main.GetStorageRoot(), root);
        // The root ends in a separator, so relative paths are appended to it directly.
        for (const char *path : {"Data/Samples/Tank 1.tsb", "Data/Samples/Tank 2.tsb", "Settings/settings.xml",
                                 "Settings/Report Batch.tsd", "All Reports/EN/Bar/Histogram and Run Chart.tsr",
                                 "All Reports/EN/Bar/Distribution Charts.tsr", "All Reports/EN/Custom"})
            EXPECT_TRUE(QFileInfo::exists(root + QLatin1String(path))) << path;
        // One entry for each of the two .tsr files just found under All Reports/EN/Bar.
        EXPECT_EQ(main.BarReports.Count(), 2);
        EXPECT_TRUE(env.Prompts->Messages.isEmpty()) << env.Prompts->Messages.join(u'\n').toStdString();

        // Every default, on disk.
        TSettings written;
        // Loaded into a separate object, so the comparison sees the file and not the values the
        // program holds in memory.
        written.LoadFromFile(root + QStringLiteral("Settings/settings.xml"));
        for (const auto &[name, value] : FirstStartValues)
            EXPECT_EQ(written.GetSetting(QLatin1String(name))->GetAsString(), QLatin1String(value)) << name;
        // This default is checked just for being present, so it is not in the table.
        EXPECT_FALSE(written.GetSetting(QStringLiteral("MiscBatchUnits"))->GetAsString().isEmpty());
        // The 80/20 rule runs with the defaults, not with zeros.
        EXPECT_EQ(Get8020Which(), 1);
        EXPECT_DOUBLE_EQ(Get8020Fraction(), 0.8);

        // The tree's fixed nodes; the first start opened the gauges node.
        ASSERT_TRUE(main.RootNode);
        EXPECT_EQ(main.RootNode->text(0), QStringLiteral("My Coating Data"));
        ASSERT_EQ(main.RootNode->childCount(), 4);
        EXPECT_EQ(main.RootNode->child(0), main.GaugesNode);
        EXPECT_EQ(main.GaugesNode->text(0), QStringLiteral("My Gauges"));
        EXPECT_EQ(main.ReportsNode->text(0), QStringLiteral("Reports"));
        EXPECT_EQ(main.SearchNode->text(0), QStringLiteral("Search"));
        EXPECT_EQ(main.DataNode->text(0), QStringLiteral("Data"));
        EXPECT_EQ(main.TreeViewMain->currentItem(), main.GaugesNode);
        EXPECT_EQ(main.DockedForm(), main.NodePane(TPaneNode::Gauges));
        // Comparing the whole list also proves that no other dialog came up during the start.
        EXPECT_EQ(env.Prompts->Dialogs, QStringList{QStringLiteral("FormAddGaugeWizard")});
        ASSERT_EQ(main.DataNode->childCount(), 1);
        EXPECT_EQ(main.DataNode->child(0)->text(0), QStringLiteral("Samples"));

        // Threads of the window.
        EXPECT_TRUE(main.MobileDetect() && main.MobileDetect()->Started());
        EXPECT_TRUE(main.BlueToothMonitor() && main.BlueToothMonitor()->Started());
        EXPECT_TRUE(main.USBMonitor() && main.USBMonitor()->Started());

        // The Data node docks the file pane and lists the folder.
        main.TreeViewMain->setCurrentItem(main.DataNode);
        TFormLocal &pane = *program.Local();
        EXPECT_EQ(main.DockedForm(), &pane);
        EXPECT_EQ(pane.Folder(), root + QStringLiteral("Data/"));
        EXPECT_GE(RowOf(pane, QStringLiteral("Samples")), 0);

        // Batch files made by another program appear without a click.
        WriteBatch(root + QStringLiteral("Data/Outside A.tsb"), 3, 100);
        WriteBatch(root + QStringLiteral("Data/Outside B.tsb"), 5, 200);
        // Asserted first, so that a failed write is not taken for a pane that missed the files.
        ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("Data/Outside B.tsb")));
        // Both files are awaited in one condition, since they may reach the pane in separate
        // reloads. The state streamed below is evaluated just on failure.
        ASSERT_TRUE(WaitUntil([&] {
            return RowOf(pane, QStringLiteral("Outside A")) >= 0 && RowOf(pane, QStringLiteral("Outside B")) >= 0;
        })) << "the file pane did not pick up the new files; " << pane.FileList.Count() << " entries, pending "
            << pane.ReloadPending() << ", watching "
            << (main.FolderWatcher(1) ? main.FolderWatcher(1)->WatchedPath().toStdString() : std::string("none"))
            << ", timer " << pane.TimerSearchUpdate->isActive();
        // Looked up after the wait, because a reload can move the row.
        const int b = RowOf(pane, QStringLiteral("Outside B"));
        EXPECT_EQ(Cell(pane, b, TFileListModel::ColumnReadings), QStringLiteral("5"));
        EXPECT_FALSE(Cell(pane, b, TFileListModel::ColumnModified).isEmpty());
        // RowOf counts in FileList while Cell asks the model, so the two must have the same length
        // for a row to mean the same entry.
        EXPECT_EQ(pane.Model->rowCount(), pane.FileList.Count());
        // A folder made from outside gets its node too.
        QDir().mkpath(root + QStringLiteral("Data/Site North"));
        ASSERT_TRUE(WaitUntil([&] { return main.DataNode->childCount() == 2; }))
            << "the tree did not follow the new folder";
        program.Finish();
    }
    // A clean close leaves the listing in the folder's cache.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("Data/cache.tsc")));

    // The second start copies nothing, asks nothing and finds everything as left.
    env.Prompts->Dialogs.clear();
    // Settings() outlives the first program. It is emptied so that the values compared at the end
    // were put there by the second start and not left over from the first.
    Settings().AutoSave = false;
    Settings().Clear();
    // Serves as a probe: if the second start copied the templates again, this file would be back.
    QFile::remove(root + QStringLiteral("Data/Samples/Tank 2.tsb"));
    {
        TTessalyProgram program;
        ASSERT_TRUE(program.Start({}));
        TFormMain &main = *program.Main();
        ASSERT_TRUE(WaitUntil([] { return AdvertCount() == 2; }));
        EXPECT_TRUE(env.Prompts->Messages.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("Data/Samples/Tank 2.tsb")))
            << "templates were copied again";
        EXPECT_EQ(main.TreeViewMain->currentItem(), main.DataNode); // no first-run gauge wizard
        EXPECT_TRUE(env.Prompts->Dialogs.isEmpty());
        TFormLocal &pane = *program.Local();
        EXPECT_GE(RowOf(pane, QStringLiteral("Outside A")), 0);
        EXPECT_GE(RowOf(pane, QStringLiteral("Site North")), 0);
        // Samples from the templates and Site North from the first run.
        EXPECT_EQ(main.DataNode->childCount(), 2);
        for (const auto &[name, value] : FirstStartValues)
            EXPECT_EQ(Settings().GetSetting(QLatin1String(name))->GetAsString(), QLatin1String(value)) << name;
        program.Finish();
    }
}

TEST_F(MainWindow, EveryTwentiethStartShowsTheProductWindow)
{
    TAppEnvironment env;
    {
        // The scope closes this writer before the program starts and opens the same key.
        TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), false);
        user.WriteInteger(QStringLiteral("Settings"), QStringLiteral("AdvertCount"), 19);
    }
    TTessalyProgram program;
    ASSERT_TRUE(program.Start({}));
    // The stored 19 makes this the twentieth start, and the counter wraps to 0 instead of reaching
    // 20. Neither 19 nor the absent value -1 can end the wait early.
    ASSERT_TRUE(WaitUntil([] { return AdvertCount() == 0; }));
    // The order matters: the product window comes first, then the gauge wizard, which appears here
    // too because the home folder is still empty.
    EXPECT_EQ(env.Prompts->Dialogs, (QStringList{QStringLiteral("FormAdvert"), QStringLiteral("FormAddGaugeWizard")}));
    program.Finish();
}

TEST_F(MainWindow, AutomationStartsHiddenWithGaugesTreeAndMonitors)
{
    TAppEnvironment env;
    TTessalyProgram program;
    ASSERT_TRUE(program.Start({QStringLiteral("/automation")}));
    TFormMain &main = *program.Main();
    EXPECT_FALSE(main.isVisible());
    // Although the home folder is empty, the Data node is current and not the gauges node, unlike
    // in a normal first start.
    EXPECT_EQ(main.TreeViewMain->currentItem(), main.DataNode);
    EXPECT_TRUE(main.MobileDetect() && main.BlueToothMonitor());
    // Gives a queued first showing the chance to run, so that the counter check below would notice
    // one.
    QApplication::processEvents();
    EXPECT_EQ(AdvertCount(), -1); // no first showing: no start counted
    program.Finish();
}

TEST_F(MainWindow, LangInitOnlyMakesTheLanguageFolder)
{
    TAppEnvironment env;
    TTessalyProgram program;
    // Start returns false when there is nothing to run on, so no main window exists and Finish is
    // not called.
    EXPECT_FALSE(program.Start({QStringLiteral("-langinit")}));
    EXPECT_EQ(program.Main(), nullptr);
    EXPECT_TRUE(QFileInfo(env.Path(QStringLiteral("shell/LocalAppData/Tessaly/Languages"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(env.DefaultRoot()));
}

} // namespace
