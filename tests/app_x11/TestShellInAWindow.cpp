// The main window in a real X session: folder drags on the navigation tree
// with and without Ctrl, and the mouse wheel over the file list while the
// tree keeps the focus, all sent through the X server by xdotool.
#include "tests/app/TestAppEnvironment.h"
#include "tests/common/X11Drive.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "controls/misc/UnitElidedLabel.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

namespace ShellInAWindowTest {

using X11Drive::Patience;
using X11Drive::SaveBatch;
using X11Drive::Screenshot;
using X11Drive::Xdo;

// Adds to the shared program window a data folder of known content, plus helpers that turn a
// folder's relative path into its tree node and that node into a screen point. The tests need
// screen points because xdotool moves the real pointer.
struct Fixture : X11Drive::TProgramInAWindow
{
    // Files and folders are made before the window starts, so the program finds them on its first
    // listing.
    void Start()
    {
        QDir().mkpath(Data + QStringLiteral("Site A/Tank 3"));
        QDir().mkpath(Data + QStringLiteral("Site B"));
        QDir().mkpath(Data + QStringLiteral("Site C"));
        SaveBatch(Data + QStringLiteral("North wall.tsb"), 24, 240);
        SaveBatch(Data + QStringLiteral("South wall.tsb"), 30, 260);
        SaveBatch(Data + QStringLiteral("Deck coat 1.tsb"), 12, 310);
        SaveBatch(Data + QStringLiteral("Deck coat 2.tsb"), 18, 305);
        // Adds "Hull 01" to "Hull 16", which with the four files above makes 20 files, so that the
        // list is long enough to scroll. The second argument runs from 5 (i = 9) to 13 (i = 8),
        // the third from 201 to 216.
        for (int i = 1; i <= 16; ++i)
            SaveBatch(Data + QStringLiteral("Hull %1.tsb").arg(i, 2, 10, QLatin1Char('0')), 5 + i % 9, 200 + i);
        // The base's name is spelled out because this Start() hides it: a plain Start({}) would
        // not compile.
        TProgramInAWindow::Start({});
    }
    // Looks below the Data node for the full path with a closing slash: "Site B/Site A" becomes
    // Data + "Site B/Site A/". The tests take a null result to mean that the tree has no such
    // folder.
    QTreeWidgetItem *Node(const QString &relative) const
    {
        return Main->FindFolderNode(Main->GetDataFolder(), Data + relative + u'/', Main->DataNode);
    }
    // The item's rectangle is in viewport coordinates, so the viewport does the mapping, not the
    // tree. The point lies 20 pixels right of the item's left edge, at half its height. The node
    // must stand under expanded parents, since a row that is not laid out has an empty rectangle.
    QPoint Global(QTreeWidgetItem *node) const
    {
        const QRect r = Main->TreeViewMain->visualItemRect(node);
        return Main->TreeViewMain->viewport()->mapToGlobal(QPoint(r.left() + 20, r.center().y()));
    }
    // Returns void because gtest's fatal assertions demand it; the reason for a failed drag comes
    // back through `why` and goes into the message.
    void Drag(QPoint from, QPoint to, bool ctrl)
    {
        QString why;
        ASSERT_TRUE(X11Drive::Drag(from, to, Main->TreeViewMain->viewport(), ctrl, &why)) << why.toStdString();
    }
};

TEST(ShellInAWindow, FolderDragsOnTheTreeMoveWithoutKeysAndCopyWithCtrl)
{
    Fixture f;
    f.Start();
    ASSERT_TRUE(f.Node(QStringLiteral("Site A")) && f.Node(QStringLiteral("Site B")));
    f.Drag(f.Global(f.Node(QStringLiteral("Site A"))), f.Global(f.Node(QStringLiteral("Site B"))), false);
    // Waiting for the inner "Tank 3" shows that the folder arrived with its content, not just as
    // an empty directory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.Data + QStringLiteral("Site B/Site A/Tank 3")); },
                                Patience))
        << "a plain drag within one disk moves the folder";
    // The target can exist while the operation still runs, so the source is checked after its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));
    EXPECT_FALSE(QFileInfo::exists(f.Data + QStringLiteral("Site A")));
    // The tree may follow the disk a little later, hence a wait for the new node; by then the old
    // one must be gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Node(QStringLiteral("Site B/Site A")) != nullptr; }, Patience));
    EXPECT_EQ(f.Node(QStringLiteral("Site A")), nullptr);

    // Both points are worked out anew, because the first drag changed the rows of the tree.
    f.Drag(f.Global(f.Node(QStringLiteral("Site C"))), f.Global(f.Node(QStringLiteral("Site B"))), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.Data + QStringLiteral("Site B/Site C")); }, Patience))
        << "a drag with Ctrl copies the folder";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Main->FileOperationRunning(); }, Patience));
    // The source still being there is what tells a copy from a move.
    EXPECT_TRUE(QFileInfo::exists(f.Data + QStringLiteral("Site C")));
    EXPECT_EQ(f.Main->DropHighlight(), nullptr);

    // Onto its own parent nothing happens.
    f.Drag(f.Global(f.Node(QStringLiteral("Site C"))), f.Global(f.Main->DataNode), false);
    QCoreApplication::processEvents(); // a drop's work is posted from the drag
    EXPECT_FALSE(f.Main->FileOperationRunning());
    EXPECT_TRUE(QFileInfo::exists(f.Data + QStringLiteral("Site C")));
    // Covers the whole test: neither the move, the copy nor the drop on the parent may have raised
    // a message.
    EXPECT_TRUE(f.Env.Prompts->Messages.isEmpty()) << f.Env.Prompts->Messages.join(u'\n').toStdString();
}

TEST(ShellInAWindow, RenamingAFolderNodeDropsCharactersNoFileNameCanHold)
{
    Fixture f;
    f.Start();
    // The pointer is kept through the rename, so the text check near the end also requires that
    // the tree keeps this very item.
    QTreeWidgetItem *site = f.Node(QStringLiteral("Site B"));
    ASSERT_TRUE(site);
    const QPoint at = f.Global(site);
    ASSERT_TRUE(Xdo({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    // F2 goes to whatever has the keyboard, so the node must be current and the tree focused
    // before the key is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->TreeViewMain->currentItem() == site; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->TreeViewMain->hasFocus(); }, Patience));
    ASSERT_TRUE(Xdo({"key", "F2"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The editor is a line edit inside the tree; the ancestor test keeps a focused text
            // box elsewhere in the window from passing for it.
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            return editor && f.Main->TreeViewMain->isAncestorOf(editor);
        },
        Patience))
        << "F2 opened no editor";
    // Selects the old name, so that the typed text replaces it instead of being added to it.
    ASSERT_TRUE(Xdo({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdo({"type", "--delay", "30", "North:Yard"}));
    ASSERT_TRUE(Xdo({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.Data + QStringLiteral("NorthYard")); }, Patience))
        << "the folder was not renamed without the colon";
    EXPECT_FALSE(QFileInfo::exists(f.Data + QStringLiteral("Site B")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return site->text(0) == QLatin1String("NorthYard"); }, Patience));
    // The caption must follow too, as the path from the Data node down.
    EXPECT_EQ(f.Main->SelectedCaption(), QStringLiteral("Data/NorthYard"));
}

TEST(ShellInAWindow, TheWheelScrollsTheFileListWhileTheTreeHasTheFocus)
{
    Fixture f;
    f.Start();
    TFormLocal &pane = *f.Program->Local();
    QScrollBar *bar = pane.ListViewLocal->verticalScrollBar();
    // Waits until the list is filled and laid out, with more room to scroll than the three rows of
    // one notch; otherwise the end of the bar could cut the step short.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 6; }, Patience));
    // Starting at zero makes the bar's value after one notch equal to the step itself.
    bar->setValue(0);
    f.Main->TreeViewMain->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Main->TreeViewMain->hasFocus(); }, Patience));
    const QPoint over = pane.ListViewLocal->viewport()->mapToGlobal(QPoint(60, 40));
    ASSERT_TRUE(Xdo({"mousemove", QString::number(over.x()), QString::number(over.y())}));
    // The wheel acts on what lies under the pointer, so the pointer must have arrived before the
    // notch is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == over; }, Patience));
    // One notch is three lines, but the bar's unit depends on the scroll mode: 3 when it counts
    // rows, three row heights when it counts pixels, so 60 for a row 20 pixels high.
    const int rows = pane.ListViewLocal->verticalScrollMode() == QAbstractItemView::ScrollPerItem
        ? 3
        : 3 * pane.ListViewLocal->visualRect(pane.Model->index(0, 0)).height();
    ASSERT_TRUE(Xdo({"click", "5"})); // one notch down
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() != 0; }, Patience)) << "the list did not scroll";
    EXPECT_EQ(bar->value(), rows);
    EXPECT_TRUE(f.Main->TreeViewMain->hasFocus()) << "the wheel took no focus";
    // X11 reports the wheel as buttons, 4 for up and 5 for down; one notch back must end at the
    // top again.
    ASSERT_TRUE(Xdo({"click", "4"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, Patience));

    // The window on a data folder with a few batch files, two selected.
    QItemSelection selection;
    // Position i in the file list serves as row i of the model, and each range spans all columns
    // so that whole rows are marked.
    for (int i = 0; i < pane.FileList.Count(); ++i) {
        const QString caption = TFileListModel::Caption(*pane.FileList.GetItem(i));
        if (caption == QLatin1String("North wall") || caption == QLatin1String("South wall"))
            selection.select(pane.Model->index(i, 0), pane.Model->index(i, pane.Model->columnCount() - 1));
    }
    pane.ListViewLocal->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Must come before first() below, which needs a list that is not empty.
    ASSERT_FALSE(selection.isEmpty());
    pane.ListViewLocal->scrollTo(selection.indexes().first());
    // The status bar names the Bluetooth stack once the first tick has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.Main->StatusPanel0->text() != QLatin1String("Please Wait..."); }, Patience));
    Screenshot(*f.Main, "main-window");
}

} // namespace ShellInAWindowTest
