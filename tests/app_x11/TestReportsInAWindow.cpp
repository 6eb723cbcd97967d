// The report windows in the main window on a real X server, clicked with
// xdotool: a standard report chosen in the batch viewer's "Reports" tab,
// the "Reports" node with the manager, a report's page opened in the page
// design window. Screenshots of each go to TESSALY_SCREENSHOTS.
#include "tests/app/TestAppEnvironment.h"
#include "tests/common/X11Drive.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/reports/UnitPaneReports.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "platform/UnitShellExecute.h"
#include "reports/UnitFormReports.h"
#include "reports/UnitFormViewReport.h"
#include "reports/designer/UnitFormPageDesign.h"
#include "reports/pages/UnitReport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cmath>

namespace ReportsInAWindowTest {

using X11Drive::ClickAt;
using X11Drive::Patience;
using X11Drive::Screenshot;
using X11Drive::Xdo;

// Finds the button a bar shows for an action by comparing default actions, also in nested widgets.
// Gives null when the bar has none, so callers check before they click.
QToolButton *ButtonOf(const QWidget &bar, const QAction *action)
{
    for (QToolButton *button : bar.findChildren<QToolButton *>())
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

// The running program with one batch in Downloads and one writable report. Start has to run before
// the members are used; the destructor closes the program.
struct Fixture : X11Drive::TProgramInAWindow
{
    // What SetShellHandler replaced, kept for the destructor to put back.
    TShellHandler PreviousShell;

    // Launch and Show are separate steps here: the user's report can be saved only once Main
    // exists to name the report folders, and it should be there before the window shows.
    void Start()
    {
        // Answers each shell request with success and opens nothing, so no outside program comes
        // up over the windows under test.
        PreviousShell = SetShellHandler([](const TShellRequest &) { return true; });
        QDir().mkpath(Data + QStringLiteral("Downloads"));
        TBatchItem b;
        b.Description = QStringLiteral("Second coat, epoxy");
        b.BatchType = 3;
        b.BatchUnits = 0;
        b.BatchResolution = 1;
        b.SetLowLimit(0.200);
        b.SetLowLimitApplied(true);
        b.SetHighLimit(0.300);
        b.SetHighLimitApplied(true);
        const int n = 40;
        b.SetRowCount(n);
        for (int i = 0; i < n; ++i) {
            b.SetReadingType(i, TReadingTypeSet{rtReading});
            // A wave without random parts, so each run draws the same chart. The values stay
            // between 0.220 and 0.296, inside the limits 0.200 and 0.300; the first one is 0.250.
            b.SetReading(i, (250 + 30 * std::sin(i * 0.7) + (i % 5) * 4) / 1000.0);
        }
        b.Readings = b.CountedReadings();
        b.SaveToFile(Data + QStringLiteral("Downloads/Ballast tank 2.tsb"));
        // Set before the launch, so that the viewer opens on its "Reports" tab; the test never
        // clicks that tab itself.
        Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(3);

        ASSERT_NO_FATAL_FAILURE(Launch());
        // A report of the user's own: the standard one, writable.
        TReport own;
        own.LoadFromFile(Main->GetBarReportsFolder() + QStringLiteral("Histogram and Run Chart.tsr"));
        // The page can be edited later only in a report that is not read-only, so the flag is
        // cleared before the copy is saved.
        own.ReadOnly = false;
        own.SaveToFile(Main->GetCustomReportsFolder() + QStringLiteral("Tank survey.tsr"));
        Show({QSize(1280, 820), false});
    }
    ~Fixture() override
    {
        // The program ends while the silent shell handler is still in place; only then does the
        // previous one return.
        Finish();
        SetShellHandler(PreviousShell);
    }
    // Scrolls first, because a node outside the view has no place to click. The click goes 30
    // pixels in from the item's left edge, at half its height. Callers wait for the effect
    // themselves.
    bool ClickNode(QTreeWidgetItem *node)
    {
        Main->TreeViewMain->scrollToItem(node);
        const QRect r = Main->TreeViewMain->visualItemRect(node);
        return ClickAt(*Main->TreeViewMain->viewport(), QPoint(r.left() + 30, r.center().y()));
    }
};

TEST(ReportsInAWindow, ThePreviewTheManagerAndTheDesignWindowInTheMainWindow)
{
    Fixture f;
    f.Start();
    TFormMain &main = *f.Main;

    // ---- the batch viewer's "Reports" tab: a standard report clicked.
    QTreeWidgetItem *downloads = main.FindFolderNode(main.GetDataFolder(), f.Data + QStringLiteral("Downloads/"),
                                                     main.DataNode);
    ASSERT_NE(downloads, nullptr);
    ASSERT_TRUE(f.ClickNode(downloads));
    TFormLocal &pane = *f.Program->Local();
    // The pane must have changed to the folder and listed its single batch before the row's
    // rectangle means anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.Folder() == f.Data + QStringLiteral("Downloads/"); }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.FileList.Count() == 1; }, Patience));
    const QRect row = pane.ListViewLocal->visualRect(pane.Model->index(0, 0));
    ASSERT_TRUE(ClickAt(*pane.ListViewLocal->viewport(), row.center()));
    TFormViewReport &preview = *f.Program->ViewReport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.isVisible() && preview.ReportButtons().size() == 2; }, Patience))
        << "the Reports tab did not show the preview";
    QToolButton *histogram = ButtonOf(*preview.ToolBarViewReport, preview.ReportButtons()[0]);
    ASSERT_NE(histogram, nullptr);
    ASSERT_TRUE(ClickAt(*histogram, histogram->rect().center()));
    // A checked button only shows that the click arrived; the pages can be counted once the layout
    // has finished too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return histogram->isChecked() && !preview.LayingOut(); }, Patience));
    ASSERT_EQ(preview.OutputReport().Count(), 1);
    // Waits for the thumbnail as well, so that the screenshot does not catch it undrawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.SelectedPage() == 0 && preview.ThumbnailDrawn(0); }, Patience));
    EXPECT_TRUE(preview.ActionGeneratePDF->isEnabled());
    Screenshot(main, "report-preview-in-viewer");

    // ---- the window made narrow: the report buttons wrap and stay whole
    // and clickable; the other report clicked where it now stands.
    const int wide = preview.width();
    main.resize(760, main.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.width() < wide - 300; }, Patience));
    // Whole and inside the preview once the bar has been laid out again.
    auto inSight = [&] {
        for (QAction *report : preview.ReportButtons()) {
            QToolButton *button = ButtonOf(*preview.ToolBarViewReport, report);
            if (!button || !button->isVisible() ||
                !preview.rect().contains(QRect(button->mapTo(&preview, QPoint()), button->size())) ||
                button->width() < button->sizeHint().width())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(inSight, Patience)) << "a report button is hidden or cut at " << preview.width();
    QToolButton *other = ButtonOf(*preview.ToolBarViewReport, preview.ReportButtons()[1]);
    ASSERT_TRUE(ClickAt(*other, other->rect().center()));
    // The two reports exclude each other: choosing one must also release the histogram's button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->isChecked() && !histogram->isChecked() && !preview.LayingOut(); },
                                Patience));
    Screenshot(main, "report-preview-narrow");
    main.resize(1280, main.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.width() >= wide; }, Patience));

    // ---- the "Reports" node: the manager, a standard report clicked.
    ASSERT_TRUE(f.ClickNode(main.ReportsNode));
    TPaneReports &reportsPane = *f.Program->Reports();
    TFormReports &manager = reportsPane.Form();
    // Both are needed: the reports pane has taken the docked place in the main window, and the
    // manager inside it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.DockedForm() == &reportsPane && manager.isVisible(); }, Patience));
    ASSERT_EQ(manager.ListViewReportsTab->count(), 2);
    const QRect standard = manager.ListViewReportsTab->visualItemRect(manager.ListViewReportsTab->item(0));
    ASSERT_TRUE(ClickAt(*manager.ListViewReportsTab->viewport(), standard.center()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager.SelectedReport() && manager.ListViewPages->topLevelItemCount() == 1; }, Patience));
    EXPECT_TRUE(manager.LabelSelectedReport->text().contains(QStringLiteral("Histogram and Run Chart")));
    Screenshot(main, "report-manager-docked");

    // ---- Edit on a page of the user's report (standard reports are
    // read-only): the design window over the main window.
    ASSERT_EQ(manager.ListViewReports->count(), 1);
    const QRect own = manager.ListViewReports->visualItemRect(manager.ListViewReports->item(0));
    ASSERT_TRUE(ClickAt(*manager.ListViewReports->viewport(), own.center()));
    // ListMode is part of the condition because the standard report clicked before also left a
    // selected report with one page; without it the wait could pass on that old state.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager.ListMode == 1 && manager.SelectedReport() && manager.ListViewPages->topLevelItemCount() == 1; },
        Patience));
    const QRect page = manager.ListViewPages->visualItemRect(manager.ListViewPages->topLevelItem(0));
    ASSERT_TRUE(ClickAt(*manager.ListViewPages->viewport(), page.center()));
    // Edit acts on the selected page, so the selection must have arrived before the button is
    // clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.SelectedPageRow() == 0; }, Patience));
    QToolButton *edit = ButtonOf(*manager.ToolBarPage, manager.ActionEditPage);
    ASSERT_NE(edit, nullptr);
    bool shown = false;
    // Installed before Edit is clicked, as the click leads straight to this callback. If the
    // dialog is never exposed, it returns early, shown stays false and the test fails at the end.
    f.Env.Prompts->OnShowModal = [&](QDialog &dialog) {
        // The scripted prompt service does not run the window's own loop:
        // it is shown here, looked at and closed.
        dialog.resize(1100, 760);
        dialog.move(60, 40);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return;
        // Records that the dialog belongs to the main window, not merely that it appeared.
        shown = dialog.parentWidget() == &main;
        Screenshot(main, "page-design-over-main");
        dialog.hide();
    };
    // The answer the prompt service gives for the dialog: closed without accepting.
    f.Env.Prompts->ModalResults.push_back(QDialog::Rejected);
    ASSERT_TRUE(ClickAt(*edit, edit->rect().center()));
    // The logged name proves that Edit opened the page design window; shown alone would be set by
    // any dialog over the main window.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.Env.Prompts->Dialogs.contains(f.Program->PageDesign()->objectName()); }, Patience));
    EXPECT_TRUE(shown);
}

} // namespace ReportsInAWindowTest
