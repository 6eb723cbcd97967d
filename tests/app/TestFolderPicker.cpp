// The folder picker "Select Data Folder": its tree follows the disk, the
// initial folder is selected however deep, new folders get free names, and
// renames happen on disk or are refused with the editor reopened.
#include "tests/app/TestAppEnvironment.h"

#include "app/dialogs/UnitFormDownloadBatches.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace FolderPickerTest {

// The names are appended to root as they stand, so root has to end with a slash. mkpath makes the
// missing parents too and succeeds for a folder that already exists. A failed ASSERT leaves only
// this helper, not the test that called it.
void MakeFolders(const QString &root, const QStringList &folders)
{
    for (const QString &f : folders)
        ASSERT_TRUE(QDir().mkpath(root + f));
}

// Gives the direct children only, in the order the tree shows them, so comparing with a list
// checks the sorting as well as the names.
QStringList ChildTexts(const QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

class FolderPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Data = Env.Path(QStringLiteral("Data/"));
        // The mixed case is deliberate input for the sort: by character code "Site B" and "Zone"
        // would come before "site a", while the tests expect "site a" first. The nested path gives
        // a folder three levels down.
        MakeFolders(Data, {QStringLiteral("Site B"), QStringLiteral("site a/Tank 1/Deck"), QStringLiteral("Zone")});
        // Opening for writing creates the file, and it closes with the end of SetUp. It gives the
        // tree something in the Data folder that is not a folder.
        QFile report(Data + QStringLiteral("Bar.tsr"));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        Picker.DataFolder = Data;
        // Each report becomes one text, with " +" added when the subfolders are included. "Site B/
        // +" and "Site B/" are therefore different entries, and the tests' contains checks match a
        // whole entry.
        Picker.OnFolderChanged = [this](const QString &folder, bool recurse) {
            Changed << folder + (recurse ? QStringLiteral(" +") : QString());
        };
    }

    // Searches from the root node for Data + relative. The tests pass relative paths with a
    // closing slash, the same form GetSelectedFolder returns.
    QTreeWidgetItem *Node(const QString &relative)
    {
        return Picker.FindFolderNodeIn(Data, Data + relative, Picker.RootNode);
    }

    // Env is declared first, so it is built before the picker and destroyed after it.
    TAppEnvironment Env{false};
    QString Data;
    TFormDownloadBatches Picker;
    QStringList Changed;
};

} // namespace FolderPickerTest

using namespace FolderPickerTest;

TEST_F(FolderPicker, ShowsTheFoldersOfTheDataFolderAndSelectsTheInitialOneHoweverDeep)
{
    // Nothing here hands the fixture's picker to the accessor, so this shows that constructing the
    // form is enough to make it the one the program uses.
    EXPECT_EQ(FormDownloadBatches(), &Picker) << "the program's one picker";
    Picker.Prompt = LoadResString(SDownloadToFolder);
    Picker.InitialFolder = Data + QStringLiteral("site a/Tank 1/Deck");
    // Called directly, this fills the tree and selects the initial folder without a window on the
    // screen, so no events need to be waited for.
    Picker.FormShow();
    EXPECT_EQ(Picker.LabelDownload->text(), QStringLiteral("Download selected batches to the folder:"));
    EXPECT_EQ(Picker.RootNode->text(0), QStringLiteral("Data"));
    EXPECT_TRUE(Picker.RootNode->isExpanded());
    EXPECT_EQ(ChildTexts(Picker.RootNode), QStringList({"site a", "Site B", "Zone"}))
        << "folders only (no report file), alphabetically";
    // The initial folder was given without a closing slash; the selected folder comes back with
    // one.
    EXPECT_EQ(Picker.GetSelectedFolder(), Data + QStringLiteral("site a/Tank 1/Deck/"));
    EXPECT_TRUE(Picker.ActionOK->isEnabled());
    // Every visible node already knows whether it has children.
    EXPECT_EQ(Node(QStringLiteral("Site B/"))->childCount(), 0);
    // Only "Tank 1" counts here, since "Deck" lies one level further down.
    EXPECT_EQ(Node(QStringLiteral("site a/"))->childCount(), 1);

    // Outside the Data folder, or a folder gone: the root.
    const QStringList outside = {Env.Path(QStringLiteral("elsewhere")), Data + QStringLiteral("Gone/Deeper"),
                                 Data + QStringLiteral("../Data2")};
    // The third path begins with the text of the Data folder but leaves it through "..", so
    // comparing only the beginning of the paths would wrongly accept it. The second lies inside
    // Data, but neither "Gone" nor "Deeper" exists.
    for (const QString &initial : outside) {
        Picker.InitialFolder = initial;
        Picker.FormShow();
        EXPECT_EQ(Picker.TreeViewDownload->currentItem(), Picker.RootNode) << initial.toStdString();
        EXPECT_EQ(Picker.GetSelectedFolder(), Data);
    }

    // Folders made or removed outside appear and go at the next showing.
    ASSERT_TRUE(QDir(Data + QStringLiteral("Zone")).removeRecursively());
    MakeFolders(Data, {QStringLiteral("Alpha")});
    Picker.FormShow();
    EXPECT_EQ(ChildTexts(Picker.RootNode), QStringList({"Alpha", "site a", "Site B"}));
    // With no current item there is no folder to return, so the path is empty rather than that of
    // the root.
    Picker.TreeViewDownload->setCurrentItem(nullptr);
    EXPECT_FALSE(Picker.ActionOK->isEnabled()) << "OK needs a selected folder";
    EXPECT_TRUE(Picker.GetSelectedFolder().isEmpty());
}

TEST_F(FolderPicker, NewFolderTakesAFreeNameAndStartsItsRename)
{
    // The plain name is taken in advance, so the command has to go on to the first free one, "New
    // Folder (2)".
    MakeFolders(Data, {QStringLiteral("Site B/New Folder")});
    Picker.InitialFolder = Data + QStringLiteral("Site B");
    Picker.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Picker.isVisible(); }, 5000));
    Picker.ActionNewFolder->trigger();
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Site B/New Folder (2)")).isDir());
    EXPECT_EQ(Picker.GetSelectedFolder(), Data + QStringLiteral("Site B/New Folder (2)/"));
    EXPECT_TRUE(Node(QStringLiteral("Site B/"))->isExpanded());
    EXPECT_EQ(ChildTexts(Node(QStringLiteral("Site B/"))), QStringList({"New Folder", "New Folder (2)"}));
    // The parent is what gets reported, with its subfolders, because the new folder is a change
    // inside "Site B".
    EXPECT_TRUE(Changed.contains(Data + QStringLiteral("Site B/ +"))) << Changed.join('|').toStdString();
    // The view creates its inline editor as a descendant of the tree widget, so a search below the
    // tree finds it while editing is under way.
    auto *editor = Picker.TreeViewDownload->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr) << "the new folder's name is being edited";
    EXPECT_EQ(editor->text(), QStringLiteral("New Folder (2)"));

    // Typing a name and Enter renames it on disk.
    editor->setText(QStringLiteral("Deck 3"));
    // The view may commit the text only after the key has been handled, so the rename on disk is
    // waited for instead of being checked at once.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFileInfo(Data + QStringLiteral("Site B/Deck 3")).isDir(); }, 5000));
    // "Deck 3" now stands before "New Folder": the renamed node was moved to its sorted place and
    // stayed selected.
    EXPECT_EQ(ChildTexts(Node(QStringLiteral("Site B/"))), QStringList({"Deck 3", "New Folder"}));
    EXPECT_EQ(Picker.GetSelectedFolder(), Data + QStringLiteral("Site B/Deck 3/"));
    Picker.reject();
}

TEST_F(FolderPicker, RenamesOnDiskOrRefusesWithTheMessageAndReopensTheEditor)
{
    Picker.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Picker.isVisible(); }, 5000));
    QTreeWidgetItem *b = Node(QStringLiteral("Site B/"));
    ASSERT_NE(b, nullptr);

    // The edit handler is called directly with the proposed text. "Zone" already exists beside
    // "Site B", so the result is false and nothing is renamed.
    EXPECT_FALSE(Picker.TreeViewDownloadEdited(b, QStringLiteral("Zone")));
    EXPECT_EQ(Env.Prompts->Messages.value(0),
              QStringLiteral("A folder with the name you specified already exists. Specify a different name."));
    EXPECT_EQ(b->text(0), QStringLiteral("Site B")) << "the old text stays";
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Site B")).isDir());
    // The editor does not have to be open when the handler returns, so events are processed until
    // it appears.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Picker.TreeViewDownload->findChild<QLineEdit *>() != nullptr; }, 5000))
        << "the editor opens again";
    EXPECT_EQ(Picker.TreeViewDownload->currentItem(), b);
    // The entry has no " +", so the parent was reported without its subfolders, and this although
    // the rename was refused.
    EXPECT_TRUE(Changed.contains(Data)) << "the main tree follows the parent either way";
    // Closes the reopened editor before the handler is called again for the same node.
    Picker.TreeViewDownload->closePersistentEditor(b);

    // Names that would leave the parent are refused the same way.
    for (const QString &name : {QStringLiteral(".."), QStringLiteral(".")}) {
        // Joined to the parent, ".." would mean the folder above Data and "." Data itself, so
        // neither names a child that could be made.
        EXPECT_FALSE(Picker.TreeViewDownloadEdited(b, name)) << name.toStdString();
        EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Site B")).isDir());
    }

    EXPECT_TRUE(Picker.TreeViewDownloadEdited(b, QStringLiteral("Alpha")));
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("Alpha")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("Site B")));
    // The renamed node stood second, after "site a"; as "Alpha" it has to move to the front.
    EXPECT_EQ(ChildTexts(Picker.RootNode), QStringList({"Alpha", "site a", "Zone"})) << "siblings sorted again";

    // The root is never renamed.
    EXPECT_FALSE(Picker.RootNode->flags() & Qt::ItemIsEditable);
    // The flag only stops editing in the view. Calling the handler directly shows that it refuses
    // the root by itself as well.
    EXPECT_FALSE(Picker.TreeViewDownloadEdited(Picker.RootNode, QStringLiteral("Other")));
    EXPECT_TRUE(QFileInfo(Data).isDir());

    // A typed character no file name can hold is refused while editing.
    Picker.TreeViewDownload->setCurrentItem(b);
    // The same node is used after its rename to "Alpha", since renaming changes the node's text
    // and does not replace the node.
    Picker.TreeViewDownload->editItem(b);
    auto *editor = Picker.TreeViewDownload->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The keys arrive one by one: "a" is taken, ":" is dropped and "b" is taken, which leaves
    // "ab". Setting the text in one call would not go through the check made while typing.
    QTest::keyClicks(editor, QStringLiteral("a:b"));
    EXPECT_EQ(editor->text(), QStringLiteral("ab"));
    Picker.reject();
}
