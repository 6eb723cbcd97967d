// The page design window headless: saving a page back into its report file
// (and where a page whose type changed goes), a save that fails, the
// questions on the way out, deleting, the drawing order from the tool bar
// and from the item list, Values and the sample batches.
#include "ReportHostTestSupport.h"
#include "ReportTestSupport.h"

#include "core/files/UnitFileItem.h"
#include "reports/designer/UnitFormPageDesign.h"
#include "reports/designer/UnitFormPageItemList.h"
#include "reports/designer/UnitFormPropertyEditor.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/pages/UnitReport.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <gtest/gtest.h>

namespace FormPageDesignTest {

using namespace ReportTest;

// A report file of pages of the given types, each with one named box.
QString MakeReportFile(TTestReportHost &host, const std::vector<int> &types, const QString &name = QStringLiteral("R"))
{
    TReport report;
    for (std::size_t i = 0; i < types.size(); ++i) {
        TPage *page = report.AddPage();
        page->Property(QStringLiteral("PageType")).SetAsInteger(types[i]);
        // The name holds the place the page was made at, so a page can still be recognised after
        // it has moved: types {0, 1} give the boxes P0 and P1.
        AddBox(*page, 10, 10, 20, 20)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("P%1").arg(i));
    }
    // The name is appended directly, so the folder has to come with its closing separator.
    const QString file = host.CustomReportsFolder() + name + QStringLiteral(".tsr");
    report.SaveToFile(file);
    return file;
}

// The window opened on a page of the file, as the report manager opens it.
struct TDesign
{
    // The report file and the page index are set before show(), so the window has both by the time
    // it appears. The tests reach for Page() only after that.
    TDesign(const QString &file, int page)
    {
        TFileItem item;
        item.FileName = file;
        item.FileType = FileTypes::Report;
        // An ASSERT cannot be used here: it returns from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(item.Load());
        Window.ReportFile->Assign(&item);
        Window.PageIndex = page;
        Window.show();
    }
    TPage &Page() const { return Window.PageEditorMain->Page(); }
    TFormPageDesign Window;
};

// Reads the file afresh and gives one "name:type" text for each page, such as "P2:2", so the tests
// compare what was written and not what the window holds. It takes the first item of each page, so
// no page may be empty.
QStringList NamesOfPages(const QString &file)
{
    TReport report;
    report.LoadFromFile(file);
    QStringList names;
    for (int i = 0; i < report.Count(); ++i)
        names << report.GetPage(i)->GetItem(0)->Name() + u':' + QString::number(report.GetPage(i)->PageType());
    return names;
}

TEST(FormPageDesign, APageWhoseTypeChangedGoesAfterTheLastPageOfItsType)
{
    THostGuard host;
    const QString file = MakeReportFile(*host, {0, 0, 1, 1, 2, 2});
    {
        // Without P2 the other five pages have the places 0 to 4, with the last closing page, P5,
        // at 4. The changed page therefore goes to 5, and PageIndex follows it there so that a
        // further save would meet the same page.
        TDesign d(file, 2); // an inner page becomes a closing page
        d.Page().Property(QStringLiteral("PageType")).SetAsInteger(2);
        ASSERT_TRUE(d.Window.SavePage());
        EXPECT_EQ(d.Window.PageIndex, 5);
        EXPECT_FALSE(d.Window.PageModified());
    }
    EXPECT_EQ(NamesOfPages(file), (QStringList{"P0:0", "P1:0", "P3:1", "P4:2", "P5:2", "P2:2"}));
    {
        // Place 4 now holds P5, as the first save moved the pages up. The last opening page is P1
        // at place 1, so the page goes to 2, ahead of the inner page P3.
        TDesign d(file, 4); // a closing page becomes an opening page
        d.Page().Property(QStringLiteral("PageType")).SetAsInteger(0);
        ASSERT_TRUE(d.Window.SavePage());
        EXPECT_EQ(d.Window.PageIndex, 2);
    }
    EXPECT_EQ(NamesOfPages(file), (QStringList{"P0:0", "P1:0", "P5:0", "P3:1", "P4:2", "P2:2"}));
}

TEST(FormPageDesign, AFailedSaveIsShownAndThePageStaysModified)
{
    THostGuard host;
    const QString file = MakeReportFile(*host, {1});
    // Kept to show at the end that the file did change once a save succeeded.
    const QByteArray before = ReadBytes(file);
    TDesign d(file, 0);
    AddBox(d.Page(), 50, 50, 10, 10);
    ASSERT_TRUE(d.Page().IsModified());
    // The folder is gone: nothing can be written there.
    d.Window.ReportFile->FileName = host->Path(QStringLiteral("gone/R.tsr"));
    // The failure comes back as false together with a message, not as an exception.
    EXPECT_FALSE(d.Window.SavePage());
    ASSERT_EQ(host->Messages.size(), 1);
    EXPECT_TRUE(host->Messages[0].startsWith(QStringLiteral("The page was not saved: "))) << host->Messages[0].toStdString();
    EXPECT_TRUE(d.Window.PageModified());
    EXPECT_TRUE(d.Window.ActionSave->isEnabled());
    // Closing now asks; Cancel keeps the window and the design.
    host->Answers = {QMessageBox::Cancel};
    // reject() is the way out that asks about changes. The answer is queued in the host
    // beforehand, since the question is put and answered within this call.
    d.Window.reject();
    EXPECT_TRUE(d.Window.isVisible());
    EXPECT_EQ(host->Messages.last(), QStringLiteral("Save changes to this page?"));
    // Yes with a save that fails again keeps it open too.
    host->Answers = {QMessageBox::Yes};
    d.Window.reject();
    EXPECT_TRUE(d.Window.isVisible());
    // Back to the real file: Yes saves and closes.
    d.Window.ReportFile->FileName = file;
    host->Answers = {QMessageBox::Yes};
    d.Window.reject();
    EXPECT_FALSE(d.Window.isVisible());
    // Although the window was left through reject(), a page saved on the way out ends it as
    // accepted.
    EXPECT_EQ(d.Window.result(), int(QDialog::Accepted));
    EXPECT_NE(ReadBytes(file), before);
    TReport saved;
    saved.LoadFromFile(file);
    // The box the file was made with and the one added before the failed save: the design outlived
    // both failures.
    EXPECT_EQ(saved.GetPage(0)->Count(), 2);
}

TEST(FormPageDesign, ClosingAModifiedPageWithoutSavingLeavesTheFileAsItWas)
{
    THostGuard host;
    const QString file = MakeReportFile(*host, {1});
    const QByteArray before = ReadBytes(file);
    TDesign d(file, 0);
    EXPECT_FALSE(d.Window.ActionSave->isEnabled());
    d.Window.reject(); // not modified: no question
    EXPECT_TRUE(host->Messages.isEmpty());
    EXPECT_FALSE(d.Window.isVisible());

    d.Window.show();
    // The item is changed directly and not through the property editor, so the test refreshes the
    // actions itself before it looks at Save.
    d.Page().GetItem(0)->Property(QStringLiteral("Left")).SetAsFloat(99);
    d.Window.UpdateActions();
    EXPECT_TRUE(d.Window.ActionSave->isEnabled());
    host->Answers = {QMessageBox::No};
    d.Window.reject();
    EXPECT_FALSE(d.Window.isVisible());
    EXPECT_EQ(ReadBytes(file), before);

    // Abandon and Exit asks only for a modified page.
    d.Window.show();
    d.Page().GetItem(0)->Property(QStringLiteral("Left")).SetAsFloat(99);
    // No means something else here than in reject(): there it closes without saving, here it keeps
    // the window open, because the question is whether to leave at all.
    host->Answers = {QMessageBox::No};
    d.Window.ActionAbandonAndExit->trigger();
    EXPECT_TRUE(d.Window.isVisible());
    host->Answers = {QMessageBox::Yes};
    d.Window.ActionAbandonAndExit->trigger();
    EXPECT_FALSE(d.Window.isVisible());
    // Leaving this way has a result of its own, by which the caller can tell it from a page that
    // was saved.
    EXPECT_EQ(d.Window.result(), PageDesignAbandoned);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST(FormPageDesign, DeleteAsksByNameOrCount)
{
    THostGuard host;
    const QString file = MakeReportFile(*host, {1});
    TDesign d(file, 0);
    TPageItem *second = AddBox(d.Page(), 50, 50, 10, 10);
    // Two selected items make the question give their number; with a single one it gives the name.
    d.Page().GetItem(0)->SetSelected(true);
    second->SetSelected(true);
    d.Window.UpdateActions();
    host->Answers = {QMessageBox::No};
    d.Window.ActionDelete->trigger();
    EXPECT_EQ(host->Messages.last(), QStringLiteral("Are you sure you want to delete these 2 page items?"));
    EXPECT_EQ(d.Page().Count(), 2);
    // Both items are still selected after the No. Selecting nothing first leaves the second item
    // as the only one.
    d.Window.PageEditorMain->SelectItem(nullptr);
    d.Window.PageEditorMain->SelectItem(second);
    // Taken while the item is still on the page; the pointer is not used again after the delete.
    const QString name = second->Name();
    host->Answers = {QMessageBox::Yes};
    d.Window.ActionDelete->trigger();
    EXPECT_EQ(host->Messages.last(), QStringLiteral("Are you sure you want to delete '%1'?").arg(name));
    EXPECT_EQ(d.Page().Count(), 1);
    // The property editor must not stay on the list of an item that is gone, so it goes back to
    // the page's own properties. The item list loses its row as well.
    EXPECT_EQ(d.Window.FormPropertyEditor->PropertyList(), &d.Page().Properties());
    EXPECT_EQ(d.Window.FormPageItemList->ListViewPageItems->count(), 1);
}

// The names in item order, run together. Low places are at the back: sending to the back moves
// items to the start of this text, bringing to the front moves them to its end.
QString Order(const TPage &page)
{
    QString order;
    for (int i = 0; i < page.Count(); ++i)
        order += page.GetItem(i)->Name();
    return order;
}

// Clears the page first, so it can be called again to start over from ABCDE.
void FiveItems(TPage &page)
{
    page.Clear();
    for (const char *name : {"A", "B", "C", "D", "E"})
        AddBox(page, 10, 10, 10, 10)->Property(QStringLiteral("Name")).SetAsString(QLatin1String(name));
}

TEST(FormPageDesign, DrawingOrderFromTheToolsAndFromTheItemList)
{
    THostGuard host;
    const QString file = MakeReportFile(*host, {1});
    TDesign d(file, 0);
    TPage &page = d.Page();
    FiveItems(page);
    page.GetItem(0)->SetSelected(true);
    page.GetItem(2)->SetSelected(true);
    d.Window.UpdateActions();
    d.Window.ActionBringToFront->trigger();
    // A and C are taken out, which leaves BDE, and are put at the end in the order they had
    // between them.
    EXPECT_EQ(Order(page), QStringLiteral("BDEAC"));
    d.Window.ActionSendToBack->trigger();
    EXPECT_EQ(Order(page), QStringLiteral("ACBDE"));

    // Rows D and E dropped on B, then rows B and C dropped on E.
    TFormPageItemList &list = *d.Window.FormPageItemList;
    // Plays a drag in the list. The rows are refreshed first because FiveItems has replaced the
    // items behind them, and the old selection is cleared so that only the given rows move.
    auto dragRows = [&](std::initializer_list<int> rows, int target) {
        list.RefreshItems();
        list.ListViewPageItems->clearSelection();
        for (int r : rows)
            list.ListViewPageItems->item(r)->setSelected(true);
        list.MoveSelectedTo(target);
    };
    FiveItems(page);
    dragRows({3, 4}, 1);
    // Dragged upwards, the rows land before the target: D and E go in front of B.
    EXPECT_EQ(Order(page), QStringLiteral("ADEBC"));
    FiveItems(page);
    dragRows({1, 2}, 4);
    // Dragged downwards, the rows land after the target: B and C go behind E. The result is the
    // same as above, reached from the other side.
    EXPECT_EQ(Order(page), QStringLiteral("ADEBC"));
    // The list follows the page, and its selection the items.
    ASSERT_EQ(list.ListViewPageItems->count(), 5);
    EXPECT_EQ(list.ListViewPageItems->item(3)->text(), QStringLiteral("B"));
    // B now stands at place 3 and is still selected, so the selection moved with the item and did
    // not stay on the row.
    EXPECT_TRUE(page.GetItem(3)->Selected());
}

TEST(FormPageDesign, ValuesShowTheSampleBatchesInTheColumnsThePageAsksFor)
{
    THostGuard host;
    FillBatch(*host->Batch->Batches->Add(), QStringLiteral("Sample 1"), 5, 100, 1);
    FillBatch(*host->Batch->Batches->Add(), QStringLiteral("Sample 2"), 5, 200, 1);
    // Set before the window opens, which takes its starting mode from it: with Calc on, the page
    // is not in placeholder mode.
    Settings().GetSetting(QStringLiteral("Calc"))->SetAsBoolean(true);
    const QString file = MakeReportFile(*host, {1});
    TDesign d(file, 0);
    TPage &page = d.Page();
    EXPECT_FALSE(page.PlaceholderMode);
    // Giving the page its sample batches must not count as a change, or closing would ask about a
    // page nobody touched.
    EXPECT_FALSE(page.IsModified());
    d.Window.ActionCalc->trigger();
    EXPECT_TRUE(page.PlaceholderMode);
    // The action turns the stored setting over along with the page, and the two are opposites:
    // placeholders on means Calc off.
    EXPECT_FALSE(Settings().GetSetting(QStringLiteral("Calc"))->GetAsBoolean());

    // With no item selected the editor shows the page's own properties, so a property's index
    // there is also its row.
    ASSERT_EQ(d.Window.FormPropertyEditor->PropertyList(), &page.Properties());
    const int row = page.Properties().IndexOfName(QStringLiteral("BatchColumnsPerPage"));
    ASSERT_GE(row, 0);
    d.Window.FormPropertyEditor->SetValueText(row, QStringLiteral("3"));
    // Called by hand to tell the window of the new value, upon which it fills the batch list
    // again.
    d.Window.FormPropertyEditor->OnPropertyChanged();
    ASSERT_TRUE(page.BatchList);
    // Three columns but only two samples: the third column starts over with Sample 1.
    ASSERT_EQ(page.BatchList->Count(), 3);
    EXPECT_EQ(page.BatchList->GetItem(0)->Name, QStringLiteral("Sample 1"));
    EXPECT_EQ(page.BatchList->GetItem(1)->Name, QStringLiteral("Sample 2"));
    EXPECT_EQ(page.BatchList->GetItem(2)->Name, QStringLiteral("Sample 1"));
    // Counted from zero, so three batches give 2.
    EXPECT_EQ(page.LastBatchIndex, 2);
    EXPECT_TRUE(d.Window.ActionSave->isEnabled());
}

} // namespace FormPageDesignTest
