// Layout of templates into output pages, and the outputs read back by
// programs this project did not write: poppler's pdfinfo and pdftoppm, Qt's
// JPEG reader, LibreOffice for the RTF document, Python's XML parser and
// librsvg for the clipboard's SVG.
#include "ReportTestSupport.h"
#include "tests/common/TestExternalTools.h"

#include "platform/UnitShellExecute.h"
#include "reports/UnitReportLayout.h"
#include "reports/UnitReportOutput.h"
#include "reports/pages/UnitReport.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace ReportOutputTest {

using namespace ReportTest;

// An item that needs a number of output pages and remembers how far it got;
// draws a box whose width says which of its pages this is.
class TPageItemTestFlow : public TPageItem
{
public:
    explicit TPageItemTestFlow(TPage &page) : TPageItem(page)
    {
        Properties().Add(QStringLiteral("PagesNeeded"), pkInteger, 1);
        Properties().Add(QStringLiteral("FailOnPage"), pkInteger, 0);
        Properties().SortByName();
        SetUniqueName(QStringLiteral("Flow"));
    }
    QString ClassName() const override { return QStringLiteral("TPageItemTestFlow"); }
    int Progress = 0;
    static inline int Drawn = 0;
    void Assign(const TPersistent &source) override
    {
        TPageItem::Assign(source);
        if (const auto *s = dynamic_cast<const TPageItemTestFlow *>(&source))
            Progress = s->Progress;
    }
    void ResetPages() override
    {
        TPageItem::ResetPages();
        Progress = 0;
    }
    void CompletePage() override
    {
        ++Progress;
        Complete = Progress >= Property(QStringLiteral("PagesNeeded")).GetAsInteger();
    }
    void Draw() override
    {
        ++Drawn;
        if (Property(QStringLiteral("FailOnPage")).GetAsInteger() == Progress + 1)
            throw Exception(QStringLiteral("cannot draw this page"));
        if (QPainter *canvas = Page().Canvas()) {
            FillPixelRect(*canvas, Page().MmRectToPixels(Left(), Top(), Width() * (Progress + 1) / 10.0, Height()),
                          QColor(0, 0, 200));
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(std::max(1, Page().MmToPixelY(8) - Page().MmToPixelY(0)));
            canvas->setFont(font);
            canvas->setPen(Qt::black);
            canvas->drawText(Page().MmToPixelX(Left()), Page().MmToPixelY(Top() + Height() + 10),
                             QStringLiteral("Page %1").arg(Progress + 1));
        }
    }
};

const TPageItemRegistration<TPageItemTestFlow> Registration(u"TPageItemTestFlow");

// An item that, while it is drawn, puts a folder where the output's file
// is to appear: the document is written in full but cannot take its name.
class TPageItemTestBlocker : public TPageItem
{
public:
    explicit TPageItemTestBlocker(TPage &page) : TPageItem(page) { SetUniqueName(QStringLiteral("Blocker")); }
    QString ClassName() const override { return QStringLiteral("TPageItemTestBlocker"); }
    static inline QString BlockedPath;
    void Draw() override
    {
        if (!BlockedPath.isEmpty())
            QDir().mkpath(BlockedPath);
        TPageItem::Draw();
    }
};

const TPageItemRegistration<TPageItemTestBlocker> BlockerRegistration(u"TPageItemTestBlocker");

TPage *AddA4Page(TReport &report, int orientation = 1)
{
    TPage *page = report.AddPage();
    page->Property(QStringLiteral("PageOrientation")).SetAsInteger(orientation);
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
    return page;
}

TPageItemTestFlow *AddFlow(TPage &page, int pagesNeeded)
{
    auto *flow = page.CreateItem<TPageItemTestFlow>();
    flow->Property(QStringLiteral("Left")).SetAsFloat(20);
    flow->Property(QStringLiteral("Top")).SetAsFloat(30);
    flow->Property(QStringLiteral("Width")).SetAsFloat(150);
    flow->Property(QStringLiteral("Height")).SetAsFloat(40);
    flow->Property(QStringLiteral("PagesNeeded")).SetAsInteger(pagesNeeded);
    return flow;
}

TPageItemTestFlow *FlowOf(const TPage &page)
{
    for (int i = 0; i < page.Count(); ++i)
        if (auto *f = dynamic_cast<TPageItemTestFlow *>(page.GetItem(i)))
            return f;
    return nullptr;
}

// "Page n size: w x h pts" of every page, from poppler's pdfinfo.
QStringList PdfPageSizes(const QString &file, int pages)
{
    QByteArray out;
    if (!RunProgram(QStringLiteral("pdfinfo"),
                    {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), file},
                    out, 30000))
        return {QStringLiteral("pdfinfo failed")};
    QStringList sizes;
    const QRegularExpression re(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
        const auto m = it.next();
        sizes << m.captured(1) + u'x' + m.captured(2);
    }
    return sizes;
}

int PdfPageCount(const QString &file)
{
    QByteArray out;
    if (!RunProgram(QStringLiteral("pdfinfo"), {file}, out, 30000))
        return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Share of pixels whose colours differ by more than the tolerance.
double DifferingShare(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

TEST(ReportLayout, PagesWithoutFlowingItemsGiveOnePageEach)
{
    TReport Template;
    for (int i = 0; i < 3; ++i)
        AddBox(*AddA4Page(Template), 10, 10, 20, 20);
    Template.AddPage(); // no items at all: still one page
    TReport out;
    out.Expand(Template);
    ASSERT_EQ(out.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out.GetPage(i)->TemplateIndex, i);
    // Page 0 is the only checkpoint; the others get their items on demand.
    EXPECT_TRUE(out.GetPage(0)->Materialised);
    EXPECT_FALSE(out.GetPage(1)->Materialised);
    out.MaterialisePages(Template, 0, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(out.GetPage(i)->Materialised) << i;
        EXPECT_EQ(out.GetPage(i)->Count(), i < 3 ? 1 : 0) << i;
    }
}

TEST(ReportLayout, LongFlowKeepsCheckpointsAndMaterialisesFromTheNearest)
{
    TReport Template;
    TPage *t = AddA4Page(Template);
    AddFlow(*t, 250);
    AddBox(*t, 0, 0, 5, 5);
    TReport out;
    out.Expand(Template);
    ASSERT_EQ(out.Count(), 250);
    for (int i = 0; i < 250; ++i) {
        const bool checkpoint = i % 100 == 0;
        EXPECT_EQ(out.GetPage(i)->Materialised, checkpoint) << i;
        EXPECT_EQ(out.GetPage(i)->Count(), checkpoint ? 2 : 0) << i;
        EXPECT_DOUBLE_EQ(out.GetPage(i)->PageWidth(), 210.0) << i;
    }
    EXPECT_EQ(FlowOf(*out.GetPage(100))->Progress, 100);

    out.MaterialisePages(Template, 150, 151);
    EXPECT_TRUE(out.GetPage(150)->Materialised);
    EXPECT_TRUE(out.GetPage(151)->Materialised);
    EXPECT_FALSE(out.GetPage(149)->Materialised);
    EXPECT_FALSE(out.GetPage(152)->Materialised);
    EXPECT_EQ(FlowOf(*out.GetPage(150))->Progress, 150);
    EXPECT_EQ(FlowOf(*out.GetPage(151))->Progress, 151);
    EXPECT_EQ(out.GetPage(151)->PageNumber, 152);

    out.MaterialisePages(Template, 50, 50);
    EXPECT_EQ(FlowOf(*out.GetPage(50))->Progress, 50);
    EXPECT_EQ(out.GetPage(50)->TemplateIndex, 0);
    // Asking again for materialised pages changes nothing.
    out.MaterialisePages(Template, 50, 50);
    EXPECT_EQ(FlowOf(*out.GetPage(50))->Progress, 50);
}

TEST(ReportLayout, TemplatePagesFollowEachOther)
{
    TReport Template;
    AddFlow(*AddA4Page(Template), 2);
    AddA4Page(Template, 2);
    AddFlow(*AddA4Page(Template), 3);
    TReport out;
    out.Expand(Template);
    ASSERT_EQ(out.Count(), 6);
    const int expected[] = {0, 0, 1, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out.GetPage(i)->TemplateIndex, expected[i]) << i;
    EXPECT_DOUBLE_EQ(out.GetPage(2)->PageWidth(), 297.0);
}

// An output's last page is the replay's own page, handed over instead of
// copied: it must be the page a copy would have been, on any template page.
TEST(ReportLayout, TheLastPageHandedOverIsThePageACopyWouldBe)
{
    TReport Template;
    TPage *first = AddA4Page(Template);
    AddFlow(*first, 3);
    AddBox(*first, 150, 200, 30, 30);
    TPage *second = AddA4Page(Template, 2);
    AddFlow(*second, 2);
    AddBox(*second, 10, 10, 20, 20);
    TReport out;
    out.Expand(Template);
    ASSERT_EQ(out.Count(), 5);

    struct TSeen
    {
        QImage Image;
        int PageNumber, TemplateIndex, Items, Progress;
        double Width;
        bool Materialised;
    };
    const auto seen = [](TPage &page) {
        QImage image(600, 600, QImage::Format_RGB32);
        DrawPageOnImage(page, image);
        return TSeen{image, page.PageNumber, page.TemplateIndex, page.Count(), FlowOf(page)->Progress,
                     page.PageWidth(), page.Materialised};
    };
    for (const int last : {2, 4}) {
        TLayoutReplay copied(Template);
        TPage scratch;
        for (int j = 0; j <= last; ++j)
            copied.Step(j, scratch);
        const TSeen copy = seen(scratch);

        TLayoutReplay handed(Template);
        for (int j = 0; j < last; ++j)
            handed.Step(j, scratch);
        const std::unique_ptr<TPage> page = handed.TakeLast(last);
        const TSeen own = seen(*page);
        EXPECT_EQ(own.PageNumber, last + 1);
        EXPECT_EQ(own.PageNumber, copy.PageNumber);
        EXPECT_EQ(own.TemplateIndex, copy.TemplateIndex);
        EXPECT_EQ(own.Items, copy.Items);
        EXPECT_EQ(own.Progress, copy.Progress);
        EXPECT_EQ(own.Width, copy.Width);
        EXPECT_TRUE(own.Materialised);
        EXPECT_TRUE(own.Image == copy.Image) << last;
        // The replay goes on from an empty page; the template keeps its items.
        EXPECT_EQ(handed.Work().Count(), 0);
        EXPECT_EQ(Template.GetPage(0)->Count(), 2);
        EXPECT_EQ(Template.GetPage(1)->Count(), 2);
    }
}

class ReportOutputFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TPage *first = AddA4Page(Template);
        AddFlow(*first, 3);
        AddBox(*first, 150, 200, 30, 30);
        AddA4Page(Template, 2);
        Output.Expand(Template);
        ASSERT_EQ(Output.Count(), 4);
    }
    QString Path(const QString &name) const { return Dir.filePath(name); }
    QTemporaryDir Dir;
    TReport Template;
    TReport Output;
};

TEST_F(ReportOutputFiles, PdfHasEveryPageAtItsSizeAndLooksLikeThePage)
{
    const QString file = Path(QStringLiteral("report.pdf"));
    Output.ExportPdf(Template, false, file, QStringLiteral("Sample"));
    EXPECT_EQ(PdfPageCount(file), 4);
    EXPECT_EQ(PdfPageSizes(file, 4),
              (QStringList{u"595x842"_qs, u"595x842"_qs, u"595x842"_qs, u"842x595"_qs}));

    // Page 2 as poppler draws it, against the same page drawn to an image.
    QByteArray ignored;
    ASSERT_TRUE(RunProgram(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                            QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), file,
                            Path(QStringLiteral("page"))},
                           ignored, 30000));
    QImage rendered(Path(QStringLiteral("page-2.png")));
    ASSERT_FALSE(rendered.isNull());
    TReport copy;
    copy.Expand(Template);
    copy.MaterialisePages(Template, 1, 1);
    QImage drawn(rendered.size(), QImage::Format_RGB32);
    DrawPageOnImage(*copy.GetPage(1), drawn);
    rendered = rendered.convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(DifferingShare(rendered, drawn, 48), 0.01);
    // The bar of the flowing item's second page: 2/10 of 150 mm from 20 mm.
    EXPECT_EQ(rendered.pixelColor(MmToPdfPoints(20) + 5, MmToPdfPoints(40)), QColor(0, 0, 200));
    EXPECT_EQ(rendered.pixelColor(MmToPdfPoints(20 + 30) + 3, MmToPdfPoints(40)), QColor(Qt::white));
}

TEST_F(ReportOutputFiles, JpegPagesAreNamedAndSizedByTheirLongerSide)
{
    QStringList files;
    Output.ExportJpegPages(Template, Path(QStringLiteral("report")), files);
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("report_1.jpg"));
    EXPECT_EQ(QFileInfo(files[3]).fileName(), QStringLiteral("report_4.jpg"));
    EXPECT_EQ(QImageReader(files[0]).size(), QSize(724, 1024));
    EXPECT_EQ(QImageReader(files[3]).size(), QSize(1024, 724));
    EXPECT_EQ(QImageReader(files[1]).format(), "jpeg");
    EXPECT_EQ(QDir(Dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 4);
}

TEST_F(ReportOutputFiles, RtfHoldsOnePicturePerPage)
{
    const QString file = Path(QStringLiteral("report.rtf"));
    Output.ExportRtf(Template, false, file);
    const QString text = QString::fromLatin1(ReadBytes(file));
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\\rtf")));
    EXPECT_EQ(text.count(QStringLiteral("\\wmetafile8")), 4);
    EXPECT_TRUE(text.contains(QStringLiteral("\\picwgoal11906")) || text.contains(QStringLiteral("\\picwgoal")));
}

// LibreOffice lays the RTF document out as a word processor would: one page
// per report page at the report page's size, each showing its picture.
TEST_F(ReportOutputFiles, RtfOpensInLibreOfficeWithEveryPageAndItsPicture)
{
    using namespace TestExternalTools;
    const QString soffice = FindTool(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString rtf = Path(QStringLiteral("report.rtf"));
    Output.ExportRtf(Template, false, rtf);
    // A private profile keeps parallel runs apart.
    const TToolResult converted =
        RunTool(soffice,
                {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                 QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")),
                 QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                 Path(QStringLiteral("out")), rtf},
                {}, 180000);
    ASSERT_EQ(converted.ExitCode, 0) << converted.Describe().toStdString();
    const QString pdf = Path(QStringLiteral("out/report.pdf"));
    ASSERT_EQ(PdfPageCount(pdf), 4);
    // Twips round the millimetres: within a point of A4 either way round.
    const QStringList sizes = PdfPageSizes(pdf, 4);
    ASSERT_EQ(sizes.size(), 4) << sizes.join(u' ').toStdString();
    for (int p = 0; p < 4; ++p) {
        const QStringList wh = sizes[p].split(u'x');
        const double w = wh.value(0).toDouble();
        const double h = wh.value(1).toDouble();
        EXPECT_NEAR(p < 3 ? w : h, 595.3, 1.0) << p << " " << sizes[p].toStdString();
        EXPECT_NEAR(p < 3 ? h : w, 841.9, 1.0) << p << " " << sizes[p].toStdString();
    }

    QByteArray ignored;
    ASSERT_TRUE(RunProgram(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"), pdf,
                            Path(QStringLiteral("page"))},
                           ignored, 30000));
    // Each page as LibreOffice shows it, against the page drawn to an image.
    TReport copy;
    copy.Expand(Template);
    copy.MaterialisePages(Template, 0, 3);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        QImage rendered(Path(QStringLiteral("page-%1.png").arg(p + 1)));
        ASSERT_FALSE(rendered.isNull());
        rendered = rendered.convertToFormat(QImage::Format_RGB32);
        QImage drawn(rendered.size(), QImage::Format_RGB32);
        DrawPageOnImage(*copy.GetPage(p), drawn);
        EXPECT_LT(DifferingShare(rendered, drawn, 64), 0.02);
    }
    // The flowing item's bar on page 3 (3/10 of 150 mm from 20 mm) and the
    // red box beside it; page 4 has no items.
    const QImage third(Path(QStringLiteral("page-3.png")));
    const auto mmToPx = [](double mm) { return int(mm / 25.4 * 36); };
    const QColor bar = third.pixelColor(mmToPx(40), mmToPx(50));
    EXPECT_LT(bar.red(), 60);
    EXPECT_GT(bar.blue(), 150);
    EXPECT_GT(third.pixelColor(mmToPx(70), mmToPx(50)).lightness(), 245);
    const QColor box = third.pixelColor(mmToPx(165), mmToPx(215));
    EXPECT_GT(box.red(), 200);
    EXPECT_LT(box.blue(), 60);
}

TEST_F(ReportOutputFiles, FailedOutputsLeaveNoUnfinishedFile)
{
    FlowOf(*Template.GetPage(0))->Property(QStringLiteral("FailOnPage")).SetAsInteger(3);
    // An earlier document of the same name stays as it was.
    const QString pdf = Path(QStringLiteral("old.pdf"));
    WriteBytes(pdf, "earlier");
    EXPECT_THROW(Output.ExportPdf(Template, false, pdf, QStringLiteral("x")), Exception);
    EXPECT_EQ(ReadBytes(pdf), QByteArray("earlier"));
    const QString rtf = Path(QStringLiteral("new.rtf"));
    EXPECT_THROW(Output.ExportRtf(Template, false, rtf), Exception);
    EXPECT_FALSE(QFile::exists(rtf));
    QStringList files;
    EXPECT_THROW(Output.ExportJpegPages(Template, Path(QStringLiteral("j")), files), Exception);
    EXPECT_EQ(files.size(), 2);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("j_3.jpg"))));
    // Nothing leaves behind a temporary file either.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 3) << QDir(Dir.path()).entryList().join(u' ').toStdString();

    FlowOf(*Template.GetPage(0))->Property(QStringLiteral("FailOnPage")).SetAsInteger(0);
    const QString nowhere = Path(QStringLiteral("missing/folder/report"));
    EXPECT_THROW(Output.ExportPdf(Template, false, nowhere + u".pdf", QString()), EReportOutputError);
    EXPECT_THROW(Output.ExportJpegPages(Template, nowhere, files), EReportOutputError);
    EXPECT_THROW(Output.ExportRtf(Template, false, nowhere + u".rtf"), Exception);
}

// The last step of an output (the finished document taking its name) can
// fail too: that is an error for the caller, and no file stands there.
TEST(ReportOutputFinalWrite, AFailedLastWriteIsReportedNotTakenAsDone)
{
    QTemporaryDir dir;
    TReport Template;
    AddA4Page(Template)->CreateItem<TPageItemTestBlocker>();
    TReport output;
    output.Expand(Template);
    QStringList jpegs;
    // Each output in a folder of its own.
    const struct
    {
        const char *what;
        const char *blocked;
        std::function<void(const QString &folder)> run;
    } cases[] = {
        {"RTF", "report.rtf", [&](const QString &f) { output.ExportRtf(Template, false, f + u"/report.rtf"); }},
        {"PDF", "report.pdf",
         [&](const QString &f) { output.ExportPdf(Template, false, f + u"/report.pdf", QStringLiteral("t")); }},
        {"JPEG", "pages_1.jpg", [&](const QString &f) { output.ExportJpegPages(Template, f + u"/pages", jpegs); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QString::fromLatin1(c.what));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString blocked = folder + u'/' + QString::fromLatin1(c.blocked);
        TPageItemTestBlocker::BlockedPath = blocked;
        EXPECT_THROW(c.run(folder), Exception);
        TPageItemTestBlocker::BlockedPath.clear();
        EXPECT_TRUE(QFileInfo(blocked).isDir());
        // Neither the document nor what it was written into is left.
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        QDir(blocked).removeRecursively();
        // Unblocked, the same output succeeds.
        c.run(folder);
        EXPECT_TRUE(QFileInfo(blocked).isFile());
    }
}

// A page size read from a file can be anything a number can be. Every
// output gives a page of a size a page can have: never 0 points, never a
// size that wrapped round (which used to come out as a Letter page).
TEST(ReportOutputSizes, AbsurdPageSidesGiveAPageAPdfCanHave)
{
    QTemporaryDir dir;
    const struct
    {
        const char *width;
        const char *points;
    } fromFile[] = {{"1e12", "14400"}, {"1e308", "14400"}, {"0", "3"}, {"1e-300", "3"}, {"NaN", "3"},
                    {"-210", "3"}, {"210", "595"}};
    auto check = [&dir](TReport &Template, const QString &expectedWidth, const std::string &what) {
        SCOPED_TRACE(what);
        TReport output;
        output.Expand(Template);
        ASSERT_EQ(output.Count(), 1);
        const QString pdf = dir.filePath(QStringLiteral("sized.pdf"));
        output.ExportPdf(Template, false, pdf, QStringLiteral("t"));
        EXPECT_EQ(PdfPageSizes(pdf, 1), QStringList{expectedWidth + QStringLiteral("x842")});
        // The printer gets the same size, to within its own rounding.
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        PrintReport(output, Template, QStringLiteral("t"), 1, 1, printer);
        const QStringList sizes = PdfPageSizes(printed, 1);
        ASSERT_EQ(sizes.size(), 1);
        EXPECT_NEAR(sizes[0].split(u'x')[0].toDouble(), expectedWidth.toDouble(), 1.0) << sizes[0].toStdString();
        EXPECT_NEAR(sizes[0].split(u'x')[1].toDouble(), 842, 1.0) << sizes[0].toStdString();
        // Pictures of the page stay of a size an image can have.
        QStringList jpegs;
        output.ExportJpegPages(Template, dir.filePath(QStringLiteral("sized")), jpegs);
        ASSERT_EQ(jpegs.size(), 1);
        const QSize jpeg = QImageReader(jpegs[0]).size();
        EXPECT_EQ(std::max(jpeg.width(), jpeg.height()), 1024);
        EXPECT_GE(std::min(jpeg.width(), jpeg.height()), 1);
        output.ExportRtf(Template, false, dir.filePath(QStringLiteral("sized.rtf")));
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("sized.rtf"))).size() > 0);
    };
    for (const auto &c : fromFile) {
        const QString file = dir.filePath(QStringLiteral("sized.tsr"));
        WriteBytes(file, QByteArray("<?xml version=\"1.0\"?>\r\n<Report><ReadOnly>0</ReadOnly><Pages><Page><Properties>"
                                    "<PageWidth>") + c.width +
                             "</PageWidth><PageHeight>297</PageHeight><PageType>0</PageType>"
                             "<PageOrientation>1</PageOrientation><PaperSize>0</PaperSize>"
                             "<BatchColumnsPerPage>1</BatchColumnsPerPage></Properties>"
                             "<PageItems><PageItem><PageItemType>TPageItemTestBox</PageItemType><PageItemDetails>"
                             "<Left>10</Left><Top>10</Top><Width>50</Width><Height>50</Height>"
                             "</PageItemDetails></PageItem></PageItems></Page></Pages></Report>\r\n");
        TReport Template;
        Template.LoadFromFile(file);
        check(Template, QString::fromLatin1(c.points), std::string("file width ") + c.width);
    }
    // Values no file text may give, set directly.
    const struct
    {
        double width;
        const char *points;
    } direct[] = {{std::numeric_limits<double>::quiet_NaN(), "3"},
                  {std::numeric_limits<double>::infinity(), "14400"},
                  {-std::numeric_limits<double>::infinity(), "3"}};
    for (const auto &c : direct) {
        TReport Template;
        TPage *page = AddA4Page(Template);
        page->Property(QStringLiteral("PaperSize")).SetAsInteger(0);
        page->Property(QStringLiteral("PageWidth")).SetAsFloat(c.width);
        check(Template, QString::fromLatin1(c.points), "width " + std::to_string(c.width));
    }
    EXPECT_DOUBLE_EQ(OutputPageSideMm(210), 210);
    EXPECT_EQ(MmToPdfPoints(MinPageSideMm), 3);
    EXPECT_EQ(MmToPdfPoints(MaxPageSideMm), 14400);
}

TEST_F(ReportOutputFiles, PrintingARangeLaysOutTheEarlierPagesButDrawsOnlyTheRange)
{
    const QString file = Path(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    TPageItemTestFlow::Drawn = 0;
    PrintReport(Output, Template, QStringLiteral("Tessaly Report"), 2, 4, printer);
    EXPECT_EQ(TPageItemTestFlow::Drawn, 2); // pages 2 and 3 carry the item; 4 is the landscape page
    EXPECT_EQ(PdfPageCount(file), 3);
    EXPECT_EQ(PdfPageSizes(file, 3), (QStringList{u"595x842"_qs, u"595x842"_qs, u"842x595"_qs}));

    TPageItemTestFlow::Drawn = 0;
    const QString one = Path(QStringLiteral("one.pdf"));
    printer.setOutputFileName(one);
    PrintReport(Output, Template, QStringLiteral("Tessaly Report"), 3, 3, printer);
    EXPECT_EQ(TPageItemTestFlow::Drawn, 1);
    EXPECT_EQ(PdfPageCount(one), 1);
}

TEST_F(ReportOutputFiles, MissingOrFailingPrinterIsReported)
{
    QPrinter missing;
    missing.setOutputFormat(QPrinter::NativeFormat);
    missing.setPrinterName(QStringLiteral("Tessaly-no-such-printer"));
    EXPECT_THROW(PrintReport(Output, Template, QStringLiteral("t"), 1, 4, missing), EReportOutputError);

    QPrinter failing;
    failing.setOutputFormat(QPrinter::PdfFormat);
    failing.setOutputFileName(Path(QStringLiteral("missing/folder/p.pdf")));
    EXPECT_THROW(PrintReport(Output, Template, QStringLiteral("t"), 1, 4, failing), EReportOutputError);

    // A page that cannot be drawn ends the job with an error and no file.
    FlowOf(*Template.GetPage(0))->Property(QStringLiteral("FailOnPage")).SetAsInteger(2);
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(Path(QStringLiteral("broken.pdf")));
    EXPECT_THROW(PrintReport(Output, Template, QStringLiteral("t"), 1, 4, pdf), Exception);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("broken.pdf"))));
}

TEST_F(ReportOutputFiles, ClipboardGetsSvgAndPng)
{
    Output.CopyPageToClipboard(0);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), QSize(794, 1123)); // 210 x 297 mm at 96 pixels per inch

    // Python's XML parser takes the SVG as one well-formed document of the
    // page's size, and librsvg draws it as the bitmap shows the page.
    using namespace TestExternalTools;
    const QString svgFile = Path(QStringLiteral("page.svg"));
    WriteBytes(svgFile, svg);
    const TToolResult parsed = RunPython(
        {QStringLiteral("xml.etree.ElementTree")},
        QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                       "r = E.parse(sys.argv[1]).getroot()\n"
                       "print(r.tag.split('}')[-1], r.get('viewBox'), len(list(r.iter())))\n"),
        {svgFile});
    ASSERT_EQ(parsed.ExitCode, 0) << parsed.Describe().toStdString();
    const QStringList fields = QString::fromUtf8(parsed.Out).simplified().split(u' ');
    ASSERT_EQ(fields.size(), 6) << parsed.Out.toStdString();
    EXPECT_EQ(fields.mid(0, 5), (QStringList{u"svg"_qs, u"0"_qs, u"0"_qs, u"794"_qs, u"1123"_qs}));
    EXPECT_GT(fields[5].toInt(), 3); // more than the frame: the drawing's elements

    const QString rsvg = FindTool(QStringLiteral("rsvg-convert"));
    ASSERT_FALSE(rsvg.isEmpty()) << "rsvg-convert missing (scripts/setup.sh installs librsvg2-bin)";
    const QString png = Path(QStringLiteral("page-svg.png"));
    const TToolResult drawn = RunTool(rsvg, {QStringLiteral("--background-color=white"), QStringLiteral("-o"), png, svgFile});
    ASSERT_EQ(drawn.ExitCode, 0) << drawn.Describe().toStdString();
    QImage rendered(png);
    ASSERT_EQ(rendered.size(), image.size());
    rendered = rendered.convertToFormat(QImage::Format_RGB32);
    // Not blank: the flowing item's bar and the red box stand where the
    // bitmap has them, and the two agree but for edges and text.
    const auto mmToPx = [](double mm) { return int(mm / 25.4 * 96); };
    EXPECT_EQ(rendered.pixelColor(mmToPx(25), mmToPx(50)), QColor(0, 0, 200));
    EXPECT_EQ(rendered.pixelColor(mmToPx(165), mmToPx(215)), QColor(255, 0, 0));
    EXPECT_EQ(rendered.pixelColor(mmToPx(100), mmToPx(150)), QColor(Qt::white));
    EXPECT_LT(DifferingShare(rendered, image.convertToFormat(QImage::Format_RGB32), 64), 0.01);

    EXPECT_THROW(Output.CopyPageToClipboard(9), EReportOutputError);
}

} // namespace ReportOutputTest
