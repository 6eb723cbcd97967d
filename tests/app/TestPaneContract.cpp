// The contract between the main window and its docked panes, offscreen: a
// pane registered for a node hears the tree's selections, the folder
// watcher, renames and the focus-dispatched commands only through its
// verbs; its signals move the tree; nothing runs back and forth between
// the two. Fake panes record what they are told; the real file pane is
// checked for the same routes.
#include "tests/app/TestProgramInTheWindow.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitDockedPane.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "controls/misc/UnitFileDragData.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/folders/UnitThreadDirectory.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitGaugeManage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace PaneContractTest {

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

// A pane that writes down every verb it hears, with paths below the data
// folder. Like a real pane it asks the host to sync the tree when it shows
// a folder, so a window that answered that by showing the folder again
// would show up in the log.
class TFakePane : public TDockedPane
{
public:
    explicit TFakePane(const QString &data) : FData(data)
    {
        setObjectName(QStringLiteral("FakePane"));
        auto *layout = new QVBoxLayout(this);
        Edit = new QLineEdit(this);
        layout->addWidget(Edit);
    }

    QStringList Log;
    QString Paste;
    QLineEdit *Edit;

    void ShowFolder(const QString &folder) override
    {
        Log << QStringLiteral("ShowFolder ") + Rel(folder);
        if (Host())
            Host()->SyncTreeFolder(folder, true);
    }
    void SetSearchMode(bool on) override { Log << QStringLiteral("SetSearchMode %1").arg(on); }
    void Reload() override { Log << QStringLiteral("Reload"); }
    void FolderChanged(const QString &folder) override { Log << QStringLiteral("FolderChanged ") + Rel(folder); }
    void FolderRenamed(const QString &from, const QString &to) override
    {
        Log << QStringLiteral("FolderRenamed ") + Rel(from) + u' ' + Rel(to);
    }
    void PaneShown() override { Log << QStringLiteral("PaneShown"); }
    void PaneHidden() override { Log << QStringLiteral("PaneHidden"); }
    bool HasSelectionFocus() const override { return Edit->hasFocus(); }
    // One selected entry; a pane that takes no paste shows search results.
    TPaneSelection Selection() const override { return {1, 1, 0, Paste.isEmpty()}; }
    QString SelectedFolder() const override { return FData + QStringLiteral("B/"); }
    bool CopySelection(bool cut) override
    {
        Log << (cut ? QStringLiteral("Cut") : QStringLiteral("Copy"));
        return true;
    }
    QString PasteFolder() const override { return Paste; }
    void StartRename() override { Log << QStringLiteral("StartRename"); }

    // What was logged since the last call.
    QStringList Take()
    {
        QStringList taken;
        taken.swap(Log);
        return taken;
    }

private:
    QString Rel(const QString &path) const { return path.startsWith(FData) ? path.mid(FData.size()) : path; }
    QString FData;
};

class PaneContract : public TProgramInTheWindowTest
{
protected:
    void SetUp() override
    {
        TProgramInTheWindowTest::SetUp();
        QDir().mkpath(Data + QStringLiteral("A/Inner"));
        QDir().mkpath(Data + QStringLiteral("B"));
        SaveBatch(Data + QStringLiteral("one.tsb"), 3);
        ASSERT_NO_FATAL_FAILURE(Start());
        Main->TreeViewMain->setCurrentItem(Main->DataNode);
    }
    void TearDown() override
    {
        // Fakes go back before they go.
        for (TPaneNode node : {TPaneNode::Reports, TPaneNode::Search, TPaneNode::Data})
            if (Main && Main->NodePane(node) && Main->NodePane(node)->objectName() == QLatin1String("FakePane"))
                Main->SetNodePane(node, nullptr);
        Fake.reset();
        FakeReports.reset();
        TProgramInTheWindowTest::TearDown();
    }
    // The fake takes the file pane's place for the Data folders and Search.
    void DockFakeForData()
    {
        Fake = std::make_unique<TFakePane>(Data);
        Main->SetNodePane(TPaneNode::Data, Fake.get());
        Main->SetNodePane(TPaneNode::Search, Fake.get());
    }

    std::unique_ptr<TFakePane> Fake;
    std::unique_ptr<TFakePane> FakeReports;
};

TEST_F(PaneContract, AFakePaneDockedForANodeHearsTheTreeThroughItsVerbs)
{
    DockFakeForData();
    EXPECT_EQ(Fake->Host(), static_cast<IPaneHost *>(Main));
    EXPECT_EQ(Pane->Host(), nullptr) << "the file pane was given back";
    EXPECT_EQ(Main->DockedForm(), Fake.get()) << "the Data node docks its new pane at once";
    EXPECT_EQ(Fake->Take(), QStringList{QStringLiteral("PaneShown")});

    // A folder node: shown once, then one nudge after its watch opened.
    QTreeWidgetItem *a = DataFolderNode(QStringLiteral("A"));
    ASSERT_TRUE(a);
    Main->TreeViewMain->setCurrentItem(a);
    EXPECT_EQ(Fake->Take(), (QStringList{QStringLiteral("SetSearchMode 0"), QStringLiteral("ShowFolder A/"),
                                         QStringLiteral("FolderChanged A/")}));
    EXPECT_EQ(Main->DockedForm(), Fake.get());

    // The Search node docks the same pane in search mode; no folder is shown.
    Main->TreeViewMain->setCurrentItem(Main->SearchNode);
    EXPECT_EQ(Fake->Take(), (QStringList{QStringLiteral("PaneHidden"), QStringLiteral("PaneShown"),
                                         QStringLiteral("SetSearchMode 1")}));

    // The Reports node docks its own pane, which is reloaded with the tree.
    FakeReports = std::make_unique<TFakePane>(Data);
    Main->SetNodePane(TPaneNode::Reports, FakeReports.get());
    Main->TreeViewMain->setCurrentItem(Main->ReportsNode);
    EXPECT_EQ(Main->DockedForm(), FakeReports.get());
    EXPECT_EQ(FakeReports->Take(), QStringList{QStringLiteral("PaneShown")});
    EXPECT_EQ(Fake->Take(), (QStringList{QStringLiteral("PaneHidden"), QStringLiteral("SetSearchMode 0")}));
    Main->LoadGaugesAndTree();
    EXPECT_EQ(FakeReports->Take().first(), QStringLiteral("Reload"));

    // What a pane may ask of its host.
    {
        std::lock_guard lock(GaugeList().LockObject());
        TGaugeItem *gauge = GaugeList().Add();
        gauge->GaugeID = 7;
        gauge->Description = QStringLiteral("Probe");
        gauge->GaugeTypeID = QStringLiteral("VOSTREL_HOLLY");
    }
    SaveGauges();
    Main->LoadGaugesAndTree();
    IPaneHost &host = *Fake->Host();
    EXPECT_EQ(host.GetDataFolder(), Data);
    EXPECT_EQ(host.StandardReports().Count(), Main->BarReports.Count());
    EXPECT_EQ(&host.ReportSampleBatch(), Main->ReportBatch.get());
    EXPECT_EQ(host.SelectedGaugeKey(), -1);
    ASSERT_EQ(Main->GaugesNode->childCount(), 1);
    Main->TreeViewMain->setCurrentItem(Main->GaugesNode->child(0));
    EXPECT_EQ(host.SelectedGaugeKey(), 7);
    EXPECT_EQ(Main->DockedForm()->objectName(), QStringLiteral("FormGaugeComms")) << "a gauge docks its panel";
    EXPECT_EQ(Main->DockedForm()->Host(), &host);

    // Given back, a pane hears nothing more, and its node docks nothing.
    Main->SetNodePane(TPaneNode::Reports, nullptr);
    EXPECT_EQ(FakeReports->Host(), nullptr);
    EXPECT_EQ(Main->NodePane(TPaneNode::Reports), nullptr);
    FakeReports->Take();
    Main->LoadGaugesAndTree();
    Main->TreeViewMain->setCurrentItem(Main->ReportsNode);
    EXPECT_EQ(Main->DockedForm(), nullptr);
    EXPECT_TRUE(FakeReports->Take().isEmpty());
}

TEST_F(PaneContract, AWatchedChangeReachesThePaneOnceAndNothingRunsBack)
{
    DockFakeForData();
    QTreeWidgetItem *a = DataFolderNode(QStringLiteral("A"));
    ASSERT_TRUE(a);
    Main->TreeViewMain->setCurrentItem(a);
    Fake->Take();
    ASSERT_TRUE(Main->FolderWatcher(1));
    // The watcher's event, handled as the watcher posts it: one change, one
    // word to the pane; the tree follows without the pane being told again.
    QDir().mkpath(Data + QStringLiteral("A/New"));
    TFolderChangeEvent change(1);
    QCoreApplication::sendEvent(Main, &change);
    EXPECT_EQ(Fake->Take(), QStringList{QStringLiteral("FolderChanged A/")});
    EXPECT_TRUE(Main->FindFolderNode(Main->GetDataFolder(), Data + QStringLiteral("A/New/"), Main->DataNode));
    // The parent's watcher syncs the tree alone.
    TFolderChangeEvent parent(0);
    QCoreApplication::sendEvent(Main, &parent);
    EXPECT_TRUE(Fake->Take().isEmpty());

    // The real file pane: selecting a folder lists it once, and the folder's
    // bare node gets its children from that same listing.
    Main->SetNodePane(TPaneNode::Data, Pane);
    Main->SetNodePane(TPaneNode::Search, Pane);
    Main->TreeViewMain->setCurrentItem(Main->DataNode);
    QDir().mkpath(Data + QStringLiteral("B/Late"));
    QTreeWidgetItem *b = Main->FindFolderNode(Main->GetDataFolder(), Data + QStringLiteral("B/"), Main->DataNode);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->childCount(), 0) << "B had no sub-folder when the tree was built";
    int listings = 0;
    const QMetaObject::Connection counting =
        QObject::connect(Pane->Model, &QAbstractItemModel::modelReset, [&] { ++listings; });
    Main->TreeViewMain->setCurrentItem(b);
    QObject::disconnect(counting);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(Pane->Folder(), Data + QStringLiteral("B/"));
    ASSERT_EQ(b->childCount(), 1);
    EXPECT_EQ(b->child(0)->text(0), QStringLiteral("Late"));
    EXPECT_TRUE(Pane->ReloadPending()) << "one more listing after the watch opened";
}

TEST_F(PaneContract, RenamesReachThePanesAndTheTree)
{
    FakeReports = std::make_unique<TFakePane>(Data);
    Main->SetNodePane(TPaneNode::Reports, FakeReports.get());

    // A folder renamed in the file pane: the tree renames its node in place
    // and the other panes hear of it.
    int row = -1;
    for (int i = 0; i < Pane->FileList.Count(); ++i)
        if (TFileListModel::Caption(*Pane->FileList.GetItem(i)) == QLatin1String("A"))
            row = i;
    ASSERT_GE(row, 0);
    QTreeWidgetItem *a = DataFolderNode(QStringLiteral("A"));
    ASSERT_TRUE(a);
    a->setExpanded(true);
    ASSERT_TRUE(Pane->RenameEntry(row, QStringLiteral("Z")));
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Z/Inner")).isDir());
    EXPECT_EQ(a->text(0), QStringLiteral("Z"));
    EXPECT_TRUE(a->isExpanded()) << "the node was renamed, not made again";
    EXPECT_EQ(Main->DataNode->indexOfChild(a), Main->DataNode->childCount() - 1) << "sorted after B";
    EXPECT_EQ(FakeReports->Take(), QStringList{QStringLiteral("FolderRenamed A/ Z/")});

    // A folder renamed in the tree: every pane hears it, then the Data
    // pane shows the folder under its new name.
    DockFakeForData();
    Main->TreeViewMain->setCurrentItem(a);
    Fake->Take();
    ASSERT_TRUE(Main->RenameTreeNode(a, QStringLiteral("Y")));
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Y/Inner")).isDir());
    const QStringList heard = Fake->Take();
    ASSERT_GE(heard.size(), 2);
    EXPECT_EQ(heard[0], QStringLiteral("FolderRenamed Z/ Y/"));
    EXPECT_TRUE(heard.contains(QStringLiteral("ShowFolder Y/")));
    EXPECT_EQ(FakeReports->Take(), QStringList{QStringLiteral("FolderRenamed Z/ Y/")});
}

TEST_F(PaneContract, APaneAsksForAFolderAndTheTreeSelectsIt)
{
    // The file pane opens a folder entry (double click).
    int row = -1;
    for (int i = 0; i < Pane->FileList.Count(); ++i)
        if (TFileListModel::Caption(*Pane->FileList.GetItem(i)) == QLatin1String("A"))
            row = i;
    ASSERT_GE(row, 0);
    Pane->OpenEntry(row);
    QTreeWidgetItem *a = Main->TreeViewMain->currentItem();
    ASSERT_TRUE(a);
    EXPECT_EQ(Main->GetNodePath(a), Data + QStringLiteral("A/"));
    EXPECT_EQ(Pane->Folder(), Data + QStringLiteral("A/"));

    // Any pane: a folder whose parent is collapsed is found by expanding it.
    DockFakeForData();
    Main->TreeViewMain->setCurrentItem(Main->DataNode);
    a->setExpanded(false);
    Fake->Take();
    Q_EMIT Fake->FolderRequested(Data + QStringLiteral("A/Inner/"));
    QTreeWidgetItem *inner = Main->TreeViewMain->currentItem();
    ASSERT_TRUE(inner);
    EXPECT_EQ(Main->GetNodePath(inner), Data + QStringLiteral("A/Inner/"));
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(Fake->Take().filter(QStringLiteral("ShowFolder")), QStringList{QStringLiteral("ShowFolder A/Inner/")});
    // A folder outside the data folder has no node: nothing moves.
    Q_EMIT Fake->FolderRequested(Root + QStringLiteral("Settings/"));
    EXPECT_EQ(Main->TreeViewMain->currentItem(), inner);

    // A pane that changed files in a folder: the tree follows.
    QDir().mkpath(Data + QStringLiteral("B/Made"));
    Q_EMIT Fake->FilesChanged(Data + QStringLiteral("B/"));
    EXPECT_TRUE(Main->FindFolderNode(Main->GetDataFolder(), Data + QStringLiteral("B/Made/"), Main->DataNode));
}

TEST_F(PaneContract, FileCommandsGoToTheDockedPaneWhenTheTreeHasNoFocus)
{
    DockFakeForData();
    Main->TreeViewMain->setCurrentItem(Main->DataNode);
    Main->activateWindow();
    Fake->Edit->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Fake->Edit->hasFocus(); }, 5000));
    ASSERT_FALSE(Main->TreeViewMain->hasFocus());
    Fake->Take();
    Main->UpdateActions(); // what the window does once the focus change is handled
    Main->ActionCopyFolderFile->trigger();
    Main->ActionCutFolderFile->trigger();
    Main->ActionRenameFolderFile->trigger();
    EXPECT_EQ(Fake->Take(), (QStringList{QStringLiteral("Copy"), QStringLiteral("Cut"), QStringLiteral("StartRename")}));
    // The focused pane's selected folder stands for the folder commands.
    QTreeWidgetItem *b = DataFolderNode(QStringLiteral("B"));
    EXPECT_EQ(Main->FocusedFolderNode(), b);

    // Paste goes into the pane's folder, and the pane lists it again; a pane
    // that takes no paste (search results) gets none.
    QApplication::clipboard()->setMimeData(MakeFileMimeData({Data + QStringLiteral("one.tsb")}, false));
    Main->UpdateActions();
    Main->ActionPasteFolderFile->trigger();
    EXPECT_FALSE(Main->FileOperationRunning());
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("B/one.tsb")));
    EXPECT_TRUE(Fake->Take().filter(QStringLiteral("Reload")).isEmpty());
    Fake->Paste = Data + QStringLiteral("B/");
    Main->UpdateActions();
    Main->ActionPasteFolderFile->trigger();
    // The copy runs on its thread; the pane is listed again at its end.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Main->FileOperationRunning(); }, 10000));
    EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("B/one.tsb")));
    EXPECT_EQ(Fake->Take().filter(QStringLiteral("Reload")), QStringList{QStringLiteral("Reload")});
}

TEST_F(PaneContract, APreviewThatWritesABatchFileUpdatesThePanesEntry)
{
    int row = -1;
    for (int i = 0; i < Pane->FileList.Count(); ++i)
        if (TFileListModel::Caption(*Pane->FileList.GetItem(i)) == QLatin1String("one"))
            row = i;
    ASSERT_GE(row, 0);
    Pane->ListViewLocal->selectionModel()->select(
        QItemSelection(Pane->Model->index(row, 0), Pane->Model->index(row, Pane->Model->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(Pane->PreviewForm(), Pane->FormViewBatch);
    EXPECT_EQ(Pane->FormViewBatch->Host(), static_cast<IPaneHost *>(Main)) << "the pane hands its host on";

    // The viewer writes the file with two more readings and says so.
    TBatchFile file;
    file.LoadFromFile(Data + QStringLiteral("one.tsb"));
    TBatchItem &batch = *file.FirstBatch();
    batch.SetRowCount(5);
    for (int i = 3; i < 5; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, 50.0 + i);
    }
    batch.Readings = 5;
    file.Save();
    Q_EMIT Pane->FormViewBatch->BatchFileSaved(file);
    EXPECT_EQ(Pane->Model->data(Pane->Model->index(row, TFileListModel::ColumnReadings), Qt::DisplayRole).toString(),
              QStringLiteral("5"));
    EXPECT_EQ(Pane->FileList.GetItem(row)->FileSize, file.FileSize);
    // The folder's cache holds what was written.
    TFileList cached;
    cached.SetFolder(Data);
    bool found = false;
    for (int i = 0; i < cached.Count(); ++i)
        if (cached.GetItem(i)->FileName == file.FileName) {
            found = true;
            EXPECT_EQ(cached.GetItem(i)->FileSize, file.FileSize);
        }
    EXPECT_TRUE(found);
}

} // namespace PaneContractTest
