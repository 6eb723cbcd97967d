// The parts of the application shell one by one: storage root and
// templates, setting defaults, the file pane's rename, preview and sort,
// the please-wait window, a language change that restarts the program,
// tree renames, and the start-up helpers.
#include "tests/app/TestAppEnvironment.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/dialogs/UnitFormPleaseWait.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "app/viewer/UnitFormViewImage.h"
#include "app/shell/UnitLongPath.h"
#include "app/shell/UnitSettingsDefaults.h"
#include "app/shell/UnitStartup.h"
#include "app/shell/UnitStorageFolders.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitGaugeManage.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitLocale.h"
#include "platform/UnitTimeFormats.h"
#include "platform/UnitLocalizer.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"
#include "reports/pages/UnitReport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSplitter>
#include <QTemporaryDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Keeps the event loop running until done() holds or the time is up. The result tells which, so
// callers whose next step depends on it assert it.
bool Settle(const std::function<bool()> &done, int ms = 10000)
{
    return ProcessEventsUntil(done, ms);
}

// Writes a batch with the values 10, 20, 30 and so on. The tests care about the number of
// readings, which tells the files apart in the reading column and in the sort order.
void SaveBatch(const QString &path, int readings)
{
    TBatchItem batch;
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, 10.0 * (i + 1));
    }
    batch.Readings = readings;
    batch.SaveToFile(path);
}

// Writes a small file whose content mostly does not matter. The folder must exist, as QFile does
// not make it. A failed assertion ends only this function; the test that called it goes on.
void Touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Puts a single value where an installation or an earlier run would have left it; the second
// argument of OpenKey makes the key if needed.
void WriteRegistry(TRegistry::TRootKey root, const QString &key, const QString &name, const QString &value)
{
    TRegistry reg(root);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
}

// Base for the tests that need fixed surroundings but no running program. The German default
// locale makes the results independent of the machine, and the shared settings start and end
// empty.
class ShellParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Switched off before Clear, so that emptying the settings is not saved to a file a test
        // has opened. ReportTagDefaultsKeepTheUsersValues, for one, leaves AutoSave on.
        Settings().AutoSave = false;
        Settings().Clear();
    }
    void TearDown() override
    {
        Settings().AutoSave = false;
        Settings().Clear();
        QLocale::setDefault(QLocale::c());
    }
};

// Goes through the sources of the storage root from weakest to strongest, without resetting in
// between: the default, the machine's folder name, the user's choice, and last the plain value.
// Each step therefore also proves that it beats the ones before it, and the order of the steps
// matters.
TEST_F(ShellParts, StorageRootFollowsTheRegistry)
{
    TAppEnvironment env(false);
    EXPECT_EQ(GetStorageRoot(), env.DefaultRoot());
    // This value is a bare folder name and is placed under the documents folder, whereas the paths
    // set further down are complete.
    WriteRegistry(TRegistry::LocalMachine, QStringLiteral("Software\\Vostrel\\Tessaly\\Language"),
                  QStringLiteral("StorePathName"), QStringLiteral("Inspections"));
    EXPECT_EQ(GetStorageRoot(), env.Documents() + QStringLiteral("/Inspections/"));
    SetStorageRoot(env.Path(QStringLiteral("chosen")));
    // The root always ends in a slash here, although it was chosen without one; the folder
    // functions append their names directly to it.
    EXPECT_EQ(GetStorageRoot(), env.Path(QStringLiteral("chosen/")));
    EXPECT_EQ(GetDataFolder(), env.Path(QStringLiteral("chosen/Data/")));
    EXPECT_EQ(GetBarReportsFolder(), env.Path(QStringLiteral("chosen/All Reports/EN/Bar/")));
    // A plain value wins, and a later choice only writes the per-language one.
    WriteRegistry(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly\\Settings"),
                  QStringLiteral("StorageDataPath"), env.Path(QStringLiteral("fixed")));
    EXPECT_EQ(GetStorageRoot(), env.Path(QStringLiteral("fixed/")));
    SetStorageRoot(env.Path(QStringLiteral("other")));
    EXPECT_EQ(GetStorageRoot(), env.Path(QStringLiteral("fixed/")));
    // The choice "other" has no effect on the root while the plain value exists, but it must still
    // have been stored under the name ending in EN.
    const TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), true);
    EXPECT_EQ(user.ReadString(QStringLiteral("Settings"), QStringLiteral("StorageDataPathEN"), QString()),
              env.Path(QStringLiteral("other/")));
}

TEST_F(ShellParts, OldReportsFolderMovesIntoTheInstalledLanguage)
{
    TAppEnvironment env;
    // 1033 is the locale number of US English, which leads to the EN folder expected below.
    WriteRegistry(TRegistry::LocalMachine, QStringLiteral("Software\\Vostrel\\Tessaly\\Language"),
                  QStringLiteral("LocaleID"), QStringLiteral("1033"));
    const QString root = env.DefaultRoot();
    QDir().mkpath(root + QStringLiteral("Reports/Site"));
    QDir().mkpath(root + QStringLiteral("Settings"));
    Touch(root + QStringLiteral("Reports/Mine.tsr"));
    Touch(root + QStringLiteral("Reports/Site/Deep.tsr"));
    Touch(root + QStringLiteral("Settings/Standard.tsr"));
    // Everything above is the state an earlier installation leaves behind, so it must be complete
    // before this call. Reports from the old folder go to Custom with their subfolders kept, and
    // the report from Settings goes to Bar.
    PrepareStorageFolders();
    const QString language = root + QStringLiteral("All Reports/EN/");
    EXPECT_TRUE(QFileInfo::exists(language + QStringLiteral("Custom/Mine.tsr")));
    EXPECT_TRUE(QFileInfo::exists(language + QStringLiteral("Custom/Site/Deep.tsr")));
    EXPECT_TRUE(QFileInfo::exists(language + QStringLiteral("Bar/Standard.tsr")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("Reports")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("Settings/Standard.tsr")));
    // The language's templates were not copied over the moved reports.
    EXPECT_FALSE(QFileInfo::exists(language + QStringLiteral("Bar/Histogram and Run Chart.tsr")));
    // Settings existed, so its template was not copied; Data was.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("Settings/Report Batch.tsd")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("Data/Samples/Tank 1.tsb")));
    EXPECT_TRUE(env.Prompts->Messages.isEmpty());
}

TEST_F(ShellParts, WithoutTemplatesTheFoldersAreStillMade)
{
    TAppEnvironment env(false);
    PrepareStorageFolders();
    EXPECT_TRUE(QFileInfo(env.DefaultRoot() + QStringLiteral("Data")).isDir());
    EXPECT_TRUE(QFileInfo(env.DefaultRoot() + QStringLiteral("Settings")).isDir());
    TFileList reports;
    LoadBarReports(reports);
    EXPECT_EQ(reports.Count(), 0);
}

// The standard reports are the report files of their folder, each loaded,
// in descending name order: whichever entry comes first by name is kept or
// left out like every other.
TEST_F(ShellParts, StandardReportsAreTheReportFilesWhicheverComesFirst)
{
    TAppEnvironment env(false);
    // Registered by hand because no program is started in this test; the entries are expected to
    // carry a loaded report.
    RegisterReportFileModel();
    const QString bar = GetBarReportsFolder();
    // A case lists the reports, the other entries of the folder and the expected result. In the
    // first the folder "Aardvark" sorts ahead of everything, in the second the report "Alpha"
    // does. Only the reports may come back, last name first.
    const struct
    {
        QStringList Reports;
        QStringList Others;
        QStringList Expected;
    } cases[] = {
        {{"Beta", "Gamma"}, {"Alpha notes.txt", "Aardvark"}, {"Gamma", "Beta"}}, // others first by name
        {{"Alpha", "Beta"}, {"Zulu.txt"}, {"Beta", "Alpha"}},                     // a report first by name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reports.join(u',').toStdString());
        // Emptied for each case, otherwise the reports of the first case would turn up in the
        // second.
        QDir(bar).removeRecursively();
        QDir().mkpath(bar);
        for (const QString &name : c.Reports) {
            TReport report;
            report.AddPage();
            report.SaveToFile(bar + name + QStringLiteral(".tsr"));
        }
        for (const QString &name : c.Others) {
            // The dot decides what is made: "Zulu.txt" becomes a file, "Aardvark" a folder.
            if (name.contains(u'.'))
                Touch(bar + name);
            else
                QDir().mkpath(bar + name); // a folder
        }
        TFileList reports;
        LoadBarReports(reports);
        QStringList names;
        for (int i = 0; i < reports.Count(); ++i) {
            const TFileItem *item = reports.GetItem(i);
            names << QFileInfo(item->FileName).completeBaseName();
            EXPECT_EQ(item->FileType, FileTypes::Report) << item->FileName.toStdString();
            EXPECT_EQ(item->LoadState, LoadStates::Loaded) << item->FileName.toStdString();
            EXPECT_NE(item->Report, nullptr) << item->FileName.toStdString();
        }
        EXPECT_EQ(names, c.Expected);
    }
}

TEST_F(ShellParts, UnitDefaultsFollowTheMeasurementSystem)
{
    // The C locale says nothing about the user's country, so the last row of the table falls back
    // on the system's own locale number. The expected values follow the machine: those of the
    // United States for 1033, the metric ones otherwise.
    const bool us1033 = UserDefaultLCID() == 1033;
    const struct
    {
        QLocale Locale;
        int Report, Batch, Temp;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), 0, 0, 5},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), 0, 0, 5},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1, 2, 6},
        {QLocale::c(), us1033 ? 1 : 0, us1033 ? 2 : 0, us1033 ? 6 : 5}, // no answer
    };
    for (const auto &c : cases) {
        QLocale::setDefault(c.Locale);
        // A new object for each locale. The defaults leave existing values alone, as the end of
        // this test shows, so a reused one would keep the results of the first locale.
        TSettings settings;
        ApplyLocaleDefaults(settings);
        EXPECT_EQ(settings.GetSetting(QStringLiteral("ReportUnits"))->GetAsInteger(), c.Report) << c.Locale.name().toStdString();
        EXPECT_EQ(settings.GetSetting(QStringLiteral("BatchUnits"))->GetAsInteger(), c.Batch);
        EXPECT_EQ(settings.GetSetting(QStringLiteral("BatchUnitsTemp"))->GetAsInteger(), c.Temp);
    }
    // Names are found in any case: a set value stays.
    TSettings settings;
    // 4 is neither of the defaults 0 and 2, so an overwritten value would be noticed. The lower
    // case spelling must be recognised as the same setting by both functions.
    settings.AddValue(QStringLiteral("batchunits"), std::int32_t(4));
    ApplyLocaleDefaults(settings);
    ApplyDefaultsTable(settings);
    EXPECT_EQ(settings.GetSetting(QStringLiteral("BatchUnits"))->GetAsInteger(), 4);
}

TEST_F(ShellParts, ReportTagDefaultsKeepTheUsersValues)
{
    TAppEnvironment env(false);
    const QString folder = env.Path(QStringLiteral("Settings/"));
    QDir().mkpath(folder);
    // The user's file has a value for DUCTLIMIT and none for DUCTLIMITB. After the defaults are
    // applied the first must still be 75, while the second is filled in with 180.
    TBatchTagList tags;
    tags.Add(QStringLiteral("DUCTLIMIT"), QStringLiteral("75"));
    tags.SaveToFile(folder + QStringLiteral("report_tags.xml"));
    // Switched on beforehand so that the check further down can show that applying the defaults
    // leaves it on.
    Settings().AutoSave = true;
    Settings().Open(folder + QStringLiteral("settings.xml"));
    ApplySettingsDefaults(folder);
    TBatchTagList &report = ReportTagList();
    ASSERT_GE(report.IndexOfTag(QStringLiteral("DUCTLIMIT")), 0);
    EXPECT_EQ(report.GetItem(report.IndexOfTag(QStringLiteral("DUCTLIMIT")))->Value, QStringLiteral("75"));
    ASSERT_GE(report.IndexOfTag(QStringLiteral("DUCTLIMITB")), 0);
    EXPECT_EQ(report.GetItem(report.IndexOfTag(QStringLiteral("DUCTLIMITB")))->Value, QStringLiteral("180"));
    EXPECT_EQ(GaugesFileName(), folder + QStringLiteral("gauges.xml"));
    EXPECT_TRUE(Settings().AutoSave);
    // Not written: only the preferences save the tag lists.
    TBatchTagList onDisk;
    // The file is read into a separate list, because the shared one already holds the added tag. A
    // negative index means the tag is not there.
    onDisk.LoadFromFile(folder + QStringLiteral("report_tags.xml"));
    EXPECT_LT(onDisk.IndexOfTag(QStringLiteral("DUCTLIMITB")), 0);
}

// A running program on a Data folder with a few files.
class FilePane : public ShellParts
{
protected:
    // The files are written before the program starts. Their contents are part of the tests:
    // one.tsb has 3 readings and two.tsb has 7, Samples is a folder, and Doc.tsr holds a single
    // letter and is no real report.
    void SetUp() override
    {
        ShellParts::SetUp();
        Env = std::make_unique<TAppEnvironment>();
        Data = Env->DefaultRoot() + QStringLiteral("Data/");
        QDir().mkpath(Data + QStringLiteral("Samples"));
        SaveBatch(Data + QStringLiteral("Samples/Tank 1.tsb"), 2);
        SaveBatch(Data + QStringLiteral("one.tsb"), 3);
        SaveBatch(Data + QStringLiteral("two.tsb"), 7);
        Touch(Data + QStringLiteral("Doc.tsr"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(Data + QStringLiteral("photo.jpg"));
        Program = std::make_unique<TTessalyProgram>();
        ASSERT_TRUE(Program->Start({}));
        // The program sets this value at the end of its start-up. Going on earlier would let
        // start-up work interfere with the selection below, and its add-gauge window could be
        // recorded after the list of dialogs has been emptied.
        ASSERT_TRUE(Settle([] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }));
        Main = Program->Main();
        Pane = Program->Local();
        Main->TreeViewMain->setCurrentItem(Main->DataNode);
        Env->Prompts->Dialogs.clear(); // the first start's add-gauge window
    }
    // The program ends before its surroundings are taken away, since it works in that home; the
    // shared settings are cleared last, when nothing uses them any more.
    void TearDown() override
    {
        Program->Finish();
        Program.reset();
        Env.reset();
        ShellParts::TearDown();
    }
    // Returns the row that holds the name now, or -1. Renaming, sorting and reloading move rows,
    // so the tests look a row up again instead of keeping its number.
    int Row(const QString &fileName) const
    {
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            if (QFileInfo(Pane->FileList.GetItem(i)->FileName).fileName() == fileName)
                return i;
        return -1;
    }
    // Collects the complete rows first and applies them in one step, so the pane sees one change
    // from the old selection to the new one. A name that is not listed stops the function before
    // the selection is touched.
    void Select(const QStringList &names)
    {
        QItemSelection selection;
        for (const QString &name : names) {
            const int row = Row(name);
            ASSERT_GE(row, 0) << name.toStdString();
            selection.select(Pane->Model->index(row, 0), Pane->Model->index(row, Pane->Model->columnCount() - 1));
        }
        Pane->ListViewLocal->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    std::unique_ptr<TAppEnvironment> Env;
    std::unique_ptr<TTessalyProgram> Program;
    QString Data;
    TFormMain *Main = nullptr;
    TFormLocal *Pane = nullptr;
};

TEST_F(FilePane, RenameKeepsTheExtensionMovesGaugeLinksAndRefusesTakenNames)
{
    {
        // The gauge list is shared, so it is changed under its lock. The block releases the lock
        // before the pane is used, which works with the same list.
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeList().Add();
        gauge->Description = QStringLiteral("Probe");
        gauge->BatchFileName = QStringLiteral("one.tsb");
    }
    // The link is stored as a file name relative to the Data folder, and the column shows the
    // description of the gauge that points to the file.
    EXPECT_EQ(Pane->Model->data(Pane->Model->index(Row(QStringLiteral("one.tsb")), TFileListModel::ColumnLinkedGauge),
                                Qt::DisplayRole)
                  .toString(),
              QStringLiteral("Probe"));
    // The new name is given without an extension, and the file keeps its own: "abc" becomes
    // abc.tsb. The gauge's link must follow, otherwise it would point to a file that no longer
    // exists.
    EXPECT_TRUE(Pane->RenameEntry(Row(QStringLiteral("one.tsb")), QStringLiteral("abc")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("abc.tsb")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("one.tsb")));
    {
        std::lock_guard lock(GaugeList().LockObject());
        EXPECT_EQ(GaugeList().GetItem(0)->BatchFileName, QStringLiteral("abc.tsb"));
    }
    EXPECT_GE(Row(QStringLiteral("abc.tsb")), 0);

    // The clash exists only once the extension is added: "abc" turns into abc.tsb, the name taken
    // a moment ago. The file must keep its old name and the user gets a message.
    EXPECT_FALSE(Pane->RenameEntry(Row(QStringLiteral("two.tsb")), QStringLiteral("abc")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("two.tsb")));
    ASSERT_FALSE(Env->Prompts->Messages.isEmpty());
    EXPECT_EQ(Env->Prompts->Messages.last(),
              QStringLiteral("A file with the name you specified already exists. Specify a different name."));

    // The name "Other" is free, so this refusal depends on the file's type alone.
    EXPECT_FALSE(Pane->RenameEntry(Row(QStringLiteral("Doc.tsr")), QStringLiteral("Other")));
    EXPECT_EQ(Env->Prompts->Messages.last(), QStringLiteral("Cannot rename unknown file type."));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Doc.tsr")));
}

TEST_F(FilePane, PreviewFollowsTheSelectionAndTheSettings)
{
    Settings().GetSetting(QStringLiteral("PreviewImages"))->SetAsBoolean(false);
    Select({QStringLiteral("photo.jpg")});
    EXPECT_EQ(Pane->PreviewForm(), nullptr);
    Settings().GetSetting(QStringLiteral("PreviewImages"))->SetAsBoolean(true);
    // The selection has not changed since the setting was switched, so the preview is asked to
    // look at the setting again.
    Pane->UpdatePreview();
    EXPECT_EQ(Pane->PreviewForm(), Pane->FormViewImage);
    EXPECT_EQ(Pane->FormViewImage->FileName(), Data + QStringLiteral("photo.jpg"));

    Settings().GetSetting(QStringLiteral("CombineToggle"))->SetAsBoolean(true);
    // With CombineToggle on, selecting two batches switches Combine on, and going back to one
    // switches it off. The test never sets Combine itself.
    Select({QStringLiteral("one.tsb"), QStringLiteral("two.tsb")});
    EXPECT_EQ(Pane->PreviewForm(), Pane->FormViewBatch);
    EXPECT_EQ(Pane->FormViewBatch->FileCount(), 2);
    EXPECT_TRUE(Settings().GetSetting(QStringLiteral("Combine"))->GetAsBoolean());
    Select({QStringLiteral("one.tsb")});
    EXPECT_FALSE(Settings().GetSetting(QStringLiteral("Combine"))->GetAsBoolean());
    Select({QStringLiteral("Samples")});
    EXPECT_EQ(Pane->PreviewForm(), nullptr);
}

// A batch file whose header could not be read shows no reading count (not
// a count of 0), in the column of the list as on the second line of an
// entry in the office view.
TEST_F(FilePane, NoReadingCountForABatchWhoseHeaderWasNotRead)
{
    Touch(Data + QStringLiteral("broken.tsb"), "not a batch file at all");
    Pane->ReloadFileList();
    ASSERT_TRUE(Settle([&] { return Row(QStringLiteral("broken.tsb")) >= 0; }));
    const int broken = Row(QStringLiteral("broken.tsb"));
    const int good = Row(QStringLiteral("one.tsb"));
    ASSERT_GE(good, 0);
    auto cell = [&](int row) {
        return Pane->Model->data(Pane->Model->index(row, TFileListModel::ColumnReadings), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(good), QStringLiteral("3"));
    EXPECT_EQ(cell(broken), QString());
    EXPECT_EQ(Pane->FileList.GetItem(broken)->LoadState, LoadStates::Unknown);

    Settings().GetSetting(QStringLiteral("LocalOfficeView"))->SetAsBoolean(true);
    Pane->ApplyViewStyle();
    ASSERT_TRUE(Pane->OfficeView());
    // Pixels drawn on the left of an entry's second line, where the count goes.
    auto secondLineInk = [&](int row) {
        // The entry is painted into an image instead of being read from the screen, so the result
        // does not depend on what is visible.
        QStyleOptionViewItem option;
        option.initFrom(Pane->ListViewLocal->viewport());
        // Enabled only, neither selected nor under the mouse: a highlighted background would
        // differ from the base colour and be counted as ink.
        option.state = QStyle::State_Enabled;
        option.rect = QRect(0, 0, 480, 32);
        option.font = Pane->ListViewLocal->font();
        const QRgb base = option.palette.base().color().rgb();
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(base);
        QPainter painter(&image);
        Pane->ListViewLocal->itemDelegate()->paint(&painter, option, Pane->Model->index(row, 0));
        // Painting has to be finished before the pixels are read.
        painter.end();
        const int h = QFontMetrics(option.font).height();
        int ink = 0;
        // The band starts one text height and 3 pixels down and is one text height tall, cut off
        // at the image's edge. With a height of 14 these are rows 17 to 30. Columns 22 to 239
        // cover the left part, and each pixel that is not background counts.
        for (int y = h + 3; y < std::min(image.height(), 2 * h + 3); ++y)
            for (int x = 22; x < 240; ++x)
                ink += image.pixel(x, y) != base ? 1 : 0;
        return ink;
    };
    // The readable batch proves that the measured band is where the count is drawn; without it a
    // result of 0 for the broken file would mean nothing.
    EXPECT_GT(secondLineInk(good), 0);
    EXPECT_EQ(secondLineInk(broken), 0);
}

TEST_F(FilePane, SortingByNameAndReadings)
{
    // Takes the captions in their present order. It is called again after each sort, because the
    // list itself is rearranged.
    auto names = [&] {
        QStringList list;
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            list << TFileListModel::Caption(*Pane->FileList.GetItem(i));
        return list;
    };
    EXPECT_EQ(names().first(), QStringLiteral("Samples")); // folders first, ascending
    Pane->SortBy(0);                                       // same column: descending
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("SortDirection"))->GetAsInteger(), -1);
    EXPECT_EQ(names().last(), QStringLiteral("Samples"));  // the whole order reversed
    Pane->SortBy(1);                                       // readings: every batch file read
    for (int i = 0; i < Pane->FileList.Count(); ++i)
        if (Pane->FileList.GetItem(i)->IsBatchFile())
            EXPECT_NE(Pane->FileList.GetItem(i)->LoadState, LoadStates::Unknown);
    // A single batch file's count comes from its header; shown rows read no more.
    for (int i = 0; i < Pane->FileList.Count(); ++i) {
        const TFileItem &item = *Pane->FileList.GetItem(i);
        // Asks for every cell as the view would when drawing. The load state checked afterwards
        // shows that this did not read a whole batch.
        for (int column = 0; column < Pane->Model->columnCount(); ++column)
            Pane->Model->data(Pane->Model->index(i, column), Qt::DisplayRole);
        if (item.FileType == FileTypes::SingleBatch)
            EXPECT_EQ(item.LoadState, LoadStates::Header) << item.FileName.toStdString();
    }
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("SortMethod"))->GetAsInteger(), 1);
    // The previous sort was descending, yet the new column starts ascending: "one" with 3 readings
    // comes before "two" with 7.
    EXPECT_LT(names().indexOf(QStringLiteral("one")), names().indexOf(QStringLiteral("two")));
    // The arrow is an icon in the header and belongs to the sorted column alone, so it must have
    // left column 0.
    EXPECT_EQ(Pane->Model->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull(), false);
    EXPECT_TRUE(Pane->Model->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
}

// Rows show their own entry's modification time however many share one,
// and a time that changed shows once the rows are shown again.
TEST(FileListRows, ModifiedTextsAreEachRowsOwnAndFollowAChange)
{
    // DOS times count in steps of two seconds; the even 4 seconds survive the conversion
    // unchanged.
    const auto dos = [](int day, int hour, int minute) {
        return QDateTimeToDosDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, minute, 4)));
    };
    // Rows 0 and 2 share a time and the other two differ, so texts kept by row and texts kept by
    // time are both put to the test.
    const std::int32_t times[] = {dos(1, 9, 0), dos(2, 14, 30), dos(1, 9, 0), dos(28, 23, 59)};
    TFileList list;
    for (int i = 0; i < 4; ++i) {
        TFileItem *item = list.Add();
        item->FileName = QStringLiteral("/data/Folder %1/").arg(i);
        item->FileType = FileTypes::Folder;
        item->ModifiedTime = times[i];
    }
    TFileListModel model(list);
    model.SetItemCount(list.Count());
    const auto shown = [&](int row) {
        return model.data(model.index(row, TFileListModel::ColumnModified), Qt::DisplayRole).toString();
    };
    const auto expected = [](std::int32_t t) { return DateTimeToText(DosDateTimeToQDateTime(t)); };
    // Rows 2 and 0 are asked for again after others have been shown, which would reveal a text
    // left over from another row.
    for (int row : {0, 1, 2, 3, 2, 0})
        EXPECT_EQ(shown(row), expected(times[row])) << row;
    EXPECT_NE(shown(0), shown(1));

    list.GetItem(0)->ModifiedTime = dos(5, 7, 15);
    // RepaintAll and SetItemCount are the two ways in which rows are shown again, and after either
    // a changed time must appear. Row 2 had the same time as row 0 and must keep it until its own
    // entry changes.
    model.RepaintAll();
    EXPECT_EQ(shown(0), expected(dos(5, 7, 15)));
    EXPECT_EQ(shown(2), expected(times[2]));
    list.GetItem(2)->ModifiedTime = dos(6, 8, 45);
    model.SetItemCount(list.Count());
    EXPECT_EQ(shown(2), expected(dos(6, 8, 45)));
}

TEST_F(FilePane, OfficeViewKeepsTheSelection)
{
    Select({QStringLiteral("two.tsb")});
    Settings().GetSetting(QStringLiteral("LocalOfficeView"))->SetAsBoolean(true);
    Pane->ApplyViewStyle();
    // Changing the view style rebuilds the look of the list but must not lose the selected file.
    // Its row is looked up afterwards, not remembered from before.
    EXPECT_EQ(Pane->SelectedRows(), QList<int>{Row(QStringLiteral("two.tsb"))});
    EXPECT_TRUE(Pane->HeaderControlLocal->isVisibleTo(Pane));
    EXPECT_EQ(Pane->SplitterTopMain->orientation(), Qt::Horizontal);
    Settings().GetSetting(QStringLiteral("LocalOfficeView"))->SetAsBoolean(false);
    Pane->ApplyViewStyle();
    EXPECT_EQ(Pane->SplitterTopMain->orientation(), Qt::Vertical);
}

TEST_F(FilePane, TreeRenameRefusesATakenNameAndRenamesOnDisk)
{
    QDir().mkpath(Data + QStringLiteral("Other"));
    // The folder was made behind the program's back, so the tree is brought up to date with the
    // disk first.
    Main->SyncFolderNode(Data, false);
    QTreeWidgetItem *samples = Main->FindFolderNode(Main->GetDataFolder(), Data + QStringLiteral("Samples/"), Main->DataNode);
    ASSERT_TRUE(samples);
    EXPECT_FALSE(Main->RenameTreeNode(samples, QStringLiteral("Other")));
    EXPECT_EQ(Env->Prompts->Messages.last(),
              QStringLiteral("A folder with the name you specified already exists. Specify a different name."));
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Samples")).isDir());
    EXPECT_TRUE(Main->RenameTreeNode(samples, QStringLiteral("Tanks")));
    // The file inside is checked under the new path, which proves that the folder itself was
    // renamed and not just its caption.
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Tanks/Tank 1.tsb")).exists());
    EXPECT_EQ(samples->text(0), QStringLiteral("Tanks"));
    EXPECT_EQ(Main->SelectedCaption(), QStringLiteral("Data/Tanks"));
}

TEST_F(FilePane, PleaseWaitWindow)
{
    TFormPleaseWait &wait = *Program->PleaseWait();
    // Showing is posted to the event loop, not done at once. Work that ends before the loop runs
    // again therefore never flashes a window.
    Main->SetPleaseWait(true);
    Main->SetPleaseWait(false);
    QApplication::processEvents();
    EXPECT_TRUE(Env->Prompts->Dialogs.isEmpty()); // gone before the posted request
    Main->SetPleaseWait(true);
    ASSERT_TRUE(Settle([&] { return !Env->Prompts->Dialogs.isEmpty(); }));
    EXPECT_EQ(Env->Prompts->Dialogs.first(), QStringLiteral("FormPleaseWait"));
    // Progress is a percentage: 250 is cut to 100, and a negative value hides the bar because the
    // amount is unknown.
    wait.SetProgress(QStringLiteral("Archiving"), 250);
    EXPECT_EQ(wait.ProgressBarPleaseWait->value(), 100);
    wait.SetProgress(QStringLiteral("Archiving"), -1);
    EXPECT_TRUE(wait.ProgressBarPleaseWait->isHidden());
    // PrepareShow fits the window to the handler present at that moment, so it is called after
    // each change. Without a handler there is no Cancel button and the window is 66 high; with one
    // it is 92.
    wait.OnCancel = nullptr;
    wait.PrepareShow();
    EXPECT_EQ(wait.height(), 66);
    EXPECT_TRUE(wait.ButtonCancel->isHidden());
    bool cancelled = false;
    wait.OnCancel = [&] { cancelled = true; };
    wait.PrepareShow();
    EXPECT_EQ(wait.height(), 92);
    wait.ButtonCancel->click();
    EXPECT_TRUE(cancelled);
}

TEST_F(FilePane, LanguageChangeRestartsTheProgramWithoutAShellAsItWasShown)
{
    const QString folder = Env->Path(QStringLiteral("shell/LocalAppData/Tessaly/Languages/"));
    // The language file is added after the program has started, so the list of languages must be
    // refreshed before number 1031 can be chosen.
    Touch(folder + QStringLiteral("deutsch.lng"), "[Language]\nName=Deutsch\nLocaleID=1031\n[Strings]\nSData=Daten\n");
    Localizer().RefreshLanguages();
    std::vector<TShellRequest> requests;
    // Records the request instead of starting a second copy of the program. The lambda refers to a
    // local vector, so the previous handler has to be back before the test ends.
    const TShellHandler previous = SetShellHandler([&](const TShellRequest &r) {
        requests.push_back(r);
        return true;
    });
    // The answer must be waiting before the language is chosen, because the question is asked
    // during that call.
    Env->Prompts->Answers.push_back(QMessageBox::Yes);
    Main->showMaximized();
    Main->ActionLanguageExecute(1031);
    EXPECT_TRUE(Main->RestartOnClose);
    const TRegIniFile user(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), true);
    EXPECT_EQ(user.ReadInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), 0), 1031);
    // The restart is requested while the program ends, which is why the recording handler stays
    // until after this line. TearDown calls Finish once more.
    Program->Finish();
    SetShellHandler(previous);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, TShellRequest::StartProgram);
    EXPECT_EQ(requests[0].Target, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(requests[0].Arguments.isEmpty());
    EXPECT_TRUE(requests[0].ShowMaximized) << "a maximised window comes back maximised";
    // The localizer is shared by all tests in the process; left as it is, later ones would run
    // with the German texts.
    Localizer().SwitchLanguage(TLocalizer::BuiltInLocaleID);
}

TEST(StartupHelpers, SwitchesAndLongPaths)
{
    // A switch needs a leading "-" or "/", may stand anywhere among the arguments, and is compared
    // as a whole word in any case. So "-langinit" matches, while "langinit", "-langinitx" and a
    // lone "-" do not.
    const struct
    {
        QStringList Args;
        const char *Word;
        bool Found;
    } cases[] = {
        {{QStringLiteral("-langinit")}, "LANGINIT", true},  {{QStringLiteral("/Automation")}, "AUTOMATION", true},
        {{QStringLiteral("x"), QStringLiteral("-EMBEDDING")}, "EMBEDDING", true},
        {{QStringLiteral("langinit")}, "LANGINIT", false}, {{QStringLiteral("-langinitx")}, "LANGINIT", false},
        {{QStringLiteral("-")}, "LANGINIT", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasCommandSwitch(c.Args, QLatin1String(c.Word)), c.Found) << c.Args.join(u' ').toStdString();

    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Long Folder Name"));
    const QString file = dir.path() + QStringLiteral("/Long Folder Name/Program File");
    Touch(file);
    // A path with spaces comes back unchanged. For something that does not exist the two functions
    // differ: FindLongFileName returns an empty text, whereas ExpandLongPathName hands back the
    // path it was given.
    EXPECT_EQ(ExpandLongPathName(file), file);
    EXPECT_EQ(FindLongFileName(file), QStringLiteral("Program File"));
    EXPECT_EQ(FindLongFileName(dir.path() + QStringLiteral("/missing")), QString());
    EXPECT_EQ(ExpandLongPathName(dir.path() + QStringLiteral("/missing/x")), dir.path() + QStringLiteral("/missing/x"));
}

} // namespace
