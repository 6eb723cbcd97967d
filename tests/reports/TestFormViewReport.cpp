// The report preview as the batch viewer uses it: template pages built from
// the chosen reports and the batches, the page it opens on, the page list
// growing while a long report is laid out, and the outputs a user starts
// from it, read back by poppler (pdfinfo, pdftotext, pdftoppm).
#include "ReportHostTestSupport.h"
#include "ReportTestSupport.h"

#include "core/text/UnitCommaText.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "platform/UnitShellExecute.h"
#include "reports/UnitFormViewReport.h"
#include "reports/UnitReportOutput.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/pages/UnitPageItemMemo.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QListView>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace FormViewReportTest {

using namespace ReportTest;

// A page of a type with the given batch columns; a box on it shows the
// batch range it was given.
TPage *AddPage(TReport &report, int type, int columns = 1)
{
    // Pages of type 1 are the inner pages that the preview repeats for batches; types 0 and 2 come
    // out once, at the place where they were added. The columns value says how many batches one
    // inner page takes.
    TPage *page = report.AddPage();
    page->Property(QStringLiteral("PageType")).SetAsInteger(type);
    page->Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(columns);
    // These two values give the upright sheet that later tests measure: a page width of 210 and
    // 595 x 842 points in the PDF. Other values would break those expectations.
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
    page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    return page;
}

TPageItem *AddMemo(TPage &page, const QString &text, double top)
{
    // Positions are in millimetres, so the memo runs from 20 to 190 on a sheet 210 wide. No caller
    // deletes the returned item.
    TPageItem *memo = CreatePageItem(QStringLiteral("TPageItemMemo"), page);
    memo->Property(QStringLiteral("Left")).SetAsFloat(20);
    memo->Property(QStringLiteral("Top")).SetAsFloat(top);
    memo->Property(QStringLiteral("Width")).SetAsFloat(170);
    memo->Property(QStringLiteral("Height")).SetAsFloat(15);
    memo->Property(QStringLiteral("Text")).SetAsString(text);
    return memo;
}

void SaveReport(TReport &report, const QString &file)
{
    report.SaveToFile(file);
}

// The host's My Reports list read from its folder, in name order.
void ListMine(TTestReportHost &host)
{
    // The list is the host's own, taken by reference, so the preview finds the result there. Save
    // the report files before calling this, because the folder is read just once here.
    TFileList &mine = host.MyReports();
    ScanFolder(host.CustomReportsFolder(), mine);
    // Going backwards keeps the indexes still to be visited valid: a deletion shifts only the
    // entries behind it, and those have been checked already.
    for (int i = mine.Count() - 1; i >= 0; --i)
        if (mine.GetItem(i)->FileType != FileTypes::Report)
            mine.Delete(i);
    mine.Sort(0, 1);
    // Loading comes last, so that only the entries that passed the filter are read.
    for (int i = 0; i < mine.Count(); ++i)
        mine.GetItem(i)->Load();
}

void ChooseStandard(const QStringList &names)
{
    // The setting's name ends in the current language code, so a choice belongs to one language.
    // Call this before LoadReportChoices, which takes the choice from the settings. The list is
    // stored as comma text.
    Settings().GetSetting(QStringLiteral("SelectedStandardReports") + GetLanguageCode())->SetAsString(
        ListToCommaText(names));
}

void ChooseCustom(const QStringList &names)
{
    // Works like ChooseStandard but under a separate setting, so both kinds of report can be
    // chosen together.
    Settings().GetSetting(QStringLiteral("SelectedCustomReports") + GetLanguageCode())->SetAsString(
        ListToCommaText(names));
}

void AddBatches(TBatchFile &file, int count)
{
    // Each batch gets ten readings that start ten higher than those of the batch before: 100, 110,
    // 120 and so on. The names count from 1, which the tests use to tell which batch a page shows.
    for (int i = 0; i < count; ++i)
        FillBatch(*file.Batches->Add(), QStringLiteral("Batch %1").arg(i + 1), 10, 100 + 10 * i, 1);
}

struct TPageShape
{
    int Type;
    // Compared by address, so two lists with equal contents still differ. That separates pages
    // showing the file's whole list from pages with a list of their own.
    TBatchList *List;
    int First;
    int Last;
    bool operator==(const TPageShape &) const = default;
};

std::vector<TPageShape> ShapesOf(const TReport &report)
{
    // Pages without a batch list get 0 for both indexes, whatever the page holds, so that
    // comparisons don't depend on values that mean nothing there.
    std::vector<TPageShape> shapes;
    for (int i = 0; i < report.Count(); ++i) {
        const TPage &p = *report.GetPage(i);
        shapes.push_back({p.PageType(), p.BatchList, p.BatchList ? p.FirstBatchIndex : 0,
                          p.BatchList ? p.LastBatchIndex : 0});
    }
    return shapes;
}

TEST(FormViewReport, InnerPagesRepeatForGroupsOfBatchesAndForEachBatch)
{
    // The guard is declared first and therefore destroyed last, after the preview that works with
    // the host.
    THostGuard host;
    TReport report;
    // With five batches this gives one opening page, three pages for groups of two (2 + 2 + 1),
    // five single-batch pages and one closing page: ten in all.
    AddPage(report, 0);
    AddPage(report, 1, 2);
    AddPage(report, 1, 1);
    AddPage(report, 2);
    SaveReport(report, host->BarReportsFolder() + QStringLiteral("Five.tsr"));
    host->LoadBarReports();
    ChooseStandard({QStringLiteral("Five")});

    TFormViewReport preview;
    // The batches must be in the file before LoadReportChoices, because the template pages are
    // built from them. FinishLayout then completes the layout without waiting for the event loop.
    AddBatches(preview.BatchFile(), 5);
    preview.LoadReportChoices();
    preview.FinishLayout();

    TBatchList *all = preview.BatchFile().Batches.get();
    const auto shapes = ShapesOf(preview.TemplateReport());
    // An assertion rather than an expectation: the fixed indexes below would run past the end of a
    // shorter vector.
    ASSERT_EQ(shapes.size(), 10u);
    EXPECT_EQ(shapes[0], (TPageShape{0, nullptr, 0, 0}));
    EXPECT_EQ(shapes[1], (TPageShape{1, all, 0, 1}));
    EXPECT_EQ(shapes[2], (TPageShape{1, all, 2, 3}));
    // The last group holds the one batch left over, so its first and last index are equal.
    EXPECT_EQ(shapes[3], (TPageShape{1, all, 4, 4}));
    for (int k = 0; k < 5; ++k) {
        // The single-batch pages follow the four before them, at indexes 4 to 8. Each has a list
        // of its own with one batch in it, not a range within the shared list.
        const TPage &p = *preview.TemplateReport().GetPage(4 + k);
        ASSERT_TRUE(p.BatchList);
        EXPECT_NE(p.BatchList, all);
        ASSERT_EQ(p.BatchList->Count(), 1);
        EXPECT_EQ(p.BatchList->GetItem(0)->Name, QStringLiteral("Batch %1").arg(k + 1)) << "single-batch page " << k;
    }
    EXPECT_EQ(shapes[9], (TPageShape{2, nullptr, 0, 0}));
    // Nothing on these pages runs over, so the output has one page for each template page. Page
    // numbers start at 1 while indexes start at 0.
    EXPECT_EQ(preview.OutputReport().Count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(preview.OutputReport().GetPage(i)->PageNumber, i + 1);
    // It opens on the first inner page.
    EXPECT_EQ(preview.SelectedPage(), 1);
}

TEST(FormViewReport, StandardReportPagesComeBeforeTheUsersAndTheChoiceIsKept)
{
    THostGuard host;
    TReport standard;
    AddPage(standard, 0);
    AddPage(standard, 1);
    AddPage(standard, 2);
    SaveReport(standard, host->BarReportsFolder() + QStringLiteral("Coating Summary.tsr"));
    TReport other;
    // A report with a closing page alone, so that switching to it changes the page count clearly:
    // it adds one page however many batches there are.
    AddPage(other, 2);
    SaveReport(other, host->BarReportsFolder() + QStringLiteral("Other.tsr"));
    TReport mine;
    AddPage(mine, 0);
    AddPage(mine, 1);
    AddPage(mine, 2);
    // The narrower width marks this page as the user's. Both reports have the same page types, so
    // without it page 4 could not be told from page 0.
    mine.GetPage(0)->Property(QStringLiteral("PageWidth")).SetAsFloat(100);
    SaveReport(mine, host->CustomReportsFolder() + QStringLiteral("Mine.tsr"));
    host->LoadBarReports();
    ListMine(*host);
    ChooseStandard({QStringLiteral("Coating Summary")});
    ChooseCustom({QStringLiteral("Mine")});

    TFormViewReport preview;
    AddBatches(preview.BatchFile(), 2);
    preview.LoadReportChoices();
    preview.FinishLayout();
    // There is a button for each standard report, chosen or not; the user's report gets none.
    ASSERT_EQ(preview.ReportButtons().size(), 2u);
    EXPECT_TRUE(preview.ReportButtons()[0]->isChecked());
    EXPECT_FALSE(preview.ReportButtons()[1]->isChecked());
    const TReport &t = preview.TemplateReport();
    ASSERT_EQ(t.Count(), 8); // 1 + 2 + 1 of the standard report, then 1 + 2 + 1 of the user's
    EXPECT_EQ(t.GetPage(0)->PageWidth(), 210.0);
    EXPECT_EQ(t.GetPage(4)->PageWidth(), 100.0);
    EXPECT_EQ(t.GetPage(3)->PageType(), 2);
    EXPECT_EQ(t.GetPage(4)->PageType(), 0);
    // The name joins the chosen reports as comma text, which puts quotes round a name with a space
    // in it.
    EXPECT_EQ(preview.OutputReport().ReportName, QStringLiteral("\"Coating Summary\",Mine"));

    // The other standard report down instead: at most one is.
    preview.ReportButtons()[1]->trigger();
    EXPECT_FALSE(preview.ReportButtons()[0]->isChecked());
    // One page from the report just chosen and four from the user's, which stays chosen. The
    // template is rebuilt within the trigger itself, so FinishLayout isn't needed before reading
    // it.
    EXPECT_EQ(preview.TemplateReport().Count(), 1 + 4);
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("SelectedStandardReports") + GetLanguageCode())->GetAsString(),
              QStringLiteral("Other"));
}

// Long captions (as in German) and a narrow window: every standard report
// keeps a whole button in sight, in list order, before anything else; the
// rest of the bar wraps below it and the pages start under the bar.
TEST(FormViewReport, EveryStandardReportStaysInSightAtAnyWidth)
{
    THostGuard host;
    const QStringList names = {QStringLiteral("Histogramm und Verlaufskurve"), QStringLiteral("Verteilungsdiagramme"),
                               QStringLiteral("Schichtdicke nach Messstelle und Zeitraum")};
    for (const QString &name : names) {
        TReport report;
        AddPage(report, 1);
        SaveReport(report, host->BarReportsFolder() + name + QStringLiteral(".tsr"));
    }
    host->LoadBarReports();
    ChooseStandard({names[0]});

    TFormViewReport preview;
    AddBatches(preview.BatchFile(), 1);
    preview.LoadReportChoices();
    preview.FinishLayout();
    ASSERT_EQ(preview.ReportButtons().size(), 3u);
    // Finds the button through its default action, since the preview exposes the actions and not
    // their widgets. It returns null if no button carries the action, which callers must check.
    auto buttonOf = [&](const QAction *action) -> QToolButton * {
        for (QToolButton *b : preview.findChildren<QToolButton *>())
            if (b->defaultAction() == action)
                return b;
        return nullptr;
    };
    // Maps a widget into the preview's coordinates. Rectangles of widgets with different parents
    // can be compared only after this.
    auto rectOf = [&](const QWidget *w) { return QRect(w->mapTo(&preview, QPoint()), w->size()); };

    // The design size of the docked tab, then ever narrower down to about
    // the longest caption with the combo beside nothing.
    for (const int width : {1100, 800, 600, 420, 320}) {
        SCOPED_TRACE(width);
        preview.resize(width, 600);
        preview.show();
        // Applies the new size at once. Otherwise the geometry read below could still be that of
        // the width before.
        preview.layout()->activate();
        // A default QRect is invalid, which lets the first button skip the order check. It is
        // reset for each width, as the rows may break differently.
        QRect previous;
        for (QAction *action : preview.ReportButtons()) {
            QToolButton *button = buttonOf(action);
            ASSERT_NE(button, nullptr) << action->text().toStdString();
            EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
            const QRect r = rectOf(button);
            EXPECT_TRUE(preview.rect().contains(r)) << action->text().toStdString();
            EXPECT_GE(r.width(), button->sizeHint().width()) << "caption cut: " << action->text().toStdString();
            // Reading order: right of the one before on its row, or on a row below.
            if (previous.isValid())
                EXPECT_TRUE((r.top() == previous.top() && r.left() > previous.right()) ||
                            r.top() > previous.bottom())
                    << action->text().toStdString();
            previous = r;
        }
        // Nothing on the bar lies over anything else, and the outputs stay.
        QList<QRect> taken;
        // Direct children only: a nested widget, such as one inside the combo box, lies over its
        // parent by nature and would be counted as an overlap.
        for (QWidget *child : preview.ToolBarViewReport->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) {
                const QRect r = rectOf(child);
                EXPECT_TRUE(preview.rect().contains(r)) << child->metaObject()->className();
                // Comparing with the rectangles gathered so far covers each pair once and never
                // compares a widget with itself.
                for (const QRect &other : taken)
                    EXPECT_FALSE(r.intersects(other)) << child->metaObject()->className();
                taken << r;
            }
        QToolButton *pdf = buttonOf(preview.ActionGeneratePDF);
        ASSERT_NE(pdf, nullptr);
        EXPECT_TRUE(pdf->isVisible());
        const QRect bar = rectOf(preview.ToolBarViewReport);
        for (const QRect &r : taken)
            EXPECT_LE(r.bottom(), bar.bottom());
        EXPECT_GE(rectOf(preview.PageDesignerMain).top(), bar.bottom());
        // However many rows the bar needs, more than 100 of the 600 pixels of height must be left
        // for the pages.
        EXPECT_GT(preview.PageDesignerMain->height(), 100);
    }
    preview.hide();
}

TEST(FormViewReport, OpensOnTheFirstInnerPageOrTheFirstPageOrNone)
{
    THostGuard host;
    TReport noInner;
    AddPage(noInner, 0);
    AddPage(noInner, 2);
    SaveReport(noInner, host->BarReportsFolder() + QStringLiteral("A.tsr"));
    host->LoadBarReports();

    TFormViewReport preview;
    AddBatches(preview.BatchFile(), 1);
    // An empty choice is stored after the preview exists but before LoadReportChoices, which is
    // early enough because the choice is read there.
    ChooseStandard({});
    preview.LoadReportChoices();
    preview.FinishLayout();
    EXPECT_EQ(preview.OutputReport().Count(), 0);
    // With no pages the selection is -1, and the editor shows a page without items.
    EXPECT_EQ(preview.SelectedPage(), -1);
    EXPECT_EQ(preview.PreviewEditor().Page().Count(), 0);
    EXPECT_EQ(preview.ListViewPages->model()->rowCount(), 0);

    // Pressing the button chooses the report and builds it, so LoadReportChoices isn't needed a
    // second time. FinishLayout is, because the output pages are read next.
    preview.ReportButtons()[0]->trigger();
    preview.FinishLayout();
    EXPECT_EQ(preview.OutputReport().Count(), 2);
    EXPECT_EQ(preview.SelectedPage(), 0) << "a report without inner pages is shown from page 0";
    EXPECT_EQ(preview.ListViewPages->currentIndex().row(), 0);
}

TEST(FormViewReport, ASingleBatchGrowingByLiveReadingsFollowsOntoItsNewLastPage)
{
    THostGuard host;
    TReport report;
    TPage *inner = AddPage(report, 1);
    TPageItem *flow = CreatePageItem(QStringLiteral("TPageItemTestFlow"), *inner);
    // The item asks for three pages, so one template page becomes three output pages.
    flow->Property(QStringLiteral("PagesNeeded")).SetAsInteger(3);
    SaveReport(report, host->BarReportsFolder() + QStringLiteral("Flow.tsr"));
    host->LoadBarReports();
    ChooseStandard({QStringLiteral("Flow")});

    TFormViewReport preview;
    AddBatches(preview.BatchFile(), 1);
    // The file name is set before the first build, so the second build below is for the same file.
    preview.BatchFile().FileName = QStringLiteral("/data/Live.tsb");
    preview.LoadReportChoices();
    preview.FinishLayout();
    ASSERT_EQ(preview.OutputReport().Count(), 3);
    EXPECT_EQ(preview.SelectedPage(), 0);
    // The preview must stand on the last page here: the point is that someone watching the newest
    // readings is carried on to the page added after them.
    preview.SelectPage(2); // the last inner page

    // The live readings made the item need one page more.
    host->BarReports().GetItem(0)->Report.get();
    // Changes the loaded report in the host's list, not the saved file. BuildReport makes its
    // template from this object, so the new page count takes effect without loading again.
    auto *t = dynamic_cast<TReport *>(host->BarReports().GetItem(0)->Report.get());
    t->GetPage(0)->GetItem(0)->Property(QStringLiteral("PagesNeeded")).SetAsInteger(4);
    preview.BuildReport();
    preview.FinishLayout();
    ASSERT_EQ(preview.OutputReport().Count(), 4);
    // Index 2 was the last of three pages; index 3 is the last of four.
    EXPECT_EQ(preview.SelectedPage(), 3);

    // Another file keeps the page number it was on.
    preview.SelectPage(1);
    preview.BatchFile().FileName = QStringLiteral("/data/Other.tsb");
    preview.BuildReport();
    preview.FinishLayout();
    EXPECT_EQ(preview.SelectedPage(), 1);
}

TEST(FormViewReport, ALongReportShowsItsFirstPageAtOnceAndListsTheRestAsTheyAreLaidOut)
{
    THostGuard host;
    TReport report;
    AddPage(report, 0);
    TPage *inner = AddPage(report, 1);
    TPageItem *flow = CreatePageItem(QStringLiteral("TPageItemTestFlow"), *inner);
    // Enough pages that the layout can't be done before LoadReportChoices returns. With the
    // opening page the total is 3001.
    flow->Property(QStringLiteral("PagesNeeded")).SetAsInteger(3000);
    SaveReport(report, host->BarReportsFolder() + QStringLiteral("Long.tsr"));
    host->LoadBarReports();
    ChooseStandard({QStringLiteral("Long")});

    TFormViewReport preview;
    preview.resize(800, 600);
    preview.show();
    AddBatches(preview.BatchFile(), 1);
    preview.LoadReportChoices();
    ASSERT_TRUE(preview.LayingOut()) << "laid out whole before anything showed";
    // The first inner page can be shown while later ones are still being laid out, so the preview
    // need not wait to open on it.
    EXPECT_EQ(preview.SelectedPage(), 1);
    EXPECT_GT(preview.PreviewEditor().Page().Count(), 0);
    EXPECT_LT(preview.OutputReport().Count(), 3001);
    // Outputs stay disabled during the layout, since a PDF made now would lack the pages still to
    // come.
    EXPECT_FALSE(preview.ActionGeneratePDF->isEnabled());
    // The rest of the layout runs from the event loop, so events have to be processed for it to
    // get any further.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !preview.LayingOut(); }));
    EXPECT_EQ(preview.OutputReport().Count(), 3001);
    EXPECT_EQ(preview.ListViewPages->model()->rowCount(), 3001);
    // Pages added behind the selected one leave the selection where it was.
    EXPECT_EQ(preview.SelectedPage(), 1);
    EXPECT_TRUE(preview.ActionGeneratePDF->isEnabled());
    // Pages far down are materialised when they are shown.
    preview.SelectPage(2950);
    EXPECT_TRUE(preview.OutputReport().GetPage(2950)->Materialised);
    // The editor's page carries its number, which is one more than the index given to SelectPage.
    EXPECT_EQ(preview.PreviewEditor().Page().PageNumber, 2951);
    // The rows on show get their thumbnails, one at a time.
    EXPECT_TRUE(ProcessEventsUntil([&] { return preview.ThumbnailDrawn(2950); }));
}

// ---- Outputs -------------------------------------------------------------------

QString PdfText(const QString &file)
{
    // The final dash makes pdftotext write to standard output, which is caught in this buffer. A
    // failure returns a message as the text, so that the tests' assertions fail and print it.
    QByteArray out;
    if (!RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, out, 30000))
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(out);
}

QString PdfInfo(const QString &file)
{
    // Given a page range, pdfinfo lists a size for each page instead of one for the document.
    // PageSizes relies on those lines.
    QByteArray out;
    if (!RunProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                QStringLiteral("99"), file},
                    out, 30000))
        return QStringLiteral("pdfinfo failed");
    return QString::fromUtf8(out);
}

QStringList PageSizes(const QString &info)
{
    // The multiline option lets the anchor match at the start of each line. Only the figures are
    // captured, as in "595 x 842", without the unit or a paper name after it.
    QStringList sizes;
    const QRegularExpression re(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+ x [\\d.]+) pts"),
                                QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(info); it.hasNext();)
        sizes << it.next().captured(1);
    return sizes;
}

QImage RenderPage(const QString &pdf, int page, const QString &prefix)
{
    // The singlefile option leaves the page number out of the file name, so the image is found at
    // the prefix plus ".png". A failed run gives a null image, which callers must check before
    // reading pixels.
    QByteArray out;
    if (!RunProgram(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QString::number(page),
                     QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     pdf, prefix},
                    out, 30000))
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

// A summary report: a memo with the batch's name and its mean on an inner
// page, one page per batch.
void MakeSummaryReport(TTestReportHost &host)
{
    // This local report serves only to write the file; the host then loads its own copy, so the
    // order is save, load, choose.
    TReport report;
    AddPage(report, 0);
    TPage *inner = AddPage(report, 1);
    // The names in square brackets are replaced by the batch's values at layout, which the tests
    // confirm by searching the PDF text.
    AddMemo(*inner, QStringLiteral("Batch: [BatchID]"), 20);
    AddMemo(*inner, QStringLiteral("Mean: [MeanAverage]"), 40);
    ReportTest::AddBox(*inner, 20, 80, 60, 40);
    SaveReport(report, host.BarReportsFolder() + QStringLiteral("Summary.tsr"));
    host.LoadBarReports();
    ChooseStandard({QStringLiteral("Summary")});
}

TEST(FormViewReport, PdfOfTheReportHoldsTheBatchAndPrintingToAPdfFileGivesTheSamePages)
{
    THostGuard host;
    MakeSummaryReport(*host);
    TFormViewReport preview;
    preview.resize(800, 600);
    preview.show();
    TBatchItem *batch = preview.BatchFile().Batches->Add();
    // Eleven readings from 250 in steps of 2 end at 270, which puts the mean at 260. The PDF text
    // must contain that number.
    FillBatch(*batch, QStringLiteral("Tank 7 north"), 11, 250, 2); // mean 260
    preview.LoadReportChoices();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !preview.LayingOut(); }));
    ASSERT_EQ(preview.OutputReport().Count(), 2);
    ASSERT_TRUE(preview.ActionGeneratePDF->isEnabled());

    const QString pdf = host->Path(QStringLiteral("Report.pdf"));
    // Queues the file name that the next save dialog will return. An entry must be there before
    // the action is triggered.
    host->SaveNames.push_back(pdf);
    preview.ActionGeneratePDF->trigger();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << host->Messages.join(u'\n').toStdString();
    EXPECT_EQ(Settings().GetSetting(QStringLiteral("LastPDFFile"))->GetAsString(), pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Tank 7 north"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("260"))) << text.toStdString();
    const QString info = PdfInfo(pdf);
    // The word boundary keeps a count such as 20 from passing as 2.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
    EXPECT_EQ(PageSizes(info), (QStringList{QStringLiteral("595 x 842"), QStringLiteral("595 x 842")}));

    // The same file again: asked, and No leaves it as it was.
    const QByteArray before = ReadBytes(pdf);
    host->SaveNames.push_back(pdf);
    host->Answers.push_back(QMessageBox::No);
    preview.ActionGeneratePDF->trigger();
    EXPECT_EQ(host->Messages.last(), QStringLiteral("Would you like to replace the existing file?"));
    EXPECT_EQ(ReadBytes(pdf), before);

    // Printed through a printer that writes a PDF file: the same pages.
    const QString printed = host->Path(QStringLiteral("Printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    // The preview gets a reference to the local printer through this function, so the printer must
    // stay alive until the last print is done.
    preview.Printer = [&printer]() -> QPrinter & { return printer; };
    // The print action's state is worked out anew now that the printer has been replaced.
    preview.UpdateActions();
    ASSERT_TRUE(preview.ActionPrint->isEnabled());
    // Plays the user's part while the dialog is up. It checks that the range offered is the whole
    // report, pages 1 to 2, and then accepts. The cast to a reference throws if another kind of
    // dialog is shown.
    host->OnShowModal = [](QDialog &dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("PrintDialogReport"));
        auto &print = dynamic_cast<QPrintDialog &>(dialog);
        EXPECT_EQ(print.printer()->fromPage(), 1);
        EXPECT_EQ(print.printer()->toPage(), 2);
        return int(QDialog::Accepted);
    };
    preview.ActionPrint->trigger();
    ASSERT_TRUE(QFileInfo::exists(printed)) << host->Messages.join(u'\n').toStdString();
    const QString printedInfo = PdfInfo(printed);
    EXPECT_EQ(PageSizes(printedInfo), PageSizes(info));
    const QString printedText = PdfText(printed);
    EXPECT_TRUE(printedText.contains(QStringLiteral("Tank 7 north")));
    EXPECT_TRUE(printedText.contains(QStringLiteral("260")));
    for (int page = 1; page <= 2; ++page) {
        // Separate prefixes keep the two renderings from overwriting each other. They are compared
        // by size and by one pixel rather than whole, as the two routes need not give identical
        // pixels.
        const QImage a = RenderPage(pdf, page, host->Path(QStringLiteral("a%1").arg(page)));
        const QImage b = RenderPage(printed, page, host->Path(QStringLiteral("b%1").arg(page)));
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());
        // The box 20 mm in and 80 mm down, red on both.
        const QPoint inBox(int((20 + 30) / 25.4 * 50), int((80 + 20) / 25.4 * 50));
        // At 50 dots per inch the middle of the box, 50 mm across and 100 mm down, falls on pixel
        // (98, 196). Page 1 is the opening page and has no box.
        if (page == 2) {
            EXPECT_EQ(QColor(a.pixel(inBox)), QColor(Qt::red));
            EXPECT_EQ(QColor(b.pixel(inBox)), QColor(Qt::red));
        }
    }
}

TEST(FormViewReport, RtfAndClipboardFromTheActions)
{
    THostGuard host;
    MakeSummaryReport(*host);
    TFormViewReport preview;
    preview.resize(800, 600);
    preview.show();
    AddBatches(preview.BatchFile(), 2);
    preview.LoadReportChoices();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !preview.LayingOut(); }));
    const QString rtf = host->Path(QStringLiteral("Report.rtf"));
    host->SaveNames.push_back(rtf);
    preview.ActionGenerateRTF->trigger();
    const QByteArray bytes = ReadBytes(rtf);
    EXPECT_TRUE(bytes.startsWith("{\\rtf1")) << host->Messages.join(u'\n').toStdString();
    // One picture for each page: the opening page and one for each of the two batches.
    EXPECT_EQ(bytes.count("\\pict"), 3);
    // A cancelled dialog writes nothing.
    preview.ActionGenerateRTF->trigger();
    // The name queue is empty by now, so the second save dialog counts as cancelled. The check
    // also shows that the first save raised no message.
    EXPECT_TRUE(host->Messages.isEmpty());
}

TEST(FormViewReport, TheOutputsWaitForThePanelsAndTheLayout)
{
    THostGuard host;
    MakeSummaryReport(*host);
    TFormViewReport preview;
    AddBatches(preview.BatchFile(), 1);
    preview.LoadReportChoices();
    preview.FinishLayout();
    // The layout is finished here, so the hidden window is the one thing left that can hold the
    // outputs back.
    preview.UpdateActions();
    EXPECT_FALSE(preview.ActionGeneratePDF->isEnabled()) << "not on show";
    preview.show();
    preview.UpdateActions();
    EXPECT_TRUE(preview.ActionGeneratePDF->isEnabled());
    // Mail is made available first, so that the later check on the email action can fail only
    // because of the panels.
    preview.SetMailAvailable(true);
    preview.UpdateActions();
    EXPECT_TRUE(preview.ActionEmail->isEnabled());
    // Hiding the panels blocks the outputs that write or send a file, but copying to the clipboard
    // stays possible.
    host->PanelsVisible = false;
    preview.UpdateActions();
    EXPECT_FALSE(preview.ActionGeneratePDF->isEnabled());
    EXPECT_FALSE(preview.ActionGenerateRTF->isEnabled());
    EXPECT_FALSE(preview.ActionEmail->isEnabled());
    EXPECT_TRUE(preview.ActionCopy->isEnabled());
}

} // namespace FormViewReportTest
