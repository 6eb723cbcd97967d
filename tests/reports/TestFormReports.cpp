// The report manager: pages added, moved, copied and pasted in type order,
// reports made, renamed, copied and pasted as files (only plain ".tsr" names
// taken), moved between the lists and deleted, the sample batches of the
// thumbnails, and a page edited in the page design window.
#include "ReportHostTestSupport.h"
#include "ReportTestSupport.h"

#include "controls/misc/UnitFileDragData.h"
#include "reports/UnitFormReports.h"
#include "reports/designer/UnitFormPageDesign.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/pages/UnitReport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace FormReportsTest {

using namespace ReportTest;

// Writes a report with one empty page for each type and returns its path. The name is joined
// straight onto the folder, so the caller has to pass the folder with its closing separator.
QString MakeReport(const QString &folder, const QString &name, const std::vector<int> &types, bool readOnly = false)
{
    TReport report;
    report.ReadOnly = readOnly;
    for (int type : types)
        report.AddPage()->Property(QStringLiteral("PageType")).SetAsInteger(type);
    const QString file = folder + name + QStringLiteral(".tsr");
    report.SaveToFile(file);
    return file;
}

// Loads the file again each time, so the tests see what an action has written to disk, without a
// separate step to save.
std::vector<int> TypesOf(const QString &file)
{
    TReport report;
    report.LoadFromFile(file);
    std::vector<int> types;
    for (int i = 0; i < report.Count(); ++i)
        types.push_back(report.GetPage(i)->PageType());
    return types;
}

// The manager window, shown and ready for a test. The report files a test needs at the start are
// made before it; those made later are picked up by Select.
struct TManager
{
    explicit TManager(TTestReportHost &host) : Host(host)
    {
        Form.resize(900, 700);
        Form.show();
        QApplication::processEvents();
    }
    // The lists are read again first, since the file may have been written after the window was
    // built. The report is then shown directly, so its pages can be checked at once.
    void Select(const QString &file)
    {
        Form.RefreshLists();
        Form.SelectReportByPath(file);
        Form.ShowSelectedReport();
    }
    TTestReportHost &Host;
    TFormReports Form;
};

TEST(FormReports, NewPagesKeepTheTypesTogetherAndMovesStayWithinAType)
{
    THostGuard host;
    // The types run in file order: 0 for opening, 1 for inner and 2 for closing pages.
    const QString file = MakeReport(host->CustomReportsFolder(), QStringLiteral("Mine"), {0, 1, 1, 2});
    TManager m(*host);
    m.Select(file);
    // Mode 1 is the list of the custom reports folder, mode 2 that of the standard reports.
    ASSERT_EQ(m.Form.ListMode, 1);
    EXPECT_EQ(m.Form.LabelSelectedReport->text(), QStringLiteral("My Reports > Mine"));
    ASSERT_EQ(m.Form.ListViewPages->topLevelItemCount(), 4);
    EXPECT_EQ(m.Form.ListViewPages->topLevelItem(3)->text(1), QStringLiteral("Closing Page"));

    // The new page goes behind the last page of its type: the inner pages are at 1 and 2, so it
    // becomes row 3 and the closing page moves down to 4. The new row is selected.
    m.Form.ActionInnerPage->trigger();
    EXPECT_EQ(TypesOf(file), (std::vector<int>{0, 1, 1, 1, 2}));
    EXPECT_EQ(m.Form.SelectedPageRow(), 3);
    m.Form.ActionOpeningPage->trigger();
    EXPECT_EQ(TypesOf(file), (std::vector<int>{0, 0, 1, 1, 1, 2}));
    // The only opening page was at row 0, so the new one is at 1 and the rest move down by one.
    EXPECT_EQ(m.Form.SelectedPageRow(), 1);

    // The first inner page cannot move up past an opening page.
    m.Form.SelectPageRow(2);
    EXPECT_FALSE(m.Form.ActionMoveUp->isEnabled());
    EXPECT_TRUE(m.Form.ActionMoveDown->isEnabled());
    // Row 5 holds the only closing page, which is also the last row, so there is nowhere to move
    // down to.
    m.Form.SelectPageRow(5);
    EXPECT_FALSE(m.Form.ActionMoveDown->isEnabled());

    // A closing page copied and pasted goes to the end.
    m.Form.ActionCopy->trigger();
    EXPECT_TRUE(m.Form.ActionPaste->isEnabled());
    // Another row is chosen before the paste to show that the selection does not decide the place:
    // the type of the copied page does, and sends it to row 6.
    m.Form.SelectPageRow(0);
    m.Form.ActionPaste->trigger();
    EXPECT_EQ(TypesOf(file), (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(m.Form.SelectedPageRow(), 6);

    // Dragging a page onto one of another type does nothing; onto its own type it moves.
    m.Form.DropPage(2, 0);
    // Row 2 is an inner page and row 0 an opening one, so the file must keep its order.
    EXPECT_EQ(TypesOf(file), (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));

    // The host gives this answer when the delete asks, so it has to be in place before the action
    // is triggered.
    host->Answers = {QMessageBox::Yes};
    m.Form.SelectPageRow(6);
    m.Form.ActionDeletePage->trigger();
    EXPECT_EQ(host->Messages.last(), QStringLiteral("Are you sure you want to delete this report page?"));
    EXPECT_EQ(TypesOf(file), (std::vector<int>{0, 0, 1, 1, 1, 2}));
}

TEST(FormReports, AReadOnlyStandardReportOffersNoEditsAndPastesAsWritableCopies)
{
    THostGuard host;
    const QString standard = MakeReport(host->BarReportsFolder(), QStringLiteral("Coating Summary"), {1}, true);
    TManager m(*host);
    m.Select(standard);
    ASSERT_EQ(m.Form.ListMode, 2);
    EXPECT_EQ(m.Form.LabelSelectedReport->text(),
              QStringLiteral("Standard Reports > Coating Summary (Read Only - Click copy button to edit)"));
    // With a page selected, the edit actions can only be off because the report is read only.
    // Copying the page or the whole report stays possible.
    m.Form.SelectPageRow(0);
    EXPECT_FALSE(m.Form.ActionInnerPage->isEnabled());
    EXPECT_FALSE(m.Form.ActionEditPage->isEnabled());
    EXPECT_FALSE(m.Form.ActionDeleteReport->isEnabled());
    EXPECT_TRUE(m.Form.ActionCopy->isEnabled());
    EXPECT_TRUE(m.Form.ActionCopyReport->isEnabled());

    m.Form.ActionCopyReport->trigger();
    // The clipboard carries the path of the file and not its contents, so the pastes below read
    // the standard report from where it is.
    EXPECT_EQ(FilesOfMimeData(QGuiApplication::clipboard()->mimeData()), QStringList{standard});
    // Pasted twice to meet a name that is free and one that is taken: the first copy keeps the
    // name, the second becomes "Copy of Coating Summary". Both go to the custom reports folder
    // although the standard list is the one shown.
    for (int i = 0; i < 2; ++i) {
        m.Form.ListViewReports->setFocus();
        m.Form.ActionPasteReport->trigger();
        QApplication::processEvents();
    }
    const QString first = host->CustomReportsFolder() + QStringLiteral("Coating Summary.tsr");
    const QString second = host->CustomReportsFolder() + QStringLiteral("Copy of Coating Summary.tsr");
    ASSERT_TRUE(QFileInfo::exists(first));
    ASSERT_TRUE(QFileInfo::exists(second));
    for (const QString &file : {first, second}) {
        TReport copy;
        copy.LoadFromFile(file);
        // The source is marked read only; the mark has to be cleared in the copy's file, or the
        // copy could not be edited either.
        EXPECT_FALSE(copy.ReadOnly) << file.toStdString();
    }
    ASSERT_EQ(m.Form.MyReports.Count(), 2);
}

TEST(FormReports, PastedFilesAreTakenOnlyByAPlainNameEndingTsr)
{
    THostGuard host;
    QTemporaryDir outside;
    // The temporary folder's path has no closing separator, so one is added here.
    const QString good = MakeReport(outside.path() + u'/', QStringLiteral("Good"), {1});
    // This file and the script below are copies of the good report, so only their names can be the
    // reason for leaving them out: an ending in capitals here, a further ending after ".tsr"
    // there. The folder has a fitting name but is no file.
    const QString upper = outside.path() + QStringLiteral("/Upper.TSR");
    QFile::copy(good, upper);
    const QString script = outside.path() + QStringLiteral("/run.tsr.sh");
    QFile::copy(good, script);
    QDir().mkpath(outside.path() + QStringLiteral("/Folder.tsr"));
    TManager m(*host);
    QGuiApplication::clipboard()->setMimeData(
        MakeFileMimeData({upper, script, outside.path() + QStringLiteral("/Folder.tsr"), good}));
    m.Form.ListViewReports->setFocus();
    m.Form.ActionPasteReport->trigger();
    QApplication::processEvents();
    // Lists folders as well as files, so that a pasted "Folder.tsr" would show up too.
    const QStringList names = QDir(host->CustomReportsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(names, QStringList{QStringLiteral("Good.tsr")});
}

TEST(FormReports, NewReportsAreNamedNewThenNewTwoAndRenamesRefuseTakenNames)
{
    THostGuard host;
    // The folder is taken away so that the first new report also has to bring it back.
    QDir(host->CustomReportsFolder()).removeRecursively();
    TManager m(*host);
    m.Form.ListViewReports->setFocus();
    m.Form.ActionNewReport->trigger();
    QApplication::processEvents();
    m.Form.ListViewReports->setFocus();
    m.Form.ActionNewReport->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(host->CustomReportsFolder() + QStringLiteral("New.tsr")));
    // The plain name is taken by then, so the second report gets a number, starting at 2.
    EXPECT_TRUE(QFileInfo::exists(host->CustomReportsFolder() + QStringLiteral("New (2).tsr")));
    ASSERT_EQ(m.Form.MyReports.Count(), 2);
    // The caption editor opened on the new report.
    auto *editor = m.Form.ListViewReports->findChild<QLineEdit *>();
    // The pointer is used below, so the test has to stop here if no editor was opened.
    ASSERT_TRUE(editor);
    // A colon is refused.
    QKeyEvent colon(QEvent::KeyPress, Qt::Key_Colon, Qt::NoModifier, QStringLiteral(":"));
    editor->setText(QStringLiteral("Site"));
    QApplication::sendEvent(editor, &colon);
    // The key is sent straight to the editor; unchanged text means that it was swallowed. The
    // caption becomes a file name, where Windows does not allow a colon.
    EXPECT_EQ(editor->text(), QStringLiteral("Site"));

    // The name of the other report is taken.
    const int row = m.Form.MyReports.IndexOf(host->CustomReportsFolder() + QStringLiteral("New (2).tsr"), FileTypes::Report);
    // The 1 is the list mode, My Reports, and the row is the place in that list. A refusal comes
    // back as false and leaves the file under its old name.
    EXPECT_FALSE(m.Form.RenameReportTo(1, row, QStringLiteral("New")));
    EXPECT_EQ(host->Messages.last(),
              QStringLiteral("A report with the name you specified already exists. Specify a different name."));
    EXPECT_TRUE(QFileInfo::exists(host->CustomReportsFolder() + QStringLiteral("New (2).tsr")));
    EXPECT_TRUE(m.Form.RenameReportTo(1, row, QStringLiteral("Site survey")));
    EXPECT_TRUE(QFileInfo::exists(host->CustomReportsFolder() + QStringLiteral("Site survey.tsr")));
    EXPECT_FALSE(QFileInfo::exists(host->CustomReportsFolder() + QStringLiteral("New (2).tsr")));
    // A name that would leave the folder is refused too.
    const int again = m.Form.MyReports.IndexOf(host->CustomReportsFolder() + QStringLiteral("Site survey.tsr"), FileTypes::Report);
    // The row was looked up again because the report has a new name since the last rename.
    // "../Outside" would put the file into the parent folder.
    EXPECT_FALSE(m.Form.RenameReportTo(1, again, QStringLiteral("../Outside")));
    EXPECT_TRUE(QFileInfo::exists(host->CustomReportsFolder() + QStringLiteral("Site survey.tsr")));

    // Delete asks by name.
    m.Form.SelectReportByPath(host->CustomReportsFolder() + QStringLiteral("Site survey.tsr"));
    host->Answers = {QMessageBox::Yes};
    m.Form.ActionDeleteReport->trigger();
    EXPECT_EQ(host->Messages.last(), QStringLiteral("Are you sure you want to delete 'Site survey'?"));
    EXPECT_FALSE(QFileInfo::exists(host->CustomReportsFolder() + QStringLiteral("Site survey.tsr")));
    // Only "New" is left, so the list was brought up to date along with the folder.
    EXPECT_EQ(m.Form.MyReports.Count(), 1);
}

TEST(FormReports, ReportsMoveBetweenTheListsUnlessTheNameIsTaken)
{
    THostGuard host;
    const QString mine = MakeReport(host->CustomReportsFolder(), QStringLiteral("Tank"), {1});
    MakeReport(host->BarReportsFolder(), QStringLiteral("Hull"), {1});
    TManager m(*host);
    m.Select(mine);
    // Called directly so that the actions fit the selected report before they are checked.
    m.Form.UpdateActions();
    ASSERT_TRUE(m.Form.ActionMoveToTabReports->isEnabled());
    m.Form.ActionMoveToTabReports->trigger();
    EXPECT_TRUE(QFileInfo::exists(host->BarReportsFolder() + QStringLiteral("Tank.tsr")));
    EXPECT_FALSE(QFileInfo::exists(mine));
    // The window follows the report into the other list and keeps it selected, which is why the
    // move back below works without selecting it again.
    EXPECT_EQ(m.Form.ListMode, 2);
    // Back, then one of the same name stays where it is.
    m.Form.ActionMoveToMyReports->trigger();
    EXPECT_TRUE(QFileInfo::exists(mine));
    // Made with another page type than the report to be moved, so the contents tell whether it was
    // overwritten.
    MakeReport(host->BarReportsFolder(), QStringLiteral("Tank"), {2});
    m.Select(mine);
    m.Form.ActionMoveToTabReports->trigger();
    EXPECT_TRUE(QFileInfo::exists(mine));
    // Still the closing page: a taken name stops the move, and neither file is lost.
    EXPECT_EQ(TypesOf(host->BarReportsFolder() + QStringLiteral("Tank.tsr")), std::vector<int>{2});
}

TEST(FormReports, ThumbnailsShowTheSampleBatchesInTheColumnsOfEachPage)
{
    THostGuard host;
    FillBatch(*host->Batch->Batches->Add(), QStringLiteral("Sample 1"), 5, 100, 1);
    FillBatch(*host->Batch->Batches->Add(), QStringLiteral("Sample 2"), 5, 200, 1);
    TReport report;
    // Three columns against two sample batches, so the samples have to be used more than once.
    report.AddPage()->Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(3);
    const QString file = host->CustomReportsFolder() + QStringLiteral("Three.tsr");
    report.SaveToFile(file);
    TManager m(*host);
    m.Select(file);
    // The report as the window holds it in memory; the batches are attached to its pages there.
    TReport *shown = m.Form.SelectedTemplate();
    ASSERT_TRUE(shown);
    TBatchList *list = shown->GetPage(0)->BatchList;
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetItem(0)->Name, QStringLiteral("Sample 1"));
    EXPECT_EQ(list->GetItem(1)->Name, QStringLiteral("Sample 2"));
    EXPECT_EQ(list->GetItem(2)->Name, QStringLiteral("Sample 1"));
    // An icon that is not null shows that a thumbnail was made for the page.
    EXPECT_FALSE(m.Form.ListViewPages->topLevelItem(0)->icon(0).isNull());
}

TEST(FormReports, EditingAPageOpensTheDesignWindowAndSelectsThePageWhereItWent)
{
    THostGuard host;
    const QString file = MakeReport(host->CustomReportsFolder(), QStringLiteral("Mine"), {0, 1, 2});
    TManager m(*host);
    m.Select(file);
    m.Form.SelectPageRow(1);
    ASSERT_TRUE(m.Form.ActionEditPage->isEnabled());
    // The host calls this in place of running the dialog, so the test can work in the design
    // window and choose its result. It has to be set before the action is triggered.
    host->OnShowModal = [](QDialog &dialog) {
        // The cast to a reference throws if any other dialog is opened.
        auto &design = dynamic_cast<TFormPageDesign &>(dialog);
        EXPECT_EQ(design.PageIndex, 1);
        TPage &page = design.PageEditorMain->Page();
        AddBox(page, 30, 30, 40, 40);
        page.Property(QStringLiteral("PageType")).SetAsInteger(2); // inner becomes closing
        // Without the edited page, the opening page is at 0 and the closing page at 1, so the page
        // is saved behind them at 2.
        EXPECT_TRUE(design.SavePage());
        return int(QDialog::Accepted);
    };
    m.Form.ActionEditPage->trigger();
    EXPECT_EQ(host->Dialogs, QStringList{QStringLiteral("FormPageDesign")});
    EXPECT_EQ(TypesOf(file), (std::vector<int>{0, 2, 2}));
    // The window was opened on row 1, but the page now stands at 2; the selection has to go by
    // where the save put it.
    EXPECT_EQ(m.Form.SelectedPageRow(), 2);
    TReport saved;
    saved.LoadFromFile(file);
    // MakeReport leaves its pages empty, so the one item is the box added in the design window.
    // This proves that the last page is the edited one and not the closing page from before.
    EXPECT_EQ(saved.GetPage(2)->Count(), 1);
}

} // namespace FormReportsTest
