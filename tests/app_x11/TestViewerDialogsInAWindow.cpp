// Two windows the batch viewer opens, in a real X session with the program
// started as the user starts it, every gesture sent through the X server by
// xdotool: "Reorder Columns" of a file of several batches (an entry picked,
// moved up, OK; the file on disk follows), and the "Advanced" drop-down (a
// switch clicked in it sets the window's action; a click elsewhere closes it
// and releases the viewer's button).
#include "tests/common/X11Drive.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/viewer/UnitFormAdvancedBatch.h"
#include "app/viewer/UnitFormReorderColumns.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "controls/buttons/UnitVostXpButton.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/settings/UnitApplicationSettings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace ViewerDialogsInAWindowTest {

using X11Drive::Click;
using X11Drive::ClickAt;
using X11Drive::Patience;
using X11Drive::Screenshot;

// The file pane's row of `caption` clicked, and the viewer showing it.
void ClickRow(X11Drive::TProgramInAWindow &f, const QString &caption)
{
    // Stays -1 until the caption turns up. The list may still be filling after the start, so the
    // search is repeated until the wait runs out. The inner loop does not stop at a match, so of
    // two equal captions the later row would win.
    int row = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < f.Pane->FileList.Count(); ++i)
                if (TFileListModel::Caption(*f.Pane->FileList.GetItem(i)) == caption)
                    row = i;
            return row >= 0;
        },
        Patience))
        << caption.toStdString();
    const QModelIndex index = f.Pane->Model->index(row, 0);
    // Scrolling comes before the rectangle is read: the click needs the row's place inside the
    // visible part of the list.
    f.Pane->ListViewLocal->scrollTo(index);
    const QRect r = f.Pane->ListViewLocal->visualRect(index);
    ASSERT_TRUE(ClickAt(*f.Pane->ListViewLocal->viewport(), QPoint(r.left() + 30, r.center().y())));
    // The comparison is with the whole selection, so a second selected row would fail it as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pane->SelectedRows() == QList<int>{row}; }, Patience));
}

// Reads the file from disk through a list of its own and gives the batch descriptions in stored
// order, independent of what the viewer holds in memory.
QStringList Descriptions(const QString &path)
{
    QStringList out;
    try {
        TBatchList list;
        list.LoadFromFile(path);
        for (int i = 0; i < list.Count(); ++i)
            out << list.GetItem(i)->Description;
    } catch (const std::exception &) {
        // A load that throws yields a marker instead of ending the test. The caller polls, so a
        // file that cannot be read at one moment is tried again, and the marker shows in the
        // message if it never can.
        out << QStringLiteral("(not read)");
    }
    return out;
}

TEST(ReorderColumnsInAWindow, AnEntryMovedUpByClicksReordersTheFileOnOK)
{
    X11Drive::TProgramInAWindow f;
    const QString path = f.Data + QStringLiteral("Walls.tsd");
    QDir().mkpath(f.Data);
    {
        // The list lives in its own block, so it is written and gone before the program starts and
        // lists the folder.
        TBatchList walls;
        int base = 200;
        for (const char *side : {"North", "East", "South"}) {
            TBatchItem *b = walls.Add();
            b->Description = QString::fromLatin1(side);
            b->BatchType = 3;
            b->SetRowCount(4);
            for (int i = 0; i < 4; ++i) {
                b->SetReadingType(i, TReadingTypeSet{rtReading});
                // With base at 200, 250 and 300, North gets 0.200 to 0.203, East 0.250 to 0.253
                // and South 0.300 to 0.303, so the three batches differ in more than their names.
                b->SetReading(i, (base + i) / 1000.0);
            }
            b->Readings = b->CountedReadings();
            base += 50;
        }
        walls.SaveToFile(path, false);
    }
    ASSERT_NO_FATAL_FAILURE(f.Start({QSize(1100, 760)}));
    ASSERT_NO_FATAL_FAILURE(ClickRow(f, QStringLiteral("Walls")));
    TFormViewBatch &viewer = *f.Pane->FormViewBatch;
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.SpeedButtonReOrder->isVisible(); }, Patience));

    bool shown = false;
    // Set before the click that opens the window, since the steps inside are played while that
    // window is being shown. It captures local variables by reference, so it must not be called
    // after this test returns.
    f.Env.Prompts->OnShowModal = [&](QDialog &dialog) {
        auto *reorder = qobject_cast<TFormReorderColumns *>(&dialog);
        // Any other dialog is left alone and does not count as shown.
        if (!reorder)
            return;
        shown = true;
        TFormReorderColumns &d = *reorder;
        d.show(); // where the program runs its own modal loop
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, Patience));
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isActiveWindow(); }, Patience));
        ASSERT_EQ(d.ListViewReorder->topLevelItemCount(), 3);
        // The entries start as North, East, South, so index 2 is the last one. The text is
        // compared by its beginning, which leaves room for more after the name.
        QTreeWidgetItem *south = d.ListViewReorder->topLevelItem(2);
        ASSERT_TRUE(south->text(0).startsWith(QLatin1String("South")));
        const QRect r = d.ListViewReorder->visualItemRect(south);
        ASSERT_TRUE(ClickAt(*d.ListViewReorder->viewport(), QPoint(r.left() + 20, r.center().y())));
        // The button's state follows the selection, so the wait covers both before Move Up is
        // clicked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.SelectedRow() == 2 && d.SpeedButtonMoveUp->isEnabled(); },
                                    Patience));
        EXPECT_FALSE(d.SpeedButtonMoveDown->isEnabled()) << "the last entry goes no further down";
        ASSERT_TRUE(Click(*d.SpeedButtonMoveUp));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Checks the text as well as the selected row: a selection that moved without its
                // entry, or an entry that left the selection behind, would not pass.
                return d.ListViewReorder->topLevelItem(1)->text(0).startsWith(QLatin1String("South")) &&
                       d.SelectedRow() == 1;
            },
            Patience))
            << "the moved entry stays selected in its new place";
        Screenshot(d, "reorder-columns");
        ASSERT_TRUE(Click(*d.ButtonOK));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, Patience));
    };
    ASSERT_TRUE(Click(*viewer.SpeedButtonReOrder));
    // `shown` is needed because a window that never opened is also not visible. The pointer is
    // tested before it is used, as the window may not exist yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown && FormReorderColumns() && !FormReorderColumns()->isVisible(); },
                                Patience));
    // A fatal assertion inside the lambda leaves just the lambda, so its failure has to be asked
    // for here to end the test.
    ASSERT_FALSE(HasFatalFailure()) << "the window was not played through";
    // One step up for South turns North, East, South into North, South, East. The file is polled
    // because it may be written after the window has closed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Descriptions(path) == QStringList({"North", "South", "East"}); }, Patience))
        << Descriptions(path).join(u',').toStdString();
    Screenshot(*f.Main, "reorder-columns-applied");
}

TEST(AdvancedPanelInAWindow, ASwitchClickedInItSetsTheActionAndAClickElsewhereClosesIt)
{
    X11Drive::TProgramInAWindow f;
    QDir().mkpath(f.Data);
    X11Drive::SaveBatch(f.Data + QStringLiteral("Deck.tsb"), 12);
    ASSERT_NO_FATAL_FAILURE(f.Start({QSize(1100, 760)}));
    ASSERT_NO_FATAL_FAILURE(ClickRow(f, QStringLiteral("Deck")));
    TFormViewBatch &viewer = *f.Pane->FormViewBatch;
    TFormMain &main = *f.Main;
    // Found as a descendant of the main window before the button is clicked, so the panel must
    // already exist while closed.
    TFormAdvancedBatch *panel = main.findChild<TFormAdvancedBatch *>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.SpeedButtonAdvanced->isVisible(); }, Patience));
    // The switch must start off, or the click below would turn it off instead of on.
    ASSERT_FALSE(main.ActionDateAndTime->isChecked());

    ASSERT_TRUE(Click(*viewer.SpeedButtonAdvanced));
    // The button stays down as long as the panel is open, so both states are awaited together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible() && viewer.SpeedButtonAdvanced->Down(); }, Patience));
    // Below the button, its right edge on the button's.
    const QPoint corner = viewer.SpeedButtonAdvanced->mapToGlobal(
        QPoint(viewer.SpeedButtonAdvanced->width(), viewer.SpeedButtonAdvanced->height()));
    EXPECT_EQ(panel->pos(), TFormAdvancedBatch::PlaceBelow(corner, panel->width()));

    ASSERT_TRUE(Click(*panel->ToolButtonDateAndTime));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.ActionDateAndTime->isChecked(); }, Patience));
    // One click has to reach three places: the window's action, the panel's own button and the
    // stored setting.
    EXPECT_TRUE(panel->ToolButtonDateAndTime->isChecked());
    EXPECT_TRUE(Settings().GetSetting(QStringLiteral("ShowTimeStamp"))->GetAsBoolean());
    // Handles pending events, repaints among them, so that the picture shows the switch in its new
    // state.
    QCoreApplication::processEvents();
    Screenshot(main, "advanced-panel");

    // A click on the tree closes the panel, and the viewer's button comes up.
    const QRect data = main.TreeViewMain->visualItemRect(main.DataNode);
    ASSERT_TRUE(ClickAt(*main.TreeViewMain->viewport(), QPoint(data.left() + 20, data.center().y())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, Patience));
    // Waited for separately, as the button may come up a moment after the panel has gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.SpeedButtonAdvanced->Down(); }, Patience));
    EXPECT_TRUE(main.ActionDateAndTime->isChecked()) << "closing keeps the switch";
}

} // namespace ViewerDialogsInAWindowTest
