// The file pane's own commands, offscreen: files dragged in (drop effects,
// drop targets, names that come with a drop), drags started from the
// list, combine and clear of the selected batches (with the batch saver
// writing the same files), the reorder-columns window, and large
// selections read off the GUI thread.
#include "tests/app/TestProgramInTheWindow.h"

#include "app/commands/UnitCombineBatches.h"
#include "app/panes/UnitFileDropTarget.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/viewer/UnitFormReorderColumns.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "controls/misc/UnitFileDragData.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/settings/UnitApplicationSettings.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitTimeFormats.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTreeView>
#include <QTreeWidget>

#include <sys/stat.h>

namespace FilePaneCommandsTest {

// Writes a single-batch file whose readings count up from first: 3 readings from 20 give 20, 21
// and 22. Limits, note, gauge and serial numbers are filled with known values, so that a test can
// tell which of them a later operation kept, replaced or emptied.
void SaveBatch(const QString &path, int readings, int batchType = 3, double first = 10.0)
{
    TBatchItem batch;
    batch.BatchType = static_cast<std::uint8_t>(batchType);
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, first + i);
    }
    // The number of readings is a field beside the row count, and both are checked after a clear.
    batch.Readings = readings;
    batch.LowLimit = 5;
    batch.HighLimit = 50;
    batch.Note = QStringLiteral("note of ") + QFileInfo(path).completeBaseName();
    batch.GaugeTypeID = QStringLiteral("SOME_GAUGE");
    batch.GaugeSerialNumber = QStringLiteral("G-1");
    batch.ProbeSerialNumber = QStringLiteral("P-1");
    batch.SaveToFile(path);
}

// Writes one file with several batches, each recognisable by its values. The second of them (b =
// 1) is called "Column 2", has readings 200, 201 and so on, and limits 2 and 901, so a batch that
// is mixed up with its neighbour shows in any of these.
void SaveMultiBatch(const QString &path, int batches, int readings)
{
    TBatchList list;
    for (int b = 0; b < batches; ++b) {
        TBatchItem *batch = list.Add();
        batch->BatchType = 3;
        batch->Description = QStringLiteral("Column %1").arg(b + 1);
        batch->SetRowCount(readings);
        for (int i = 0; i < readings; ++i) {
            batch->SetReadingType(i, TReadingTypeSet{rtReading});
            batch->SetReading(i, 100.0 * (b + 1) + i);
        }
        batch->Readings = readings;
        batch->LowLimit = 1.0 + b;
        batch->HighLimit = 900.0 + b;
    }
    list.SaveToFile(path, false);
}

// Compares the device numbers of the two paths. A path whose data cannot be read also gives false,
// so false alone does not prove two disks; the caller first checks that the folder is there.
bool SameDevice(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev;
}

// The fixture lays out a small data tree before the program runs. A test adds further files if it
// needs them, calls Start, shows a folder and then selects entries by caption. The order matters,
// as rows and actions depend on the folder shown and on the selection.
class PaneCommands : public TProgramInTheWindowTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the paths below are built on its Data folder.
        TProgramInTheWindowTest::SetUp();
        QDir().mkpath(Data + QStringLiteral("Jobs/Inner"));
        QDir().mkpath(Data + QStringLiteral("Other"));
        // The three batches have readings in ranges of their own, so the rows of a combined file
        // show where they came from. The last one has batch type 0 instead of 3, which makes its
        // units clash with those of the others.
        SaveBatch(Data + QStringLiteral("Jobs/A.tsb"), 2, 3, 10.0);
        SaveBatch(Data + QStringLiteral("Jobs/B.tsb"), 3, 3, 20.0);
        SaveBatch(Data + QStringLiteral("Jobs/misc.tsb"), 2, 0, 30.0);
        SaveBatch(Data + QStringLiteral("Other/far.tsb"), 1);
    }
    // Shows a data folder (relative to Data) in the pane.
    void ShowFolder(const QString &relative)
    {
        QTreeWidgetItem *node = DataFolderNode(relative);
        ASSERT_TRUE(node) << relative.toStdString();
        // The folder is changed through the tree, as a user would do it, and the pane has to have
        // followed by the time the call returns.
        Main->TreeViewMain->setCurrentItem(node);
        ASSERT_EQ(Pane->Folder(), Data + relative + u'/');
    }
    // Finds an entry by the caption the list shows, which is "A" for A.tsb, and gives -1 when
    // there is none. Rows shift as files come and go, so callers look them up again instead of
    // keeping them.
    int Row(const QString &caption) const
    {
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            if (TFileListModel::Caption(*Pane->FileList.GetItem(i)) == caption)
                return i;
        return -1;
    }
    // Gives the middle of the entry's first cell in viewport coordinates, which is what drop and
    // mouse events use. The entry must be listed, and the result holds only for the list's present
    // size and scroll position.
    QPoint At(const QString &caption) const
    {
        return Pane->ListViewLocal->visualRect(Pane->Model->index(Row(caption), 0)).center();
    }
    // A point of the list below every entry.
    QPoint Below() const { return QPoint(5, Pane->ListViewLocal->viewport()->height() / 2 + 20); }
    // Replaces the selection with the named entries. They are collected first and applied in one
    // call, so the pane does not pass through partial selections. A caption that is not listed
    // ends the helper before the old selection is touched; the actions are refreshed last, to
    // match the new one.
    void Select(const QStringList &captions)
    {
        QItemSelection selection;
        for (const QString &caption : captions) {
            const int row = Row(caption);
            ASSERT_GE(row, 0) << caption.toStdString();
            // The range runs from the first column to the last, so the whole row is selected and
            // not just its name cell.
            selection.select(Pane->Model->index(row, 0), Pane->Model->index(row, Pane->Model->columnCount() - 1));
        }
        Pane->ListViewLocal->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        Main->UpdateActions();
    }
    // File operations go on after the call that started them, so events are run until none is
    // left. A false result means the wait ran out; callers assert on it before they look at the
    // files.
    bool OperationDone()
    {
        return ProcessEventsUntil([&] { return !Main->FileOperationRunning(); }, 20000);
    }
};

// ---- Drag and drop ---------------------------------------------------------------

TEST_F(PaneCommands, DropEffectsFollowTheKeysTheDiskAndTheEntryUnderThePointer)
{
    Start();
    ShowFolder(QStringLiteral("Jobs"));
    Pane->ListViewLocal->resize(600, 400);
    Pane->ListViewLocal->show();
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const QString far = Data + QStringLiteral("Other/far.tsb");
    const QString jobsA = Data + QStringLiteral("Jobs/A.tsb");
    const QString inner = Data + QStringLiteral("Jobs/Inner");
    const int innerRow = Row(QStringLiteral("Inner"));
    const int bRow = Row(QStringLiteral("B"));
    ASSERT_GE(innerRow, 0);
    // Each case gives the dragged files, the pointer, the keys and the actions the source offers,
    // then the effect and the highlighted row expected, with -1 for none. Over "B", for instance,
    // the files go to the listed folder, yet B's row is still the one highlighted.
    const struct
    {
        const char *What;
        QStringList Files;
        QPoint Over;
        Qt::KeyboardModifiers Keys;
        Qt::DropActions Offered;
        Qt::DropAction Effect;
        int Highlight;
    } cases[] = {
        {"from another folder of the same disk", {far}, Below(), Qt::NoModifier, all, Qt::MoveAction, -1},
        {"with Shift", {far}, Below(), Qt::ShiftModifier, all, Qt::MoveAction, -1},
        {"with Ctrl", {far}, Below(), Qt::ControlModifier, all, Qt::CopyAction, -1},
        {"with Shift and Ctrl", {far}, Below(), Qt::ShiftModifier | Qt::ControlModifier, all, Qt::IgnoreAction, -1},
        {"only copy offered", {far}, Below(), Qt::NoModifier, Qt::CopyAction, Qt::CopyAction, -1},
        {"only link offered", {far}, Below(), Qt::NoModifier, Qt::LinkAction, Qt::LinkAction, -1},
        {"over a file entry: into the listed folder", {far}, At(QStringLiteral("B")), Qt::NoModifier, all,
         Qt::MoveAction, bRow},
        {"back into the folder they came from", {jobsA}, Below(), Qt::NoModifier, all, Qt::IgnoreAction, -1},
        {"over a file of their own folder", {jobsA}, At(QStringLiteral("B")), Qt::NoModifier, all,
         Qt::IgnoreAction, -1},
        {"onto a folder entry of their own folder", {jobsA}, At(QStringLiteral("Inner")), Qt::NoModifier, all,
         Qt::MoveAction, innerRow},
        {"a folder onto its own entry", {inner}, At(QStringLiteral("Inner")), Qt::NoModifier, all, Qt::IgnoreAction,
         -1},
    };
    for (const auto &c : cases) {
        // Every case is a complete drag of its own, from enter to leave. Leaving has to take the
        // highlight away, or the next case would start with the row of this one.
        Pane->DropFileTargetLocalEnter(c.Files);
        bool scroll = true;
        EXPECT_EQ(Pane->DropFileTargetLocalGetDropEffect(c.Files, c.Keys, c.Over, c.Offered, scroll), c.Effect)
            << c.What;
        EXPECT_EQ(Pane->DropHighlightIndex(), c.Highlight) << c.What;
        Pane->DropFileTargetLocalLeave();
        EXPECT_EQ(Pane->DropHighlightIndex(), -1) << c.What;
    }
    // From another disk a plain drag copies (when the machine has one at hand).
    const QString shm = QStringLiteral("/dev/shm");
    // Without a second writable disk at this place the part is passed over, and the test still
    // succeeds on the cases above.
    if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() && !SameDevice(shm, Data)) {
        QTemporaryDir other(shm + QStringLiteral("/tessaly-XXXXXX"));
        SaveBatch(other.path() + QStringLiteral("/usb.tsb"), 1);
        const QStringList files{other.path() + QStringLiteral("/usb.tsb")};
        Pane->DropFileTargetLocalEnter(files);
        bool scroll = false;
        EXPECT_EQ(Pane->DropFileTargetLocalGetDropEffect(files, Qt::NoModifier, Below(), all, scroll),
                  Qt::CopyAction);
        // Shift turns the copy between disks into a move, while on the same disk it changes
        // nothing, as the second case of the table shows.
        EXPECT_EQ(Pane->DropFileTargetLocalGetDropEffect(files, Qt::ShiftModifier, Below(), all, scroll),
                  Qt::MoveAction);
    }
    // Near the top and bottom edges the list scrolls.
    bool scroll = false;
    // Three pixels from an edge is inside the scrolling zone. Below() lies 20 pixels under the
    // middle, so in a viewport 360 high it is at 200, far from both edges.
    Pane->DropFileTargetLocalGetDropEffect({far}, Qt::NoModifier, QPoint(5, 3), all, scroll);
    EXPECT_TRUE(scroll);
    Pane->DropFileTargetLocalGetDropEffect({far}, Qt::NoModifier,
                                           QPoint(5, Pane->ListViewLocal->viewport()->height() - 3), all, scroll);
    EXPECT_TRUE(scroll);
    // The flag is still true from the call before, so this also proves that the call resets it and
    // does not merely set it.
    Pane->DropFileTargetLocalGetDropEffect({far}, Qt::NoModifier, Below(), all, scroll);
    EXPECT_FALSE(scroll);

    // Search results take no drop.
    Pane->SetSearchMode(true);
    Pane->DropFileTargetLocalEnter({far});
    // Ctrl is held on purpose: in a listed folder it gives a copy, so the refusal here can only
    // come from the search mode.
    EXPECT_EQ(Pane->DropFileTargetLocalGetDropEffect({far}, Qt::ControlModifier, Below(), all, scroll),
              Qt::IgnoreAction);
    Pane->SetSearchMode(false);
}

TEST_F(PaneCommands, FilesDroppedOnTheListAreMovedOrCopiedIntoTheFolderUnderThePointer)
{
    Start();
    ShowFolder(QStringLiteral("Jobs"));
    Pane->ListViewLocal->resize(600, 400);
    Pane->ListViewLocal->show();
    QWidget *viewport = Pane->ListViewLocal->viewport();
    ASSERT_TRUE(viewport->acceptDrops()) << "the list takes drops while the pane is shown";
    // Plays a drop from enter over move to drop, with the same data and keys throughout, and gives
    // the action that was carried out. A drop event starts out ignored in Qt, so a handler that
    // does nothing yields IgnoreAction. The caller keeps ownership of the data.
    auto dropAt = [&](const QPoint &pos, QMimeData *data, Qt::KeyboardModifiers keys) {
        const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(pos, all, data, Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(pos, all, data, Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(pos), all, data, Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    };

    // Another folder's file dropped on the "Inner" entry moves into Inner.
    std::unique_ptr<QMimeData> far(MakeFileMimeData({Data + QStringLiteral("Other/far.tsb")}));
    EXPECT_EQ(dropAt(At(QStringLiteral("Inner")), far.get(), Qt::NoModifier), Qt::MoveAction);
    // The drop returns before the file has moved. The new file may appear while the operation is
    // still busy, so the test also waits for its end before it checks that the source has gone.
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFileInfo::exists(Data + QStringLiteral("Jobs/Inner/far.tsb")); },
                                   20000));
    ASSERT_TRUE(OperationDone());
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Other/far.tsb")));
    EXPECT_EQ(Pane->DropHighlightIndex(), -1);
    EXPECT_TRUE(Main->FolderWatcher(1)) << "the watchers run again after the drop";

    // With Ctrl, dropped below the entries: a copy in the listed folder.
    std::unique_ptr<QMimeData> inner(MakeFileMimeData({Data + QStringLiteral("Jobs/Inner/far.tsb")}));
    // The source is the file the first drop brought into Inner, so this step depends on that one
    // having worked.
    EXPECT_EQ(dropAt(Below(), inner.get(), Qt::ControlModifier), Qt::CopyAction);
    // Waits for the row and not just for the file, which also proves that the list picked up the
    // change.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Row(QStringLiteral("far")) >= 0; }, 20000));
    ASSERT_TRUE(OperationDone());
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Jobs/Inner/far.tsb")));

    // Back into the folder it came from: refused, nothing happens.
    std::unique_ptr<QMimeData> own(MakeFileMimeData({Data + QStringLiteral("Jobs/A.tsb")}));
    EXPECT_EQ(dropAt(Below(), own.get(), Qt::NoModifier), Qt::IgnoreAction);
    // Events get a turn first, so that an operation started by mistake would show in the checks
    // below.
    QApplication::processEvents();
    EXPECT_FALSE(Main->FileOperationRunning());
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Jobs/Copy of A.tsb")));

    // A name another program offers is used only when it is a plain file name.
    SaveBatch(Data + QStringLiteral("Other/given.tsb"), 1);
    SaveBatch(Data + QStringLiteral("Other/climb.tsb"), 1);
    // Each entry holds the source file, the name offered with it and the place where it must land.
    // "renamed.tsb" is taken as it is; "../../outside.tsb" contains a path, so the file keeps its
    // own name, climb.tsb.
    for (const auto &[file, offered, lands] :
         {std::tuple{QStringLiteral("given.tsb"), QStringLiteral("renamed.tsb"), QStringLiteral("Jobs/renamed.tsb")},
          std::tuple{QStringLiteral("climb.tsb"), QStringLiteral("../../outside.tsb"),
                     QStringLiteral("Jobs/climb.tsb")}}) {
        std::unique_ptr<QMimeData> data(MakeFileMimeData({Data + QStringLiteral("Other/") + file}));
        data->setData(QStringLiteral("application/x-kde-suggestedfilename"), offered.toUtf8());
        EXPECT_EQ(dropAt(Below(), data.get(), Qt::ControlModifier), Qt::CopyAction);
        ASSERT_TRUE(ProcessEventsUntil([&] { return QFileInfo::exists(Data + lands); }, 20000)) << lands.toStdString();
        ASSERT_TRUE(OperationDone());
    }
    // Two folders are checked, because a name with only part of its path removed could land one
    // level up instead of two.
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("outside.tsb")));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("outside.tsb")));
}

TEST_F(PaneCommands, ADragStartsOnlyBeyondNinePixelsAndCarriesTheWholeSelection)
{
    Start();
    ShowFolder(QStringLiteral("Jobs"));
    Pane->ListViewLocal->resize(600, 400);
    Pane->ListViewLocal->show();
    QWidget *viewport = Pane->ListViewLocal->viewport();
    int drags = 0;
    QStringList dragged;
    // The callback only counts and notes the selection, so no real drag of the platform begins and
    // the mouse events below stay under the test's control.
    Pane->ListViewLocal->OnStartDrag = [&] {
        ++drags;
        dragged = Pane->SelectedPaths();
    };
    // The distance is measured on each axis by itself. Moving by (-9, 9) is nearly 13 pixels in a
    // straight line and still no drag, while (7, 12) is one because 12 is more than 9.
    const struct
    {
        QPoint Moved;
        bool Drags;
    } cases[] = {{{9, 0}, false}, {{0, 9}, false}, {{-9, 9}, false}, {{10, 0}, true}, {{0, -10}, true},
                 {{7, 12}, true}};
    for (const auto &c : cases) {
        // The selection is made anew for each case, because a release without a drag leaves only
        // the pressed entry selected.
        Select({QStringLiteral("A"), QStringLiteral("B")});
        drags = 0;
        const QPoint press = At(QStringLiteral("A"));
        QMouseEvent down(QEvent::MouseButtonPress, press, viewport->mapToGlobal(press), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &down);
        ASSERT_EQ(Pane->SelectedRows().size(), 2) << "a press on a selected entry keeps the selection";
        const QPoint to = press + c.Moved;
        // A move event names no button as its cause but reports the left one as held; without the
        // held button it would be mere hovering.
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_EQ(drags, c.Drags ? 1 : 0) << c.Moved.x() << "," << c.Moved.y();
        if (c.Drags)
            EXPECT_EQ(dragged, (QStringList{Data + QStringLiteral("Jobs/A.tsb"), Data + QStringLiteral("Jobs/B.tsb")}));
        QMouseEvent up(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(viewport, &up);
        // Released without a drag, the press selects the pressed entry alone.
        EXPECT_EQ(Pane->SelectedRows().size(), c.Drags ? 2 : 1);
    }
}

// ---- Combine and clear -----------------------------------------------------------

TEST_F(PaneCommands, CombiningMakesANewFileAndAsksAboutUnitsFirst)
{
    Start();
    ShowFolder(QStringLiteral("Jobs"));
    Main->UpdateActions();
    // Nothing is selected yet, so there is nothing to combine.
    EXPECT_FALSE(Main->ActionCreateCombineLinear->isEnabled());

    // Linear: one batch, the rows of A followed by those of B, named by the combination.
    Select({QStringLiteral("A"), QStringLiteral("B")});
    Main->UpdateActions();
    ASSERT_TRUE(Main->ActionCreateCombineLinear->isEnabled());
    ASSERT_TRUE(Main->ActionCreateCombineColumns->isEnabled());
    Main->ActionCreateCombineLinear->trigger();
    const QString linear = Data + QStringLiteral("Jobs/New Combined Linear Batch.tsb");
    // The file is expected as soon as the action returns, with no events run in between: combining
    // is done within the call.
    ASSERT_TRUE(QFileInfo::exists(linear));
    EXPECT_TRUE(Env->Prompts->Messages.isEmpty()) << "same units: no question";
    {
        TBatchItem combined;
        combined.LoadFromFile(linear);
        // Two rows from A and three from B make five, and the readings 10, 11, 20, 21, 22 show
        // that A comes first.
        ASSERT_EQ(combined.Rows, 5);
        const double expected[] = {10, 11, 20, 21, 22};
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(combined.GetReading(i), expected[i]) << i;
        // Both sources name a gauge, SOME_GAUGE, but the combination does not carry it over.
        EXPECT_EQ(combined.GaugeTypeID, QStringLiteral("NO_GAUGE"));
    }
    // The new file is selected with its name open for editing.
    ASSERT_EQ(Pane->SelectedRows().size(), 1);
    EXPECT_EQ(Pane->FileList.GetItem(Pane->SelectedRows().first())->FileName, linear);
    // Qt's item views create their editors as children of the viewport, so the open name editor
    // can be found there.
    auto *editor = Pane->ListViewLocal->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("New Combined Linear Batch"));
    // Escape closes the editor without renaming. The file has to keep its name, because the next
    // combination must find that name taken.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();

    // A second one in the same folder takes the next free name.
    Select({QStringLiteral("A"), QStringLiteral("B")});
    Main->ActionCreateCombineLinear->trigger();
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Jobs/New Combined Linear Batch (2).tsb")));

    // Columns: a multi-batch file whose batches are named after the files,
    // without notes.
    Select({QStringLiteral("A"), QStringLiteral("B")});
    // Combining as columns keeps the batches apart, with 2 and 3 rows, where the linear way joined
    // them into one of 5.
    Main->ActionCreateCombineColumns->trigger();
    {
        TBatchFile columns;
        columns.LoadFromFile(Data + QStringLiteral("Jobs/New Combined Column Batch.tsd"));
        ASSERT_EQ(columns.Batches->Count(), 2);
        EXPECT_EQ(columns.Batches->GetItem(0)->Description, QStringLiteral("A"));
        EXPECT_EQ(columns.Batches->GetItem(1)->Description, QStringLiteral("B"));
        EXPECT_EQ(columns.Batches->GetItem(0)->Rows, 2);
        EXPECT_EQ(columns.Batches->GetItem(1)->Rows, 3);
        // SaveBatch gave A the note "note of A", so an empty note means it was dropped and not
        // that there was none.
        EXPECT_TRUE(columns.Batches->GetItem(0)->Note.isEmpty());
    }

    // Units that do not convert: asked first; No leaves everything as it was.
    const QStringList before = QDir(Data + QStringLiteral("Jobs")).entryList(QDir::Files);
    Select({QStringLiteral("A"), QStringLiteral("misc")});
    // The answer has to be waiting before the action is triggered, because the question is asked
    // and answered inside that call.
    Env->Prompts->Answers = {QMessageBox::No};
    Main->ActionCreateCombineLinear->trigger();
    ASSERT_EQ(Env->Prompts->Messages.size(), 1);
    EXPECT_EQ(Env->Prompts->Messages.first(), LoadResString(SConfirmCombineUnits));
    EXPECT_EQ(QDir(Data + QStringLiteral("Jobs")).entryList(QDir::Files), before);
    // Columns of any units need no question.
    Select({QStringLiteral("A"), QStringLiteral("misc")});
    Main->ActionCreateCombineColumns->trigger();
    // The count is still the one message from the linear attempt, so no new question was asked.
    EXPECT_EQ(Env->Prompts->Messages.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("Jobs/New Combined Column Batch (2).tsd")));
}

TEST_F(PaneCommands, ClearingAsksThenEmptiesEveryBatchAndKeepsTheRest)
{
    SaveMultiBatch(Data + QStringLiteral("Jobs/three.tsd"), 3, 4);
    Start();
    ShowFolder(QStringLiteral("Jobs"));

    // The question names one batch or counts them; No changes nothing.
    Select({QStringLiteral("A")});
    Main->UpdateActions();
    ASSERT_TRUE(Main->ActionClearMeasurements->isEnabled());
    // One answer is laid ready for each trigger. Both are No, so the two questions can be compared
    // before any file is changed.
    Env->Prompts->Answers = {QMessageBox::No};
    Main->ActionClearMeasurements->trigger();
    // The question counts selected files and not the batches in them: "three" alone holds three
    // batches, yet together with A the text says 2.
    Select({QStringLiteral("A"), QStringLiteral("three")});
    Env->Prompts->Answers = {QMessageBox::No};
    Main->ActionClearMeasurements->trigger();
    EXPECT_EQ(Env->Prompts->Messages,
              (QStringList{QStringLiteral("Are you sure you want to clear the measurements from this batch?"),
                           QStringLiteral("Are you sure you want to clear the measurements from these 2 batches?")}));
    {
        TBatchItem a;
        a.LoadFromFile(Data + QStringLiteral("Jobs/A.tsb"));
        EXPECT_EQ(a.Rows, 2);
    }

    Env->Prompts->Answers = {QMessageBox::Yes};
    // The selection of A and "three" still stands from the question answered with No, so this
    // clears both files.
    Main->ActionClearMeasurements->trigger();
    TBatchItem a;
    a.LoadFromFile(Data + QStringLiteral("Jobs/A.tsb"));
    EXPECT_EQ(a.Rows, 0);
    EXPECT_EQ(a.Readings, 0);
    // The gauge and serial numbers go together with the readings they belong to. The limits and
    // the note describe the batch itself and keep the values SaveBatch wrote.
    EXPECT_EQ(a.GaugeTypeID, QStringLiteral("NO_GAUGE"));
    EXPECT_TRUE(a.GaugeSerialNumber.isEmpty());
    EXPECT_TRUE(a.ProbeSerialNumber.isEmpty());
    EXPECT_DOUBLE_EQ(a.LowLimit, 5);
    EXPECT_DOUBLE_EQ(a.HighLimit, 50);
    EXPECT_EQ(a.Note, QStringLiteral("note of A"));
    TBatchFile three;
    three.LoadFromFile(Data + QStringLiteral("Jobs/three.tsd"));
    ASSERT_EQ(three.Batches->Count(), 3);
    // The limits and descriptions differ from batch to batch, so this also shows that each batch
    // kept its own and not those of the first.
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(three.Batches->GetItem(b)->Rows, 0) << b;
        EXPECT_DOUBLE_EQ(three.Batches->GetItem(b)->LowLimit, 1.0 + b) << b;
        EXPECT_DOUBLE_EQ(three.Batches->GetItem(b)->HighLimit, 900.0 + b) << b;
        EXPECT_EQ(three.Batches->GetItem(b)->Description, QStringLiteral("Column %1").arg(b + 1)) << b;
    }
    // The list shows the cleared counts; the untouched file keeps its readings.
    EXPECT_EQ(Pane->FileList.GetItem(Row(QStringLiteral("A")))->Readings(), 0);
    // B was not selected, so its three rows must still be in the file.
    TBatchItem b;
    b.LoadFromFile(Data + QStringLiteral("Jobs/B.tsb"));
    EXPECT_EQ(b.Rows, 3);
}

// A live save of the same file, queued or already taken by the saver for
// writing, never lands after the clear.
TEST(ClearBatches, AQueuedOrHalfWrittenSaveOfTheFileDoesNotComeBack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/live.tsb");
    // Puts a save with the given number of rows in the queue while the file on disk keeps its two.
    // The item ends with the lambda, so the saver has to work from a copy of its own.
    auto queueWithRows = [&](TThreadBatchSave &saver, int rows) {
        TFileItem item;
        item.FileName = path;
        item.FileType = FileTypes::SingleBatch;
        ASSERT_TRUE(item.Load());
        TBatchItem &batch = *item.Batch;
        batch.SetRowCount(rows);
        for (int i = 0; i < rows; ++i) {
            batch.SetReadingType(i, TReadingTypeSet{rtReading});
            batch.SetReading(i, 1.0 + i);
        }
        batch.Readings = rows;
        saver.QueueCopy(item);
    };
    // The entry knows only its path and type and has not been loaded, so clearing must read the
    // batch itself. The checks at the end rely on that when they use its Batch.
    auto entry = [&] {
        auto item = std::make_unique<TFileItem>();
        item->FileName = path;
        item->FileType = FileTypes::SingleBatch;
        return item;
    };
    // Reads the file anew on each call, so the result is what was really written and not what an
    // entry holds in memory.
    auto rowsOnDisk = [&] {
        TBatchItem batch;
        batch.LoadFromFile(path);
        return batch.Rows;
    };
    // The first turn clears while the save still waits in the queue. The second clears from inside
    // the saver's cycle, at the moment between taking the copy and writing it.
    for (const bool taken : {false, true}) {
        // The file gets its two rows back for each turn, so that an empty file from the first turn
        // cannot make the second pass.
        SaveBatch(path, 2);
        TThreadBatchSave saver;
        queueWithRows(saver, 7);
        auto cleared = entry();
        if (taken) {
            // The saver has taken its copy and not yet written it.
            saver.OnTaken = [&](const QString &) {
                saver.OnTaken = {};
                EXPECT_TRUE(ClearBatchFiles({cleared.get()}, &saver).isEmpty());
            };
        } else {
            EXPECT_TRUE(ClearBatchFiles({cleared.get()}, &saver).isEmpty());
        }
        // The saver is run until it has nothing left to do. A save that survived the clear would
        // be written here and leave 7 rows on disk.
        while (saver.Cycle()) {
        }
        EXPECT_EQ(rowsOnDisk(), 0) << (taken ? "taken" : "queued");
        EXPECT_EQ(cleared->Readings(), 0);
        EXPECT_DOUBLE_EQ(cleared->Batch->HighLimit, 50);
    }
}

TEST(ClearBatches, AFileThatCannotBeWrittenIsReportedAndTheOthersAreCleared)
{
    QTemporaryDir dir;
    const QString blocked = dir.path() + QStringLiteral("/one.tsb");
    const QString free = dir.path() + QStringLiteral("/two.tsb");
    SaveBatch(blocked, 3);
    SaveBatch(free, 3);
    std::vector<std::unique_ptr<TFileItem>> entries;
    for (const QString &path : {blocked, free}) {
        entries.push_back(std::make_unique<TFileItem>());
        entries.back()->FileName = path;
        entries.back()->FileType = FileTypes::SingleBatch;
        // Both entries are loaded while their files can still be read, so the failure that follows
        // comes from the writing.
        ASSERT_TRUE(entries.back()->Load());
    }
    // Read, then a folder took the file's place: nothing can be written there.
    ASSERT_TRUE(QFile::remove(blocked));
    // The folder has something in it, so a file cannot be put in its place by renaming either.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    // The result lists the paths that failed, and just those. The blocked file comes first, which
    // shows that one failure does not keep the later files from being cleared.
    EXPECT_EQ(ClearBatchFiles({entries[0].get(), entries[1].get()}, nullptr), QStringList{blocked});
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
    TBatchItem batch;
    batch.LoadFromFile(free);
    EXPECT_EQ(batch.Rows, 0);
}

// ---- Reorder columns -------------------------------------------------------------

TEST(ReorderColumns, MovesAndDropsChangeTheOrderOfTheCopyOnly)
{
    TFormReorderColumns dialog;
    QTemporaryDir dir;
    SaveMultiBatch(dir.path() + QStringLiteral("/four.tsd"), 4, 1);
    TBatchFile file;
    file.LoadFromFile(dir.path() + QStringLiteral("/four.tsd"));
    // The dialog works on a copy in its own BatchFile. The list is filled only after the copy is
    // made, because it is built from it.
    dialog.BatchFile->Assign(&file);
    dialog.FillReorderList();
    // Writes the order as one string from the last character of each description, so Column 2, 3,
    // 4, 1 reads "2341". This works because there are fewer than ten columns.
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < dialog.BatchFile->Batches->Count(); ++i)
            names << dialog.BatchFile->Batches->GetItem(i)->Description.right(1);
        return names.join(QString());
    };
    ASSERT_EQ(dialog.ListViewReorder->topLevelItemCount(), 4);
    EXPECT_TRUE(dialog.ListViewReorder->topLevelItem(0)->text(0).startsWith(QStringLiteral("Column 1 (")));
    // Nothing is selected yet, so neither direction has an entry to move.
    EXPECT_FALSE(dialog.ActionMoveUp->isEnabled());
    EXPECT_FALSE(dialog.ActionMoveDown->isEnabled());

    // The first dragged onto the last entry becomes the fourth.
    dialog.ListViewReorder->topLevelItem(0)->setSelected(true);
    // The entry ends up at the index it is dropped on: taking 1 out of "1234" leaves "234", and
    // putting it back at index 3 gives "2341". The selection goes with it, so Down is disabled at
    // the end of the list.
    dialog.DropOnRow(3);
    EXPECT_EQ(order(), QStringLiteral("2341"));
    EXPECT_EQ(dialog.SelectedRow(), 3);
    EXPECT_FALSE(dialog.ActionMoveDown->isEnabled());
    EXPECT_TRUE(dialog.ActionMoveUp->isEnabled());
    EXPECT_TRUE(dialog.ListViewReorder->topLevelItem(3)->text(0).startsWith(QStringLiteral("Column 1 (")));
    // One step up swaps the entry with the one before it, "2341" to "2314", and the selection
    // follows to row 2. Down can then undo exactly that step.
    dialog.ActionMoveUp->trigger();
    EXPECT_EQ(order(), QStringLiteral("2314"));
    EXPECT_EQ(dialog.SelectedRow(), 2);
    dialog.ActionMoveDown->trigger();
    EXPECT_EQ(order(), QStringLiteral("2341"));
    // A drop on no entry moves nothing.
    dialog.DropOnRow(-1);
    EXPECT_EQ(order(), QStringLiteral("2341"));
    // The file handed over stays as it was.
    EXPECT_EQ(file.Batches->GetItem(0)->Description, QStringLiteral("Column 1"));
}

TEST_F(PaneCommands, TheViewerWritesTheReorderedFileOnOkAndNothingOnCancel)
{
    SaveMultiBatch(Data + QStringLiteral("Jobs/four.tsd"), 4, 1);
    Start();
    ShowFolder(QStringLiteral("Jobs"));
    Select({QStringLiteral("four")});
    TFormViewBatch *viewer = Pane->FormViewBatch;
    // The viewer opens the window through this callback, so it has to be set before the button can
    // do anything.
    ASSERT_TRUE(viewer->Dialogs.ReorderColumns);
    // Reads the order from the file itself, since the viewer's own copy would not tell whether
    // anything was written.
    auto descriptionsOnDisk = [&] {
        TBatchFile file;
        file.LoadFromFile(Data + QStringLiteral("Jobs/four.tsd"));
        QStringList names;
        for (int i = 0; i < file.Batches->Count(); ++i)
            names << file.Batches->GetItem(i)->Description.right(1);
        return names.join(QString());
    };
    // This runs in place of the user while the window is up and makes the same move both times.
    // The two runs differ only in the result that closes the window, so a changed file can only be
    // due to that.
    Env->Prompts->OnShowModal = [](QDialog &dialog) {
        auto *reorder = qobject_cast<TFormReorderColumns *>(&dialog);
        ASSERT_TRUE(reorder);
        reorder->ListViewReorder->topLevelItem(0)->setSelected(true);
        reorder->DropOnRow(3);
    };
    Env->Prompts->ModalResults = {QDialog::Rejected};
    viewer->SpeedButtonReOrderClick();
    EXPECT_EQ(Env->Prompts->Dialogs, QStringList{QStringLiteral("FormReorderColumns")});
    EXPECT_EQ(descriptionsOnDisk(), QStringLiteral("1234"));
    Env->Prompts->ModalResults = {QDialog::Accepted};
    viewer->SpeedButtonReOrderClick();
    // The file is not expected to be written when the click returns, so it is read again and again
    // while events run until the new order appears.
    ASSERT_TRUE(ProcessEventsUntil([&] { return descriptionsOnDisk() == QLatin1String("2341"); }, 10000));
}

// ---- Large selections ------------------------------------------------------------

TEST_F(PaneCommands, ALargeSelectionIsReadOffTheWindowsThreadAndOnlyTheNewestIsShown)
{
    // Three times the limit, so that the full selection and the smaller one of limit + 4 are both
    // too large to be read at once.
    const int count = TFormLocal::PreviewReadLimit * 3;
    QDir().mkpath(Data + QStringLiteral("Many"));
    // The number is padded to three digits, so sorting by name gives the order of the numbers and
    // "b000" is the first.
    for (int i = 0; i < count; ++i)
        SaveBatch(Data + QStringLiteral("Many/b%1.tsb").arg(i, 3, 10, QLatin1Char('0')), 2);
    Start();
    ShowFolder(QStringLiteral("Many"));
    // The spy starts after the folder is shown, so it counts the loads of the selections made
    // below.
    QSignalSpy loaded(Pane, &TFormLocal::PreviewLoaded);

    // Select all, then at once a smaller large selection: the first is
    // never shown, the second is.
    Pane->SelectAllFiles();
    // The call returns with the load still under way, which shows that the files are not read
    // inside it.
    EXPECT_TRUE(Pane->PreviewLoading());
    QStringList some;
    for (int i = 0; i < TFormLocal::PreviewReadLimit + 4; ++i)
        some << QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
    Select(some);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Pane->PreviewLoading(); }, 20000));
    // Two loads were asked for and one is reported: the result of the replaced selection is
    // dropped without a signal.
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_TRUE(Pane->FormViewBatch->BatchFile);
    // Each file holds one batch, so the number of batches tells which selection is shown: limit +
    // 4 for the second, three times the limit for the first.
    EXPECT_EQ(Pane->FormViewBatch->BatchFile->Batches->Count(), some.size());

    // A small selection afterwards is shown at once, and a load still
    // running for an older one never replaces it.
    Pane->SelectAllFiles();
    // This follows at once on a selection of all files, so the large load is overtaken before its
    // result can be shown.
    Select({QStringLiteral("b000")});
    EXPECT_FALSE(Pane->PreviewLoading());
    EXPECT_EQ(Pane->FormViewBatch->BatchFile->Batches->Count(), 1);
    // A late result of the overtaken load would be delivered here. The count stays at 1, which
    // also shows that a small selection, shown directly, does not send the signal.
    QApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(Pane->FormViewBatch->BatchFile->Batches->Count(), 1);
}

// Fitting the columns of a new folder reads no file for rows nobody sees:
// only the rows painted are read, yet the columns fit what the directory
// tells of every row (the longest name, sorted last, and the dates).
TEST_F(PaneCommands, FittingTheColumnsReadsOnlyTheRowsShown)
{
    // 399 short names and one long one make 400. The long name begins with "zz" and so comes last,
    // far below the rows on screen.
    const int count = 400;
    QDir().mkpath(Data + QStringLiteral("Many"));
    for (int i = 0; i < count - 1; ++i)
        SaveBatch(Data + QStringLiteral("Many/b%1.tsb").arg(i, 3, 10, QLatin1Char('0')), 2);
    const QString longName = QStringLiteral("zz the last batch of the harbour wall, north side, second coat");
    SaveBatch(Data + QStringLiteral("Many/") + longName + QStringLiteral(".tsb"), 2);
    Start();
    ShowFolder(QStringLiteral("Many"));
    ASSERT_EQ(Pane->FileList.Count(), count);
    QTreeView *list = Pane->ListViewLocal;
    // Painted: the rows on screen are read.
    list->viewport()->repaint();
    QApplication::processEvents();
    // Counts the entries whose state has left Unknown, that is, those for which a read has been
    // tried, whether it succeeded or not.
    const auto readRows = [&] {
        int read = 0;
        for (int i = 0; i < Pane->FileList.Count(); ++i)
            read += Pane->FileList.GetItem(i)->LoadState != LoadStates::Unknown ? 1 : 0;
        return read;
    };
    // Qt gives -1 as the height when there is no such row. The lower bound of 1 keeps the division
    // below valid.
    const int rowHeight = std::max(1, list->sizeHintForRow(0));
    // Two rows are added for those cut off at the top and bottom. A viewport 300 high with rows of
    // 20 allows 15 + 2 = 17.
    const int onScreen = list->viewport()->height() / rowHeight + 2;
    EXPECT_GE(readRows(), 1) << "the rows shown are read";
    EXPECT_LE(readRows(), onScreen) << "no file read for a row not shown";
    // If the whole folder fitted on the screen, the limit above would hold even with every file
    // read and prove nothing.
    EXPECT_LT(onScreen, count) << "the folder must be longer than the list";

    const int last = count - 1; // sorted by name
    ASSERT_TRUE(Pane->FileList.GetItem(last)->FileName.endsWith(longName + QStringLiteral(".tsb")));
    // The last row has not been read, so a column wide enough for it must owe its width to the
    // name and date known from the directory.
    EXPECT_EQ(Pane->FileList.GetItem(last)->LoadState, LoadStates::Unknown);
    const QFontMetrics metrics(list->font());
    EXPECT_GE(list->columnWidth(TFileListModel::ColumnName), metrics.horizontalAdvance(longName));
    // The date is turned into text from the entry's stored time. The column may be wider than the
    // text, because cells have margins, but not narrower.
    const QString date = DateTimeToText(DosDateTimeToQDateTime(Pane->FileList.GetItem(last)->ModifiedTime));
    EXPECT_GE(list->columnWidth(TFileListModel::ColumnModified), metrics.horizontalAdvance(date));
}

} // namespace FilePaneCommandsTest
