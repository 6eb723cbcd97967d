// The report windows where the user meets them: the report manager docked
// for the "Reports" node with the window's report buttons, the page design
// window it opens, and the report preview in the batch viewer's "Reports"
// tab, whose standard report of a downloaded batch goes to PDF and to a
// printer through the window's toolbar. PDFs are read back with poppler.
#include "tests/app/TestProgramInTheWindow.h"

#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/reports/UnitPaneReports.h"
#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"
#include "platform/UnitShellExecute.h"
#include "reports/UnitFormReports.h"
#include "reports/UnitFormViewReport.h"
#include "reports/designer/UnitFormPageDesign.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitReport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace ReportsInTheWindowTest {

// A batch as a gauge download leaves it: readings around 100 um with limits.
const std::vector<double> Readings = {101.3, 98.7, 104.2, 99.9, 102.6, 97.4, 100.8, 103.5, 96.1, 105.0, 99.2, 101.7};

// Stores the twelve readings as one batch file. The array holds micrometres and a batch holds
// millimetres, so each value is divided by 1000: 101.3 is stored as 0.1013. The tests look for the
// description "Hull plate 3" and for the mean of these readings in the finished report, so a
// change here must be carried over to those expectations.
void WriteDownloadedBatch(const QString &path)
{
    TBatchItem b;
    b.Description = QStringLiteral("Hull plate 3");
    b.BatchType = 3;
    b.BatchUnits = 0;
    b.BatchResolution = 1;
    b.GaugeTypeID = QStringLiteral("VOSTREL_ASPEN_MK4");
    b.GaugeSerialNumber = QStringLiteral("AM4-20417");
    b.CreationDate = 45000.375;
    b.UpdateDate = 45000.5;
    // The limits are millimetres too, 98 and 104 um. Two readings (97.4 and 96.1) fall below them
    // and two (104.2 and 105.0) above, so the batch has readings on both sides of the permitted
    // range.
    b.SetLowLimit(0.098);
    b.SetLowLimitApplied(true);
    b.SetHighLimit(0.104);
    b.SetHighLimitApplied(true);
    // The rows are made first because the setters in the loop address them by index.
    b.SetRowCount(int(Readings.size()));
    for (int i = 0; i < int(Readings.size()); ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, Readings[size_t(i)] / 1000.0);
    }
    // Counted after the loop, when every row has its type and value; the number goes into the file
    // with the batch.
    b.Readings = b.CountedReadings();
    b.SaveToFile(path);
}

// Runs a command line tool and returns its output as text. A failed run does not stop the test
// here: the text "pdftotext failed" comes back instead, so the caller's search fails and prints
// the reason.
QString Poppler(const QString &program, const QStringList &args)
{
    QByteArray out;
    if (!RunProgram(program, args, out, 30000))
        return program + QStringLiteral(" failed");
    return QString::fromUtf8(out);
}

// Returns one "width x height" text per page, in page order. pdfinfo lists the size of single
// pages only when it is given a page range, hence -f 1 and -l 99; pages after the 99th would not
// be listed. The line "Page 1 size: 595 x 842 pts (A4)" gives "595 x 842". If the tool fails, no
// line matches and the list is empty.
QStringList PageSizes(const QString &pdf)
{
    const QString info = Poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("99"), pdf});
    QStringList sizes;
    // The multiline option lets ^ match at the start of each output line; without it only the very
    // first line could match.
    const QRegularExpression re(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+ x [\\d.]+) pts"),
                                QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(info); it.hasNext();)
        sizes << it.next().captured(1);
    return sizes;
}

// The window's toolbar button that runs `action` (a pane's action), among
// the buttons the selected node shows.
QToolButton *ToolbarButtonOf(TFormMain &main, QAction *action)
{
    // A button that exists but is not shown for the selected node counts as missing. Callers
    // therefore check for null before they click.
    if (!main.VisibleToolActions().contains(action))
        return nullptr;
    const QList<QToolButton *> buttons = main.ToolButtonsOf(action);
    return buttons.isEmpty() ? nullptr : buttons.first();
}

// Collects the captions in list order, so comparing the result checks the order of the entries as
// well as their names.
QStringList Rows(const QListWidget &list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

// Adds to the base fixture a Downloads folder and a shell handler that records documents instead
// of opening them. SetUp does not start the program: each test first writes the batches and
// settings it wants present at start-up and then calls Start itself.
class ReportsInTheWindow : public TProgramInTheWindowTest
{
protected:
    // The base runs first because it sets Data. Downloads is made before the program starts, since
    // ShowDownloads expects to find its node in the tree.
    void SetUp() override
    {
        TProgramInTheWindowTest::SetUp();
        QDir().mkpath(Data + QStringLiteral("Downloads"));
        // Returning true reports the request as handled. The handler that was installed before is
        // kept for TearDown.
        FPreviousShell = SetShellHandler([this](const TShellRequest &request) {
            Opened << request.Target;
            return true;
        });
    }
    // Hides the base's Start. A fatal assertion in the base returns only from that function and
    // may leave Main null, so the wrapper macro is needed to stop here before Main is used.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(TProgramInTheWindowTest::Start());
        Main->resize(1400, 800);
    }
    // The program ends while the recording handler is still installed, so a request made during
    // shutdown lands in Opened as well. The handler is then replaced before the fixture goes,
    // because its lambda holds this. The base calls Finish a second time, which finds no program
    // and does nothing more.
    void TearDown() override
    {
        Finish();
        SetShellHandler(FPreviousShell);
        TProgramInTheWindowTest::TearDown();
    }
    QString CustomFolder() const { return Main->GetCustomReportsFolder(); }

    QStringList Opened; // documents the program asked the desktop to open

private:
    TShellHandler FPreviousShell;
};

TEST_F(ReportsInTheWindow, TheReportsNodeDocksTheManagerWhoseReportsTheToolbarMakesAndTheDesignWindowEdits)
{
    Start();
    {
        // A report of the user's own, made while the program runs.
        TReport own;
        own.AddPage()->Property(QStringLiteral("PageType")).SetAsInteger(0);
        own.SaveToFile(CustomFolder() + QStringLiteral("Site survey.tsr"));
    }
    Main->TreeViewMain->setCurrentItem(Main->ReportsNode);
    TPaneReports *pane = Program->Reports();
    // Docking may need several turns of the event loop, so both conditions are waited for: the
    // pane is the docked form, and it is really shown.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Main->DockedForm() == pane && pane->isVisible(); }, 10000));
    TFormReports &form = pane->Form();
    // Standard reports and the user's own are in separate lists. Comparing whole lists also proves
    // that the new file did not slip in among the standard ones.
    EXPECT_EQ(Rows(*form.ListViewReportsTab),
              (QStringList{QStringLiteral("Histogram and Run Chart"), QStringLiteral("Distribution Charts")}));
    EXPECT_EQ(Rows(*form.ListViewReports), QStringList{QStringLiteral("Site survey")});

    // The window's "New Report" button is the manager's: a new file of the
    // user's, listed.
    QToolButton *newReport = ToolbarButtonOf(*Main, form.ActionNewReport);
    ASSERT_NE(newReport, nullptr);
    ASSERT_TRUE(newReport->isEnabled());
    newReport->click();
    EXPECT_TRUE(QFileInfo::exists(CustomFolder() + QStringLiteral("New.tsr")));
    EXPECT_TRUE(Rows(*form.ListViewReports).contains(QStringLiteral("New")));
    // Only the presence of these buttons is checked, not whether they are enabled, which may
    // depend on the selection.
    for (TPaneAction role : {TPaneAction::DeleteReport, TPaneAction::RenameReport, TPaneAction::CopyReport,
                             TPaneAction::PasteReport})
        EXPECT_NE(ToolbarButtonOf(*Main, pane->PaneAction(role)), nullptr) << int(role);

    // Edit opens the program's page design window on the chosen page,
    // through the prompt service, over the main window.
    form.SelectReportByPath(CustomFolder() + QStringLiteral("Site survey.tsr"));
    ASSERT_NE(form.SelectedReport(), nullptr);
    form.SelectPageRow(0);
    // Filled by the callback while the window is being shown. The cast leaves it null if some
    // other dialog appears, and the comparison below then fails.
    TFormPageDesign *design = nullptr;
    Env->Prompts->OnShowModal = [&](QDialog &dialog) { design = qobject_cast<TFormPageDesign *>(&dialog); };
    // The answer is queued before the trigger, because the action asks for it while it runs; the
    // window closes as cancelled.
    Env->Prompts->ModalResults.push_back(QDialog::Rejected);
    form.ActionEditPage->trigger();
    EXPECT_EQ(design, Program->PageDesign());
    ASSERT_NE(design, nullptr);
    // A widget with a parent is normally part of the parent's window. Being its own window() while
    // having Main as parent makes it a separate window that belongs to the main one.
    EXPECT_EQ(design->window(), design);
    EXPECT_EQ(design->parentWidget(), Main);
    EXPECT_EQ(design->PageIndex, 0);
    EXPECT_EQ(design->ReportFile->FileName, CustomFolder() + QStringLiteral("Site survey.tsr"));
}

TEST_F(ReportsInTheWindow, ADownloadedBatchsStandardReportGoesToPdfAndToAPrinterFromTheViewersReportsTab)
{
    WriteDownloadedBatch(Data + QStringLiteral("Downloads/Hull 3.tsb"));
    // Index 3 is the Reports tab, the same index the next test chooses by hand. Set before the
    // start, it lets the viewer come up with the preview docked once the batch is selected.
    Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(3);
    Start();
    ShowDownloads();
    Select(QStringLiteral("Hull 3.tsb"));
    TFormLocal &pane = *Program->Local();
    TFormViewBatch &viewer = *pane.FormViewBatch;
    ASSERT_EQ(pane.PreviewForm(), &viewer);
    TFormViewReport &preview = *Program->ViewReport();
    ASSERT_EQ(viewer.DockedTab(), &preview);
    ASSERT_TRUE(preview.isVisible());

    // One button per standard report; the batch is the one selected.
    QStringList buttons;
    for (QAction *button : preview.ReportButtons())
        buttons << button->text();
    ASSERT_EQ(buttons, (QStringList{QStringLiteral("Histogram and Run Chart"), QStringLiteral("Distribution Charts")}));
    ASSERT_EQ(preview.BatchFile().Batches->Count(), 1);
    preview.ReportButtons()[0]->trigger();
    // The layout goes on after the trigger has returned, so the page count means something only
    // once LayingOut is false.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !preview.LayingOut(); }, 10000));
    ASSERT_EQ(preview.OutputReport().Count(), 1);

    // PDF through the window's toolbar; the file is opened afterwards.
    QToolButton *pdfButton = ToolbarButtonOf(*Main, preview.ActionGeneratePDF);
    ASSERT_NE(pdfButton, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return pdfButton->isEnabled(); }, 10000));
    const QString pdf = Env->Path(QStringLiteral("Hull 3 report.pdf"));
    // The scripted answer to the save dialog. The record of file dialogs is emptied as well, so
    // the count of 1 below belongs to this click alone.
    Env->Prompts->SaveFile = pdf;
    Env->Prompts->FileDialogs.clear();
    pdfButton->click();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << Env->Prompts->Messages.join(u'\n').toStdString();
    ASSERT_EQ(Env->Prompts->FileDialogs.size(), 1);
    EXPECT_TRUE(Env->Prompts->FileDialogs[0].startsWith(QStringLiteral("Save PDF Report As|")));
    EXPECT_EQ(Opened, QStringList{pdf});
    // The last argument "-" sends the text to standard output. With -layout a label and its value
    // stay on one line, which the search for the mean relies on.
    const QString text =
        Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // "Hull 3" comes from the file name and "Hull plate 3" from the description. Neither text
    // contains the other, so both must be in the report.
    EXPECT_TRUE(text.contains(QStringLiteral("Hull 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hull plate 3"))) << text.toStdString();
    // (sum 1210.4 over 12 readings, one decimal)
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Mean:\\s+100\\.9\\b")))) << text.toStdString();
    // 595 x 842 points is A4 in portrait; a list with one entry also proves there is one page.
    EXPECT_EQ(PageSizes(pdf), QStringList{QStringLiteral("595 x 842")});

    // Printed through a printer that writes a PDF file: the same page.
    const QString printed = Env->Path(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    // The return type is spelled out because a lambda would otherwise return by value, and a
    // QPrinter cannot be copied. The lambda refers to the local printer, so it is taken out again
    // after the click.
    preview.Printer = [&printer]() -> QPrinter & { return printer; };
    preview.UpdateActions();
    QToolButton *printButton = ToolbarButtonOf(*Main, preview.ActionPrint);
    ASSERT_NE(printButton, nullptr);
    ASSERT_TRUE(printButton->isEnabled());
    Env->Prompts->OnShowModal = [](QDialog &dialog) { EXPECT_NE(qobject_cast<QPrintDialog *>(&dialog), nullptr); };
    printButton->click();
    preview.Printer = nullptr;
    ASSERT_TRUE(QFileInfo::exists(printed)) << Env->Prompts->Messages.join(u'\n').toStdString();
    // The size of pdf was compared with a fixed text above, so equality here also fixes the
    // printed page as a single A4 sheet.
    EXPECT_EQ(PageSizes(printed), PageSizes(pdf));
    const QString printedText =
        Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printed, QStringLiteral("-")});
    EXPECT_TRUE(printedText.contains(QRegularExpression(QStringLiteral("Mean:\\s+100\\.9\\b"))))
        << printedText.toStdString();
    EXPECT_TRUE(printedText.contains(QStringLiteral("Hull plate 3")));
}

TEST_F(ReportsInTheWindow, ThePreviewFollowsTheSelectedBatchAndLeavesTheTabsOtherwiseAlone)
{
    WriteDownloadedBatch(Data + QStringLiteral("Downloads/Hull 3.tsb"));
    {
        TBatchItem other;
        other.Description = QStringLiteral("Deck coat");
        other.BatchType = 3;
        other.SetRowCount(3);
        for (int i = 0; i < 3; ++i) {
            other.SetReadingType(i, TReadingTypeSet{rtReading});
            other.SetReading(i, 0.3 + i * 0.01);
        }
        other.Readings = 3;
        other.SaveToFile(Data + QStringLiteral("Downloads/Deck.tsb"));
    }
    Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(0);
    Start();
    ShowDownloads();
    Select(QStringLiteral("Hull 3.tsb"));
    TFormViewBatch &viewer = *Program->Local()->FormViewBatch;
    TFormViewReport &preview = *Program->ViewReport();
    EXPECT_EQ(viewer.DockedTab(), viewer.FormViewHeader);
    EXPECT_FALSE(preview.isVisible());
    // The Reports tab chosen: the preview docks with the shown batch.
    viewer.VostTabPreview->SetTabIndex(3);
    ASSERT_EQ(viewer.DockedTab(), &preview);
    ASSERT_EQ(preview.BatchFile().Batches->Count(), 1);
    EXPECT_EQ(preview.BatchFile().Batches->GetItem(0)->Description, QStringLiteral("Hull plate 3"));
    Select(QStringLiteral("Deck.tsb"));
    // The viewer takes up the new selection through the event loop. The count is tested before the
    // first item is read, so an empty list met on the way is not indexed.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return preview.BatchFile().Batches->Count() == 1 &&
                   preview.BatchFile().Batches->GetItem(0)->Description == QStringLiteral("Deck coat");
        },
        10000));
    EXPECT_EQ(viewer.DockedTab(), &preview);
    // Back to the header: the preview goes, the header comes.
    viewer.VostTabPreview->SetTabIndex(0);
    EXPECT_EQ(viewer.DockedTab(), viewer.FormViewHeader);
    EXPECT_FALSE(preview.isVisible());
}

// The batches the build ships hold coating thicknesses as every batch does
// (millimetres): the report sample a page is designed with and the samples.
TEST(ShippedTemplates, SampleBatchesHoldMicrometreThicknessesInMillimetres)
{
    const QString root = QStringLiteral(TESSALY_TEMPLATES) + QStringLiteral("/Data/EN/");
    // Mean and limits are written in micrometres for reading; Batch is the index within the file,
    // since one of the files holds two batches that are checked.
    const struct
    {
        const char *File;
        int Batch;
        double Mean, Low, High; // um
    } cases[] = {
        {"Data/Samples/Tank 1.tsb", 0, 250, 200, 300},
        {"Data/Samples/Tank 2.tsb", 0, 265, 200, 300},
        {"Settings/Report Batch.tsd", 0, 120, 100, 150},
        {"Settings/Report Batch.tsd", 1, 240, 200, 300},
    };
    for (const auto &c : cases) {
        TBatchFile file;
        file.LoadFromFile(root + QLatin1String(c.File));
        // Guards the index used next: for Batch 1 the file must hold at least two batches.
        ASSERT_GT(file.Batches->Count(), c.Batch) << c.File;
        const TBatchItem &b = *file.Batches->GetItem(c.Batch);
        // The factor 1000 turns millimetres into micrometres. The mean may be off by 5 percent,
        // for Tank 1 between 237.5 and 262.5, while the limits must match exactly but for
        // rounding. A file that held micrometres would miss by a factor of 1000.
        EXPECT_NEAR(b.GetMean() * 1000.0, c.Mean, 0.05 * c.Mean) << c.File;
        EXPECT_NEAR(b.LowLimit * 1000.0, c.Low, 1e-6) << c.File;
        EXPECT_NEAR(b.HighLimit * 1000.0, c.High, 1e-6) << c.File;
    }
}

} // namespace ReportsInTheWindowTest
