// The target-batch picker "Select Batch": OK only for a file of the wanted
// kind, new standard and climatic batches, renames and deletes that keep
// the gauges' links right, and the current file found however deep.
#include "tests/app/TestAppEnvironment.h"

#include "app/panes/UnitFileListModel.h"
#include "app/gauges/UnitFormSelectBatch.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTags.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitGaugeManage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace TargetBatchPickerTest {

// Writes a real batch file for the picker to read. Reading i holds 0.1 * (i + 1), so the default
// of two rows stores 0.1 and 0.2. That default is also the "2" which the first test expects in the
// readings column.
void SaveBatch(const QString &path, int readings = 2)
{
    TBatchItem batch;
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, 0.1 * (i + 1));
    }
    batch.Readings = readings;
    batch.SaveToFile(path);
}

// Builds a small folder tree on disk, one gauge linked to one of its files, and a picker that
// points at the tree. The settings, the tag list and the gauge list are reached through global
// accessors, so SetUp puts them into a known state and TearDown empties the two lists again.
class TargetBatchPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings().AutoSave = false;
        // These two values come back in the new-batch test: 2 as the units of a standard batch, 6
        // as the units of the climatic batches at index 1 to 6.
        Settings().GetSetting(QStringLiteral("BatchUnits"))->SetAsInteger(2);
        Settings().GetSetting(QStringLiteral("BatchUnitsTemp"))->SetAsInteger(6);
        // Clearing before adding leaves exactly one tag, which the new-batch test relies on when
        // it expects a tag count of 1 with the value "Harbour".
        BatchTagList().Clear();
        BatchTagList().Add(QStringLiteral("Site"), QStringLiteral("Harbour"));
        // Data ends with a slash, so the tests append relative paths to it directly.
        Data = Env.Path(QStringLiteral("Data/"));
        // mkpath also creates the missing parents. If this assertion fails, SetUp returns early
        // and GoogleTest skips the test body.
        ASSERT_TRUE(QDir().mkpath(Data + QStringLiteral("Yard/Tank 1")));
        ASSERT_TRUE(QDir().mkpath(Data + QStringLiteral("Office")));
        SaveBatch(Data + QStringLiteral("Yard/Tank 1/Deck.tsb"));
        SaveBatch(Data + QStringLiteral("Yard/Hull.tsb"));
        // Two batches in one file make an entry that must not pass for a single batch.
        TBatchList multi;
        multi.Add()->Name = QStringLiteral("a");
        multi.Add()->Name = QStringLiteral("b");
        multi.SaveToFile(Data + QStringLiteral("Yard/Pair.tsd"), false);
        // Opening for writing is enough to create an empty file; the temporary QFile closes it at
        // the end of the statement.
        QFile(Data + QStringLiteral("Yard/Report.tsr")).open(QIODevice::WriteOnly);
        QFile(Data + QStringLiteral("Yard/notes.txt")).open(QIODevice::WriteOnly);
        // Points the gauge list's file into the test environment, where the rename test later
        // looks for the saved list.
        SetGaugesFileName(Env.Path(QStringLiteral("gauges.xml")));
        // The gauge list is changed under its own lock, here held until SetUp returns.
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().Clear();
        GaugeList().DataFolder = Data;
        TGaugeItem *gauge = GaugeList().Add();
        gauge->GaugeID = 1;
        gauge->Description = QStringLiteral("Aspen on deck");
        // The link is relative to the data folder, the same form that SelectedBatchName() is
        // expected to return.
        gauge->BatchFileName = QStringLiteral("Yard/Hull.tsb");
        // Logging starts switched on so that the delete test can see it being switched off.
        gauge->LoggingEnabled = true;
        Picker.DataFolder = Data;
    }
    void TearDown() override
    {
        BatchTagList().Clear();
        std::lock_guard lock(GaugeList().LockObject());
        GaugeList().Clear();
    }

    // CurrentFile has to be set before show(), as the tests expect the opened picker to stand on
    // it already. A failed assertion here leaves this helper but does not stop the calling test.
    void ShowAt(const QString &current)
    {
        Picker.CurrentFile = current;
        Picker.show();
        Picker.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Picker, 5000));
    }
    // Finds an entry by the last part of its path, or returns -1. For a folder such as "Yard/Tank
    // 1/", fileName() is empty because of the trailing slash, so the second condition matches
    // "/Tank 1/" at the end instead.
    int Row(const QString &name) const
    {
        for (int i = 0; i < Picker.Files.Count(); ++i)
            if (QFileInfo(Picker.Files.GetItem(i)->FileName).fileName() == name ||
                Picker.Files.GetItem(i)->FileName.endsWith(u'/' + name + u'/'))
                return i;
        return -1;
    }
    // Selects a whole row and replaces the selection, unless the caller passes Select to extend
    // it. The row found in Files is used as the model row, so both must keep the same order.
    void SelectRow(const QString &name, QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect)
    {
        const int row = Row(name);
        ASSERT_GE(row, 0) << name.toStdString();
        Picker.ListViewLocal->selectionModel()->select(Picker.Model->index(row, 0), how | QItemSelectionModel::Rows);
        // The current index is moved with NoUpdate, so this step leaves the selection made above
        // unchanged.
        Picker.ListViewLocal->selectionModel()->setCurrentIndex(Picker.Model->index(row, 0),
                                                                QItemSelectionModel::NoUpdate);
    }
    QString Cell(const QString &name, int column) const
    {
        return Picker.Model->index(Row(name), column).data().toString();
    }
    // Returns the link by value, so the caller can compare it after the lock is released.
    QString LinkOfGauge() const
    {
        std::lock_guard lock(GaugeList().LockObject());
        return GaugeList().GetItem(0)->BatchFileName;
    }

    // Members are constructed in this order and destroyed in reverse, so the environment exists
    // before the picker widget and outlives it.
    TAppEnvironment Env{false};
    QString Data;
    TFormSelectBatch Picker;
};

} // namespace TargetBatchPickerTest

using namespace TargetBatchPickerTest;

TEST_F(TargetBatchPicker, OkOnlyWhileAFileOfTheWantedKindIsSelected)
{
    Picker.WantedFileType = FileTypes::SingleBatch;
    ShowAt(Data + QStringLiteral("Yard/Tank 1/Deck.tsb"));
    EXPECT_EQ(Picker.SelectedFolder(), Data + QStringLiteral("Yard/Tank 1/")) << "found two levels down";
    EXPECT_EQ(Picker.SelectedBatchName(), QStringLiteral("Yard/Tank 1/Deck.tsb"));
    EXPECT_TRUE(Picker.ActionOK->isEnabled());

    Picker.TreeViewDownload->setCurrentItem(Picker.FindFolderNode(Data + QStringLiteral("Yard")));
    EXPECT_EQ(Cell(QStringLiteral("Hull.tsb"), TFileListModel::ColumnName), QStringLiteral("Hull"));
    EXPECT_EQ(Cell(QStringLiteral("Hull.tsb"), TFileListModel::ColumnReadings), QStringLiteral("2"));
    EXPECT_EQ(Cell(QStringLiteral("Hull.tsb"), TFileListModel::ColumnLinkedGauge), QStringLiteral("Aspen on deck"));
    // Four entries that must keep OK disabled: a folder, a report, a text file and a file with two
    // batches.
    for (const char *name : {"Tank 1", "Report.tsr", "notes.txt", "Pair.tsd"}) {
        SelectRow(QLatin1String(name));
        EXPECT_FALSE(Picker.ActionOK->isEnabled()) << name;
    }
    SelectRow(QStringLiteral("Hull.tsb"));
    EXPECT_TRUE(Picker.ActionOK->isEnabled());
    Picker.WantedFileType = FileTypes::ClimateBatch;
    // The selection has not changed, so the action's state is recalculated explicitly after the
    // wanted type is switched.
    Picker.ActionOKUpdate();
    EXPECT_FALSE(Picker.ActionOK->isEnabled()) << "a single batch is not a climatic file";
    // Triggering a disabled QAction emits nothing, so the dialog must stay open.
    Picker.ActionOK->trigger();
    EXPECT_TRUE(Picker.isVisible());
    Picker.reject();
}

TEST_F(TargetBatchPicker, NewBatchesTakeFreeNamesAndTheStartOfALinkedBatch)
{
    Picker.WantedFileType = FileTypes::SingleBatch;
    Picker.NewBatchType = 3;
    ShowAt(Data + QStringLiteral("Office/"));
    Picker.ActionNewBatch->trigger();
    // Ends the name editing of the first new file, so that the editor found further down belongs
    // to the second one.
    Picker.ListViewLocal->closePersistentEditor(Picker.ListViewLocal->currentIndex());
    Picker.ActionNewBatch->trigger();
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Office/New Batch.tsb")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Office/New Batch (2).tsb")));
    EXPECT_EQ(Picker.SelectedBatchName(), QStringLiteral("Office/New Batch (2).tsb")) << "the new file is selected";
    EXPECT_TRUE(Picker.ListViewLocal->viewport()->findChild<QLineEdit *>()) << "and its name is being edited";
    TBatchItem made;
    // Reads the first file back from disk, so the checks below cover what was saved.
    made.LoadFromFile(Data + QStringLiteral("Office/New Batch.tsb"));
    EXPECT_EQ(made.Rows, 0);
    EXPECT_EQ(made.BatchType, 3);
    EXPECT_EQ(made.BatchUnits, 2) << "the setting \"BatchUnits\"";
    EXPECT_EQ(made.BatchResolution, made.DefaultResolution());
    EXPECT_DOUBLE_EQ(made.HighLimit, 1.0);
    EXPECT_DOUBLE_EQ(made.GaugeHighLimit, 1.0);
    EXPECT_FALSE(made.HighLimitApplied || made.NominalApplied || made.LowLimitApplied);
    EXPECT_EQ(made.GaugeTypeID, QStringLiteral("NO_GAUGE"));
    ASSERT_EQ(made.Tags.Count(), 1);
    EXPECT_EQ(made.Tags.GetItem(0)->Value, QStringLiteral("Harbour"));
    EXPECT_GT(made.CreationDate, 0);

    // A climatic gauge's picker makes the eight batches of a ".tse" file.
    Picker.WantedFileType = FileTypes::ClimateBatch;
    Picker.ListViewLocal->closePersistentEditor(Picker.ListViewLocal->currentIndex());
    Picker.ActionNewBatch->trigger();
    // The name is free although "New Batch.tsb" exists, because the extension differs; no "(2)" is
    // expected.
    const QString tse = Data + QStringLiteral("Office/New Batch.tse");
    ASSERT_TRUE(QFileInfo::exists(tse));
    EXPECT_TRUE(Picker.ActionOK->isEnabled());
    TFileItem item;
    item.FileName = tse;
    item.FileType = FileTypes::ClimateBatch;
    ASSERT_TRUE(item.Load());
    // A fatal check, since the loop below indexes eight batches.
    ASSERT_EQ(item.Batches()->Count(), 8);
    const QStringList descriptions = {"RH", "Ta", "Ts", "Td", "Delta T", "Tdb", "Twb", "SH"};
    for (int i = 0; i < 8; ++i) {
        const TBatchItem *b = item.Batches()->GetItem(i);
        EXPECT_EQ(b->Description, descriptions[i]);
        EXPECT_TRUE(b->TimeStampedReadings);
        // Index 0 (RH) has type 8, index 7 (SH) has type 13, and the six between them have type
        // 12.
        EXPECT_EQ(b->BatchType, i == 0 ? 8 : i == 7 ? 13 : 12) << i;
        if (i >= 1 && i <= 6)
            EXPECT_EQ(b->BatchUnits, 6) << "the setting \"BatchUnitsTemp\"";
        // Index 4, "Delta T", is the one batch expected to have no offset column.
        EXPECT_EQ(b->NoOffsetColumn, i == 4) << i;
    }
    EXPECT_EQ(item.Batches()->GetItem(0)->BatchMiscUnits, QStringLiteral("%RH"));
    EXPECT_EQ(item.Batches()->GetItem(0)->BatchMiscUnitsDesc, QStringLiteral("Relative Humidity"));
    EXPECT_EQ(item.Batches()->GetItem(0)->BatchResolution, 1);
    EXPECT_EQ(item.Batches()->GetItem(7)->BatchUnits, 7);
    Picker.reject();
}

// The steps build on each other: Hull becomes Tank 3, which is then deleted, and Tank 1 becomes
// Tank 2, which is removed through the tree.
TEST_F(TargetBatchPicker, RenamesAndDeletesKeepTheGaugesLinksRight)
{
    ShowAt(Data + QStringLiteral("Yard/Hull.tsb"));
    ASSERT_EQ(Picker.SelectedBatchName(), QStringLiteral("Yard/Hull.tsb"));

    // Renaming a linked batch in the list moves the link.
    EXPECT_TRUE(Picker.RenameEntry(Row(QStringLiteral("Hull.tsb")), QStringLiteral("Tank 3")));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Yard/Tank 3.tsb")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Yard/Hull.tsb")));
    EXPECT_EQ(LinkOfGauge(), QStringLiteral("Yard/Tank 3.tsb"));
    EXPECT_TRUE(QFile(Env.Path(QStringLiteral("gauges.xml"))).exists()) << "the gauge list is saved";
    EXPECT_EQ(Picker.SelectedBatchName(), QStringLiteral("Yard/Tank 3.tsb"));

    // A name taken: the message, the old name stays, the editor opens again.
    SaveBatch(Data + QStringLiteral("Yard/Taken.tsb"));
    // Taken.tsb was written straight to disk, so the list is reloaded; a later step selects that
    // file by its row.
    Picker.RefreshList();
    EXPECT_FALSE(Picker.RenameEntry(Row(QStringLiteral("Tank 3.tsb")), QStringLiteral("Taken")));
    EXPECT_EQ(Env.Prompts->Messages.last(),
              QStringLiteral("A file with the name you specified already exists. Specify a different name."));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Yard/Tank 3.tsb")));
    // The editor may open after RenameEntry has returned, so events are processed for up to five
    // seconds until it appears.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Picker.ListViewLocal->viewport()->findChild<QLineEdit *>(); }, 5000));
    Picker.ListViewLocal->closePersistentEditor(Picker.ListViewLocal->currentIndex());
    EXPECT_FALSE(Picker.RenameEntry(Row(QStringLiteral("Report.tsr")), QStringLiteral("Other")));
    EXPECT_EQ(Env.Prompts->Messages.last(), QStringLiteral("Cannot rename unknown file type."));

    // A renamed folder in the list renames its node too.
    EXPECT_TRUE(Picker.RenameEntry(Row(QStringLiteral("Tank 1")), QStringLiteral("Tank 2")));
    EXPECT_NE(Picker.FindFolderNode(Data + QStringLiteral("Yard/Tank 2")), nullptr);
    EXPECT_EQ(Picker.FindFolderNode(Data + QStringLiteral("Yard/Tank 1")), nullptr);

    // Deleting the linked file unlinks the gauge.
    Picker.ListViewLocal->setFocus();
    // Delete acts on the list or on the tree depending on which has the focus, so the test sets it
    // explicitly.
    Picker.SetFocused(TFormSelectBatch::TFocus::List);
    SelectRow(QStringLiteral("Tank 3.tsb"));
    // The answer must be in place before the trigger, because the question is asked while the
    // action runs.
    Env.Prompts->Answers = {QMessageBox::Yes};
    Picker.ActionDelete->trigger();
    EXPECT_EQ(Env.Prompts->Messages.last(), QStringLiteral("Are you sure you want to delete 'Tank 3.tsb'?"));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Yard/Tank 3.tsb")));
    EXPECT_TRUE(LinkOfGauge().isEmpty());
    {
        // The inner block releases the lock before the next picker actions run.
        std::lock_guard lock(GaugeList().LockObject());
        EXPECT_FALSE(GaugeList().GetItem(0)->LoggingEnabled);
    }

    // Several entries: one question with their count; No keeps them.
    SelectRow(QStringLiteral("Taken.tsb"));
    // Select adds this row to the one chosen above, which gives the count of 2 in the question.
    SelectRow(QStringLiteral("notes.txt"), QItemSelectionModel::Select);
    Env.Prompts->Answers = {QMessageBox::No};
    Picker.ActionDelete->trigger();
    EXPECT_EQ(Env.Prompts->Messages.last(), QStringLiteral("Are you sure you want to delete these 2 items?"));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Yard/notes.txt")));

    // The tree's folder with everything in it.
    Picker.TreeViewDownload->setCurrentItem(Picker.FindFolderNode(Data + QStringLiteral("Yard/Tank 2")));
    Picker.SetFocused(TFormSelectBatch::TFocus::Tree);
    Env.Prompts->Answers = {QMessageBox::Yes};
    Picker.ActionDelete->trigger();
    EXPECT_EQ(Env.Prompts->Messages.last(),
              QStringLiteral("Are you sure you want to remove the folder named 'Tank 2' and all its contents?"));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Yard/Tank 2")));
    // With its folder gone, the tree is expected to fall back to the parent.
    EXPECT_EQ(Picker.SelectedFolder(), Data + QStringLiteral("Yard/"));
    EXPECT_EQ(Picker.FindFolderNode(Data + QStringLiteral("Yard/Tank 2")), nullptr);

    // The root can be neither renamed nor deleted.
    Picker.TreeViewDownload->setCurrentItem(Picker.RootNode);
    Picker.SetFocused(TFormSelectBatch::TFocus::Tree);
    EXPECT_FALSE(Picker.ActionDelete->isEnabled());
    EXPECT_FALSE(Picker.ActionRename->isEnabled());
    Picker.reject();
}

TEST_F(TargetBatchPicker, NewFolderAndFolderRenamesInTheTree)
{
    ShowAt(Data + QStringLiteral("Office/"));
    Picker.TreeViewDownload->setFocus();
    Picker.ActionNewFolder->trigger();
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Office/New Folder")).isDir());
    QTreeWidgetItem *made = Picker.FindFolderNode(Data + QStringLiteral("Office/New Folder"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Picker.TreeViewDownload->currentItem(), made);
    EXPECT_TRUE(Picker.TreeViewDownload->findChild<QLineEdit *>()) << "its name is being edited";
    Picker.TreeViewDownload->closePersistentEditor(made);

    // ".." is refused as a folder name, as it would refer to the parent directory.
    EXPECT_FALSE(Picker.FolderNodeRenamed(made, QStringLiteral("..")));
    // Office and Yard are siblings, so this rename collides with an existing folder and must leave
    // Office in place.
    EXPECT_FALSE(Picker.FolderNodeRenamed(Picker.FindFolderNode(Data + QStringLiteral("Office")),
                                          QStringLiteral("Yard")));
    EXPECT_EQ(Env.Prompts->Messages.last(),
              QStringLiteral("A folder with the name you specified already exists. Specify a different name."));
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Office")).isDir());
    // The node is looked up again by path instead of relying on the pointer taken before the
    // refused renames.
    made = Picker.FindFolderNode(Data + QStringLiteral("Office/New Folder"));
    EXPECT_TRUE(Picker.FolderNodeRenamed(made, QStringLiteral("Archive")));
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Office/Archive")).isDir());
    EXPECT_NE(Picker.FindFolderNode(Data + QStringLiteral("Office/Archive")), nullptr);
    Picker.reject();
}
