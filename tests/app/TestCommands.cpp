// Handheld import, exports, archive and restore run through the main
// window's actions: the files they write are read back by programs this
// project did not write (xlrd, Python's csv, XML and zipfile, unzip -t), a
// restore gives the archived bytes back, and every answer of the replace
// question does what it says.
#include "tests/app/TestProgramInTheWindow.h"
#include "tests/common/MobileFileWriter.h"
#include "tests/common/TestExternalTools.h"
#include "tests/core/export/ExportFixtures.h"

#include "app/commands/UnitArchiveRestore.h"
#include "app/commands/UnitCommandRun.h"
#include "app/commands/UnitExportBatches.h"
#include "app/commands/UnitFileFilter.h"
#include "app/dialogs/UnitFormPleaseWait.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitDateTime.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QTreeWidgetItem>

using namespace TestExternalTools;

namespace CommandsTest {

// Makes the missing parent folders first, so a test may name a path in a folder not made yet. An
// existing file is cut to nothing before the write. The bytes reach the disk when `f` closes at
// the end of the function, so they can be read back straight after the call. A failed open ends
// only this helper, not the test calling it.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file. Callers therefore
// compare with bytes that are not empty, or check separately that the file exists.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a coating batch whose readings count up by one micron from `first`: 3 readings from 100
// are 100, 101 and 102.
void SaveBatch(const QString &path, const QString &name, int readings, double first)
{
    TBatchItem batch;
    batch.Name = name;
    batch.BatchType = btCoating;
    batch.BatchUnits = buMicrons;
    // The rows must exist before the loop fills them by index.
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        // Values are stored as a thousandth of the micron figure, so 100 goes in as 0.1. The unit
        // set above makes the exports show it as 100 again.
        batch.SetReading(i, (first + i) / 1000.0);
    }
    // The count of readings is a field of its own beside the row count, and has to be set before
    // the batch is saved.
    batch.Readings = readings;
    batch.SaveToFile(path);
}

// Every file below `folder` (relative path -> bytes) but the folder caches,
// which the file pane rewrites as it lists.
std::map<QString, QByteArray> Tree(const QString &folder)
{
    // The map keeps its keys sorted, so two trees compare equal whatever order the directory
    // iterator returned the files in. Folders have no entry of their own: an empty folder does not
    // show in a comparison.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() != QLatin1String("cache.tsc"))
            files[QDir(folder).relativeFilePath(path)] = ReadBytes(path);
    }
    return files;
}

// Runs the program over a small data folder: `Site` holds coat.tsb, deck.tsb and notes.txt, and
// `Site/Deck` holds inner.tsb. Tests choose a folder or entries, queue the answers the dialogs
// will give in `Env->Prompts`, then run an action through `RunCommand` or `RunZip`, which return
// when the work has ended.
class Commands : public TProgramInTheWindowTest
{
protected:
    // The files are written between the base set-up and `Start`, so they are in place when the
    // window first lists its folders. The three batches use separate ranges (100 to 102, 200 to
    // 203, 300 and 301), so a value found in an export tells which file it came from.
    void SetUp() override
    {
        TProgramInTheWindowTest::SetUp();
        QDir().mkpath(Data + QStringLiteral("Site/Deck"));
        SaveBatch(Data + QStringLiteral("Site/coat.tsb"), QStringLiteral("Coat"), 3, 100);
        SaveBatch(Data + QStringLiteral("Site/deck.tsb"), QStringLiteral("Deck"), 4, 200);
        SaveBatch(Data + QStringLiteral("Site/Deck/inner.tsb"), QStringLiteral("Inner"), 2, 300);
        WriteBytes(Data + QStringLiteral("Site/notes.txt"), "site notes\n");
        // A fatal failure inside `Start` would return only from `Start`. The wrapper ends the
        // set-up too, before `Main` is used below.
        ASSERT_NO_FATAL_FAILURE(Start());
        Main->TreeViewMain->setCurrentItem(Main->DataNode);
    }
    // Brings the tree up to date with the disk before looking, so a folder a test made after the
    // start is found as well. Callers check the result for null.
    QTreeWidgetItem *Folder(const QString &relative)
    {
        Main->SyncFolderNode(Main->GetDataFolder(), false);
        return DataFolderNode(relative);
    }
    // The file pane shows `relative` with these entries selected, the list focused.
    void SelectInPane(const QString &relative, const QStringList &names)
    {
        QTreeWidgetItem *node = Folder(relative);
        ASSERT_NE(node, nullptr);
        Main->TreeViewMain->setCurrentItem(node);
        // Listing a folder goes on after the tree's current item changes. Selecting rows before
        // the pane has arrived and its reload is over could act on the old list, or be undone by
        // the new one.
        ASSERT_TRUE(ProcessEventsUntil(
            [&] { return Pane->Folder() == Data + relative + u'/' && !Pane->ReloadPending(); }, 5000));
        Focus(Pane->ListViewLocal);
        Pane->ClearSelection();
        for (const QString &name : names) {
            const QString path = Data + relative + u'/' + name;
            for (int i = 0; i < Pane->FileList.Count(); ++i) {
                const QString &entry = Pane->FileList.GetItem(i)->FileName;
                // The list holds folders with a closing slash and files without one, so "Deck"
                // under `Site` matches the entry ending in "Site/Deck/".
                if (entry == path || entry == path + u'/')
                    Pane->ListViewLocal->selectionModel()->select(Pane->Model->index(i, 0),
                                                                  QItemSelectionModel::Select |
                                                                      QItemSelectionModel::Rows);
            }
        }
        // A name that matched no row leaves the count short, and the wait then fails instead of
        // letting the test run on a smaller selection. With no names it waits for an empty
        // selection.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Pane->Selection().Entries == int(names.size()); }, 5000));
        // The actions take their enabled state from the focus and selection just made.
        Main->UpdateActions();
    }
    // Runs an action whose work goes to a thread and waits for its end.
    void RunCommand(QAction *action)
    {
        Main->UpdateActions();
        // Triggering a disabled action does nothing, and the wait below would then end at once as
        // if the command had run.
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
        // A run counts as going on while its `TCommandRun` object is a child of the window. If the
        // action started none, the list is empty and the wait ends immediately, so callers judge
        // by the files and messages left behind.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Main->findChildren<TCommandRun *>().isEmpty(); }, 60000));
    }
    // Runs an archive or restore action and waits until the window was told of its end.
    void RunZip(QAction *action)
    {
        bool finished = false;
        // The handler already installed is kept and called first, so it has done its part before
        // `finished` lets the wait end. It must not be empty, since calling an empty
        // `std::function` throws.
        auto previous = Main->ArchiveRestore().OnFinished;
        Main->ArchiveRestore().OnFinished = [&](const TZipRunResult &r) {
            previous(r);
            LastZip = r;
            finished = true;
        };
        Main->UpdateActions();
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
        const bool ended = ProcessEventsUntil([&] { return finished; }, 60000);
        // Put back before the assertion below, which may leave the function: the temporary handler
        // refers to the local `finished` and must not outlive it.
        Main->ArchiveRestore().OnFinished = previous;
        ASSERT_TRUE(ended);
        // Both thread pointers must already be clear when the end is reported, or the next archive
        // or restore would find one still set.
        EXPECT_FALSE(Main->ArchiveRestore().ArchiveThread());
        EXPECT_FALSE(Main->ArchiveRestore().RestoreThread());
    }

    // Outcome of the latest archive or restore: result, error text and skipped entries. Each run
    // overwrites it.
    TZipRunResult LastZip;
};

} // namespace CommandsTest

using namespace CommandsTest;

// ---- Handheld import ------------------------------------------------------

TEST_F(Commands, HandheldFilesBecomeBatchFilesAndWhatYieldsNoBatchIsLeftOut)
{
    const QString card = Env->Path(QStringLiteral("card/"));
    WriteBytes(card + QStringLiteral("Deck A.txt"),
               ToWin1252(QStringLiteral("Tessaly Mobile Batch\r\nUnits: um\r\n\r\n1\tL\t120\r\n2\tL\t130\r\n")));
    // A real picture with the same base name as "Deck A.txt" and an extension in capitals. The
    // import has to pair the two and put the picture into the batch.
    QImage jpeg(8, 6, QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    ASSERT_TRUE(jpeg.save(card + QStringLiteral("Deck A.JPG"), "JPG"));
    MobileFileWriter::TRow row;
    row.Stamp = EncodeDateTime(2010, 1, 2, 3, 4, 5, 0);
    // One row with seven values. The import makes a batch of each value, which is why Tank.tse is
    // expected to hold seven.
    row.Values = {50, 20, 15, 9.3, 5.7, 21, 17};
    row.Side = "S1";
    WriteBytes(card + QStringLiteral("Tank.tsm"), MobileFileWriter::Version3(2, {row}));
    WriteBytes(card + QStringLiteral("sheet.csv"), "1,2,3\n");
    // Starts like a good handheld file, but its only row stops before the value, so no batch can
    // come of it.
    WriteBytes(card + QStringLiteral("broken.txt"), "Tessaly Mobile Batch\r\nUnits: um\r\n\r\n1\tL\n");
    WriteBytes(card + QStringLiteral("other.txt"), "shopping list\r\n");

    // The tag and the temperature unit are program-wide values that the import copies into what it
    // makes. They are set to recognisable values here and looked for in the files below.
    BatchTagList().Clear();
    BatchTagList().Add(QStringLiteral("Client"), QStringLiteral("Harbour"));
    Settings().GetSetting(QStringLiteral("BatchUnitsTemp"))->SetAsInteger(buFahrenheit);

    Main->TreeViewMain->setCurrentItem(Folder(QStringLiteral("Site/Deck")));
    const QString folder = Data + QStringLiteral("Site/Deck/");
    // Taken before the import, so that both changed and added files can be told apart afterwards.
    const auto before = Tree(folder);
    // "Deck A.txt" is given twice on purpose: the second import must take the free name "Deck A
    // (2).tsb" and leave the first result alone.
    Env->Prompts->Files = {card + QStringLiteral("Deck A.txt"), card + QStringLiteral("Tank.tsm"),
                           card + QStringLiteral("sheet.csv"),  card + QStringLiteral("broken.txt"),
                           card + QStringLiteral("other.txt"),  card + QStringLiteral("Deck A.txt")};
    const TDateTime start = Now();
    RunCommand(Main->ActionImportMobile);

    // Three files written, nothing else touched.
    auto after = Tree(folder);
    // Indexing adds an empty entry for a file that has gone, which then differs from the bytes it
    // had. Such an entry cannot pass for a new file below, because its name is in `before`.
    for (const auto &[name, bytes] : before)
        EXPECT_EQ(after[name], bytes) << name.toStdString();
    QStringList made;
    for (const auto &[name, bytes] : after)
        if (!before.count(name))
            made << name;
    // The names come in map order: the space in "Deck A (2).tsb" sorts before the dot in "Deck
    // A.tsb". The file with several batches gets the extension .tse, those with one get .tsb.
    EXPECT_EQ(made, (QStringList{QStringLiteral("Deck A (2).tsb"), QStringLiteral("Deck A.tsb"),
                                 QStringLiteral("Tank.tse")}));

    TFileItem single;
    single.FileName = folder + QStringLiteral("Deck A.tsb");
    // The type is worked out from the name and has to be set before `Load`.
    single.FileType = FileTypeOf(false, single.FileName);
    ASSERT_TRUE(single.Load());
    const TBatchItem &b = *single.Batch;
    EXPECT_EQ(b.Readings, 2);
    EXPECT_EQ(b.GaugeTypeID, QStringLiteral("VOSTREL_MOBILE"));
    // `TDateTime` counts in days, so 1.0 / 86400 is one second. It allows for a creation time kept
    // without its fraction of a second, which can lie just before `start`.
    EXPECT_GE(b.CreationDate, start - 1.0 / 86400);
    EXPECT_EQ(b.MeasureType, 0);
    EXPECT_FALSE(b.NominalApplied);
    ASSERT_EQ(b.Tags.Count(), 1);
    EXPECT_EQ(b.Tags.GetItem(0)->Value, QStringLiteral("Harbour"));
    EXPECT_TRUE(b.Picture->HasPicture());

    TFileItem climate;
    climate.FileName = folder + QStringLiteral("Tank.tse");
    climate.FileType = FileTypeOf(false, climate.FileName);
    ASSERT_TRUE(climate.Load());
    ASSERT_EQ(climate.Batches()->Count(), 7);
    for (int i = 0; i < 7; ++i) {
        const TBatchItem &c = *climate.Batches()->GetItem(i);
        if (c.BatchType == btClimaticTemperature)
            EXPECT_EQ(c.BatchUnits, buFahrenheit) << i;
        EXPECT_EQ(c.GaugeTypeID, QStringLiteral("VOSTREL_MOBILE"));
    }
    EXPECT_FALSE(climate.Batches()->GetItem(0)->Picture->HasPicture()); // no picture beside it

    // One message names the three files left out.
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    for (const char *name : {"sheet.csv", "broken.txt", "other.txt"})
        EXPECT_TRUE(Env->Prompts->Messages.front().contains(QLatin1String(name))) << name;
    EXPECT_FALSE(Env->Prompts->Messages.front().contains(QLatin1String("Tank")));
}

// ---- Exports ----------------------------------------------------------------

TEST_F(Commands, ExportsOfTheSelectionAreReadBackByOtherPrograms)
{
    struct TCase
    {
        const char *Chosen;   // what the save dialog returns
        const char *Written;  // the file made
        // A pointer to member lets the table name an action without an object; `Main->*c.Action`
        // below finds it in the running window.
        QAction *TFormMain::*Action;
        const char *Modules;
        const char *Script;
    };
    // A name without an extension gets the default one of its dialog. The extension also picks the
    // format: the same Excel action writes a workbook for .xls and XML for .xml.
    const TCase cases[] = {
        {"out", "out.xls", &TFormMain::ActionExportToExcel, "xlrd", ExportFixtures::XlrdScript},
        {"out.xml", "out.xml", &TFormMain::ActionExportToExcel, "xml", ExportFixtures::XmlScript},
        {"out", "out.csv", &TFormMain::ActionExportToCsv, "csv", ExportFixtures::CsvScript},
    };
    Settings().GetSetting(QStringLiteral("AutoOpenExcel"))->SetAsBoolean(false);
    Settings().GetSetting(QStringLiteral("AutoOpenCSV"))->SetAsBoolean(false);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Written);
        // A folder among the selection is passed over.
        SelectInPane(QStringLiteral("Site"), {QStringLiteral("deck.tsb"), QStringLiteral("Deck"),
                                              QStringLiteral("coat.tsb"), QStringLiteral("notes.txt")});
        const QString out = Env->Path(QStringLiteral("exports/"));
        QDir().mkpath(out);
        Env->Prompts->SaveFile = out + QLatin1String(c.Chosen);
        RunCommand(Main->*c.Action);
        const QString written = out + QLatin1String(c.Written);
        ASSERT_TRUE(QFileInfo::exists(written));
        const auto sheets = ExportFixtures::Dump({QLatin1String(c.Modules)}, QLatin1String(c.Script), written);
        QStringList texts;
        // Element 3 of each dumped cell holds its value; the position of the cell does not matter
        // here.
        for (const auto &sheet : sheets)
            for (const auto &cell : sheet.Cells)
                texts << cell.toArray().at(3).toVariant().toString();
        // The separator keeps neighbouring cells apart, so that "10" beside "0" cannot be taken
        // for 100.
        const QString all = texts.join(u'|');
        // Both batches' readings (microns), and nothing of the folder's batch.
        for (const char *value : {"100", "102", "200", "203"})
            EXPECT_TRUE(all.contains(QLatin1String(value))) << value;
        EXPECT_FALSE(all.contains(QLatin1String("300")));
        // notes.txt was selected too and must not add a sheet. The CSV case is left out, as that
        // format has no sheets to count.
        if (QLatin1String(c.Modules) != QLatin1String("csv"))
            EXPECT_EQ(sheets.size(), 2u); // a sheet per batch
        // The name is remembered; no file beside it is left.
        const char *key = c.Action == &TFormMain::ActionExportToCsv ? "LastCSVExport" : "LastExcelExport";
        EXPECT_EQ(Settings().GetSetting(QLatin1String(key))->GetAsString(), written);
        // The cases write into the same folder, so the count grows with the index of the case: 1,
        // 2, then 3 files. `c` has to be a reference into `cases` for the subtraction to give that
        // index.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(&c - cases + 1));
    }
}

TEST_F(Commands, ExportAsksBeforeReplacingAndWritesNothingForAnotherExtension)
{
    Settings().GetSetting(QStringLiteral("AutoOpenExcel"))->SetAsBoolean(false);
    const QString out = Env->Path(QStringLiteral("exports/"));
    QDir().mkpath(out);
    WriteBytes(out + QStringLiteral("kept.xls"), "keep me");
    SelectInPane(QStringLiteral("Site"), {QStringLiteral("coat.tsb")});

    // No: the file stays as it was, and the dialog's next start is that name.
    Env->Prompts->SaveFile = out + QStringLiteral("kept.xls");
    Env->Prompts->Answers = {QMessageBox::No};
    RunCommand(Main->ActionExportToExcel);
    EXPECT_EQ(ReadBytes(out + QStringLiteral("kept.xls")), QByteArray("keep me"));
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    // Emptied so that entry 0 is the dialog opened by the next export.
    Env->Prompts->FileDialogs.clear();

    // ".txt" in the Excel dialog: remembered, nothing written.
    Env->Prompts->SaveFile = out + QStringLiteral("list.txt");
    RunCommand(Main->ActionExportToExcel);
    // The part after the first bar is the name the dialog started with. It shows that the name was
    // remembered although the answer was No.
    EXPECT_EQ(Env->Prompts->FileDialogs.value(0).section(u'|', 1), out + QStringLiteral("kept.xls"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("list.txt")));
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("LastExcelExport"))->GetAsString(), out + QStringLiteral("list.txt"));

    // Yes: replaced by a workbook.
    Env->Prompts->SaveFile = out + QStringLiteral("kept.xls");
    Env->Prompts->Answers = {QMessageBox::Yes};
    RunCommand(Main->ActionExportToExcel);
    // xlrd can open the file only if the old text was replaced by a workbook; one selected batch
    // gives one sheet.
    EXPECT_EQ(ExportFixtures::Dump({QStringLiteral("xlrd")}, QLatin1String(ExportFixtures::XlrdScript),
                                   out + QStringLiteral("kept.xls"))
                  .size(),
              1u);
    // list.txt was never made, and the replacing left no second file behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.xls")});
}

// Calls `WriteExport` directly, without a window, so that the stop can be placed at an exact
// check. Its result is true only for an export carried through.
TEST(ExportWrite, AStoppedOrFailedExportLeavesTheTargetAsItWas)
{
    QTemporaryDir dir;
    SaveBatch(dir.filePath(QStringLiteral("a.tsb")), QStringLiteral("A"), 3, 1);
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    WriteBytes(target, "before");
    // Stopped at each of its checks in turn: never half a file, nothing beside it.
    for (int stopAt = 1; stopAt <= 4; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        // The callback says stop from its `stopAt`-th call on: with 3, two checks pass and the
        // third stops the export. The last round needs at least four checks for this one batch,
        // otherwise the export would finish and return true.
        const bool done = WriteExport(TExportKind::Csv, {dir.filePath(QStringLiteral("a.tsb"))}, dir.path(), target,
                                      false, [&] { return ++asked >= stopAt; }, nullptr);
        EXPECT_FALSE(done);
        EXPECT_EQ(ReadBytes(target), QByteArray("before"));
        // The batch and the old target, with no temporary file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
    // A folder that cannot take the file raises, and leaves nothing.
    EXPECT_ANY_THROW(WriteExport(TExportKind::Csv, {dir.filePath(QStringLiteral("a.tsb"))}, dir.path(),
                                 dir.filePath(QStringLiteral("missing/out.csv")), false, nullptr, nullptr));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Covers the two helpers for file dialogs. The filter text pairs a label with its patterns,
// divided by bars; Qt wants the patterns in the label's brackets, separated by spaces, with ";;"
// between filters. "*.*" turns into "*", which also matches names without a dot.
TEST(FileFilter, ProgramFiltersInQtsForm)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("Zip Files (*.zip)|*.zip|All Files (*.*)|*.*")),
              QStringLiteral("Zip Files (*.zip);;All Files (*)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("Mobile Files (*.txt; *.tsm)|*.txt; *.tsm|All Files (*.*)|*.*")),
              QStringLiteral("Mobile Files (*.txt *.tsm);;All Files (*)"));
    // The default extension is added only where the file name has none: "/x/out.txt" stays, while
    // the dot in "/x.d/out" belongs to the folder and .zip is added. An empty name stays empty and
    // does not become ".zip".
    const struct
    {
        const char *Name, *Ext, *Expected;
    } names[] = {{"/x/out", "csv", "/x/out.csv"}, {"/x/out.txt", "xls", "/x/out.txt"},
                 {"/x.d/out", "zip", "/x.d/out.zip"}, {"", "zip", ""}};
    for (const auto &n : names)
        EXPECT_EQ(WithDefaultExtension(QLatin1String(n.Name), QLatin1String(n.Ext)), QLatin1String(n.Expected))
            << n.Name;
}

// ---- Archive and restore ----------------------------------------------------

TEST_F(Commands, ArchiveOfATreeFolderPassesUnzipAndRestoresByteForByte)
{
    QTreeWidgetItem *site = Folder(QStringLiteral("Site"));
    ASSERT_NE(site, nullptr);
    Main->TreeViewMain->setCurrentItem(site);
    // With the tree focused the archive takes the whole current folder. With the list focused, as
    // `SelectInPane` leaves it, it takes the selected entries.
    Focus(Main->TreeViewMain);
    // Given without an extension, so the checks below also show that .zip is added to the file and
    // to the remembered name.
    const QString zip = Env->Path(QStringLiteral("site"));
    Env->Prompts->SaveFile = zip;
    RunZip(Main->ActionArchiveToZip);
    EXPECT_EQ(LastZip.Result, TZipThreadResult::Completed) << LastZip.ErrorText.toStdString();
    ASSERT_TRUE(QFileInfo::exists(zip + QStringLiteral(".zip")));
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("LastArchive"))->GetAsString(), zip + QStringLiteral(".zip"));

    const QString unzip = FindTool(QStringLiteral("unzip"));
    ASSERT_FALSE(unzip.isEmpty());
    // `-t` unpacks every entry in memory and compares its checksum, so damaged data gives an exit
    // code other than 0.
    const TToolResult test = RunTool(unzip, {QStringLiteral("-t"), zip + QStringLiteral(".zip")});
    EXPECT_EQ(test.ExitCode, 0) << test.Describe().toStdString();
    // Paths relative to the folder.
    const TToolResult names = RunPython({QStringLiteral("zipfile")},
                                        QStringLiteral("import sys, zipfile\n"
                                                       "print('\\n'.join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith('/'))))\n"),
                                        {zip + QStringLiteral(".zip")});
    // Python sorts by character code, which puts the capital D of "Deck" before the small letters.
    // Folder entries are filtered out by the script, and a folder cache in the list would fail the
    // comparison.
    EXPECT_EQ(QString::fromUtf8(names.Out).trimmed().split(u'\n'),
              (QStringList{QStringLiteral("Deck/inner.tsb"), QStringLiteral("coat.tsb"), QStringLiteral("deck.tsb"),
                           QStringLiteral("notes.txt")}));

    // Restored into an empty folder with the pane focused: the same bytes.
    QDir().mkpath(Data + QStringLiteral("Back"));
    SelectInPane(QStringLiteral("Back"), {});
    Env->Prompts->Files = {zip + QStringLiteral(".zip")};
    RunZip(Main->ActionRestoreFromZip);
    EXPECT_EQ(LastZip.Result, TZipThreadResult::Completed) << LastZip.ErrorText.toStdString();
    EXPECT_EQ(Tree(Data + QStringLiteral("Back")), Tree(Data + QStringLiteral("Site")));
    // Nothing in the empty folder could be replaced, so no question may have come up.
    EXPECT_TRUE(Env->Prompts->Messages.isEmpty()) << Env->Prompts->Messages.join(u'\n').toStdString();
}

TEST_F(Commands, ArchiveOfSelectedEntriesAndCancelLeavesNoHalfFile)
{
    SelectInPane(QStringLiteral("Site"), {QStringLiteral("Deck"), QStringLiteral("coat.tsb")});
    const QString zip = Env->Path(QStringLiteral("part.zip"));
    WriteBytes(zip, "older archive");
    // Asked first: No keeps the older file and starts nothing.
    Env->Prompts->SaveFile = zip;
    Env->Prompts->Answers = {QMessageBox::No};
    Main->UpdateActions();
    // Triggered directly, because `RunZip` would wait for an end that never comes when nothing is
    // started.
    Main->ActionArchiveToZip->trigger();
    EXPECT_FALSE(Main->ArchiveRestore().ArchiveThread());
    EXPECT_EQ(ReadBytes(zip), QByteArray("older archive"));

    // Cancel in the please-wait window as soon as it shows its first step.
    bool cancelled = false;
    // Cleared first, so that finding it set when the window shows proves that this archive run
    // installed it.
    Main->FormPleaseWait->OnCancel = nullptr;
    Env->Prompts->Answers = {QMessageBox::Yes};
    // The hook is called for modal dialogs in general, so the object name picks out the
    // please-wait window. `cancelled` makes sure the cancel is sent once.
    Env->Prompts->OnShowModal = [&](QDialog &dialog) {
        if (dialog.objectName() == Main->FormPleaseWait->objectName() && !cancelled) {
            cancelled = true;
            ASSERT_TRUE(Main->FormPleaseWait->OnCancel);
            Main->FormPleaseWait->OnCancel();
        }
    };
    bool finished = false;
    // Takes the place of the window's own handler for the rest of this test. The later `RunZip`
    // calls it as the previous one, so `finished` has to stay in scope until then.
    Main->ArchiveRestore().OnFinished = [&](const TZipRunResult &r) {
        LastZip = r;
        finished = true;
    };
    Main->UpdateActions();
    Main->ActionArchiveToZip->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }, 60000));
    // The hook refers to locals of this test and would cancel nothing further, so it is taken out
    // before the next run.
    Env->Prompts->OnShowModal = nullptr;
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(Main->ArchiveRestore().ArchiveThread());
    // Stopped or (when it was quicker than the click) whole; never half.
    if (LastZip.Result == TZipThreadResult::Stopped) {
        EXPECT_EQ(ReadBytes(zip), QByteArray("older archive"));
    } else {
        EXPECT_EQ(LastZip.Result, TZipThreadResult::Completed);
        EXPECT_EQ(RunTool(FindTool(QStringLiteral("unzip")), {QStringLiteral("-t"), zip}).ExitCode, 0);
    }
    // The pattern also finds a temporary file named after the archive, so part.zip must be the
    // only match whichever way the run ended.
    EXPECT_EQ(QDir(Env->Path(QString())).entryList({QStringLiteral("*part*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("part.zip")});

    // Whole: entries relative to the pane's folder.
    Env->Prompts->Answers = {QMessageBox::Yes};
    SelectInPane(QStringLiteral("Site"), {QStringLiteral("Deck"), QStringLiteral("coat.tsb")});
    RunZip(Main->ActionArchiveToZip);
    ASSERT_EQ(LastZip.Result, TZipThreadResult::Completed) << LastZip.ErrorText.toStdString();
    const TToolResult names = RunPython({QStringLiteral("zipfile")},
                                        QStringLiteral("import sys, zipfile\n"
                                                       "print('\\n'.join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith('/'))))\n"),
                                        {zip});
    EXPECT_EQ(QString::fromUtf8(names.Out).trimmed().split(u'\n'),
              (QStringList{QStringLiteral("Deck/inner.tsb"), QStringLiteral("coat.tsb")}));
}

TEST_F(Commands, EachAnswerOfTheReplaceQuestion)
{
    // Three files in the archive ("a", "b", "c", each "new"), all present in the folder as "old".
    const QString zip = Env->Path(QStringLiteral("abc.zip"));
    // The archive is made by Python, so the restore is tested on a zip this program did not write.
    // Each entry holds "new " and its own name, which would show up contents restored under the
    // wrong name.
    const TToolResult made = RunPython(
        {QStringLiteral("zipfile")},
        QStringLiteral("import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                       "for n in ('a.txt', 'b.txt', 'c.txt'): z.writestr(n, 'new ' + n)\n"
                       "z.close()\n"),
        {zip});
    ASSERT_EQ(made.ExitCode, 0) << made.Describe().toStdString();

    using B = QMessageBox::StandardButton;
    struct TCase
    {
        const char *Name;
        std::deque<B> Answers;
        int Questions;      // how many times it asks
        const char *Result; // per file: n = new, o = old
    };
    // Traced for "No then Yes to All": a.txt is asked about and stays old, b.txt is asked about
    // and replaced, c.txt is replaced without asking, giving 2 questions and "onn". With "Yes then
    // Cancel" a.txt stays replaced, while b.txt and c.txt are not touched.
    const TCase cases[] = {
        {"Yes each time", {B::Yes, B::Yes, B::Yes}, 3, "nnn"},
        {"No each time", {B::No, B::No, B::No}, 3, "ooo"},
        {"Yes to All", {B::YesToAll}, 1, "nnn"},
        {"No to All", {B::NoToAll}, 1, "ooo"},
        {"No then Yes to All", {B::No, B::YesToAll}, 2, "onn"},
        {"Yes then Cancel", {B::Yes, B::Cancel}, 2, "noo"},
    };
    QDir().mkpath(Data + QStringLiteral("Into"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same old files, since the one before may have replaced some.
        for (const char *n : {"a.txt", "b.txt", "c.txt"})
            WriteBytes(Data + QStringLiteral("Into/") + QLatin1String(n), "old");
        SelectInPane(QStringLiteral("Into"), {});
        // Messages pile up over the runs, and the count below is for this case alone.
        Env->Prompts->Messages.clear();
        Env->Prompts->Answers = c.Answers;
        Env->Prompts->Files = {zip};
        RunZip(Main->ActionRestoreFromZip);
        EXPECT_EQ(Env->Prompts->Messages.size(), c.Questions) << Env->Prompts->Messages.join(u'\n').toStdString();
        for (const QString &m : Env->Prompts->Messages)
            EXPECT_TRUE(m.startsWith(QStringLiteral("Would you like to replace the file named '"))) << m.toStdString();
        // The questions follow the order of the entries in the archive.
        EXPECT_TRUE(Env->Prompts->Messages.value(0).contains(QLatin1String("'a.txt'")));
        int i = 0;
        for (const char *n : {"a.txt", "b.txt", "c.txt"}) {
            const QByteArray expected = c.Result[i++] == 'n' ? QByteArray("new ") + n : QByteArray("old");
            EXPECT_EQ(ReadBytes(Data + QStringLiteral("Into/") + QLatin1String(n)), expected) << n;
        }
        // Only Cancel stops the run. Declining every file, singly or with No to All, still counts
        // as completed.
        EXPECT_EQ(LastZip.Result, QLatin1String(c.Name) == QLatin1String("Yes then Cancel")
                                      ? TZipThreadResult::Stopped
                                      : TZipThreadResult::Completed);
    }
}

TEST_F(Commands, RestoreNeverWritesOutsideTheFolderAndSaysWhatItLeftOut)
{
    const QString zip = Env->Path(QStringLiteral("evil.zip"));
    // One ordinary entry and three whose names lead out of the target. From `Into`,
    // "../escaped.txt" is one level up in the data folder; "sub/../../also.txt" ends there too,
    // since the first ".." only undoes "sub"; "/abs/rooted.txt" starts at the root.
    const TToolResult made = RunPython(
        {QStringLiteral("zipfile")},
        QStringLiteral("import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                       "z.writestr('good.txt', 'good')\n"
                       "z.writestr('../escaped.txt', 'bad')\n"
                       "z.writestr('/abs/rooted.txt', 'bad')\n"
                       "z.writestr('sub/../../also.txt', 'bad')\n"
                       "z.close()\n"),
        {zip});
    ASSERT_EQ(made.ExitCode, 0) << made.Describe().toStdString();
    QDir().mkpath(Data + QStringLiteral("Into"));
    // Covers the whole data folder, not just `Into`, so a file written one level up would show as
    // a difference.
    const auto outsideBefore = Tree(Data);
    SelectInPane(QStringLiteral("Into"), {});
    Env->Prompts->Files = {zip};
    RunZip(Main->ActionRestoreFromZip);
    EXPECT_EQ(ReadBytes(Data + QStringLiteral("Into/good.txt")), QByteArray("good"));
    auto after = Tree(Data);
    // With the one expected file taken out, the trees must be equal. This also rules out the three
    // entries being written inside `Into` under a shortened name.
    after.erase(QStringLiteral("Into/good.txt"));
    EXPECT_EQ(after, outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(Env->DefaultRoot() + QStringLiteral("escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("also.txt")));
    // Exactly the three entries are reported; good.txt is not among them. One message names them
    // all, so the user is not stopped once for each.
    ASSERT_EQ(LastZip.Skipped.size(), 3) << LastZip.Skipped.join(u',').toStdString();
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    for (const char *name : {"escaped.txt", "rooted.txt", "also.txt"})
        EXPECT_TRUE(Env->Prompts->Messages.front().contains(QLatin1String(name))) << name;
}
