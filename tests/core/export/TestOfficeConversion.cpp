// LibreOffice opens what the exports write: the workbook and the XML
// spreadsheet converted to comma text, the RTF document to PDF with one page
// per picture drawn as the metafile says. Skipped where soffice is absent.
#include "core/export/UnitRTFExport.h"
#include "core/export/UnitWmfWriter.h"
#include "tests/common/TestExternalTools.h"
#include "tests/core/export/ExportFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace TestExternalTools;

namespace OfficeConversionTests {

QByteArray ReadOffice(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts files with soffice into outDir; a private profile keeps
// parallel runs apart.
void Convert(const QString &soffice, const QString &profile, const QString &to, const QStringList &files,
             const QString &outDir, const QString &inFilter = QString())
{
    QStringList args{"--headless", "--norestore", "-env:UserInstallation=file://" + profile, "--convert-to", to,
                     "--outdir", outDir};
    if (!inFilter.isEmpty())
        args << "--infilter=" + inFilter;
    const TToolResult r = RunTool(soffice, args + files, {}, 180000);
    ASSERT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
}

struct TWordBox
{
    double Left = -1;
    double Top = -1;
    double Width = -1;
};

// Words and their boxes (points) as poppler's pdftotext finds them.
QMap<QString, TWordBox> WordBoxes(const QString &pdf)
{
    QMap<QString, TWordBox> words;
    const TToolResult r = RunTool(FindTool("pdftotext"), {"-bbox", pdf, "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
    const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    for (auto it = re.globalMatch(QString::fromUtf8(r.Out)); it.hasNext();) {
        const auto m = it.next();
        words.insert(m.captured(4), {m.captured(1).toDouble(), m.captured(2).toDouble(),
                                     m.captured(3).toDouble() - m.captured(1).toDouble()});
    }
    return words;
}

} // namespace OfficeConversionTests

using namespace OfficeConversionTests;

TEST(OfficeConversion, WorkbookXmlSpreadsheetAndRtfOpenInLibreOffice)
{
    const QString soffice = FindTool("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir tmp;
    const QString profile = tmp.path() + "/profile";
    const QString out = tmp.path() + "/out";
    QDir().mkpath(out);

    TBatchList list;
    ExportFixtures::AddBatch(list, "Alpha", 3, 1);
    ExportFixtures::AddBatch(list, "Beta", 2);
    list.ExportToExcel("/storage/Data/", tmp.path() + "/book.xls", true);
    list.ExportToExcelXml("/storage/Data/", tmp.path() + "/sheet.xml", true);

    // Page 1 as metafile records, page 2 as one bitmap, landscape.
    TRTFExport rtf;
    rtf.BeginDocument(tmp.path() + "/report.rtf");
    TWmfWriter page(2100, 2970);
    page.SetPen(Qt::black, 5);
    page.SetBrush(QColor(255, 0, 0));
    page.Rectangle(QRect(200, 200, 1700, 1000));
    page.SetFont("Liberation Sans", 120);
    page.SetTextColor(Qt::black);
    page.TextOut(200, 1500, "Tessaly page one");
    rtf.AddPage(page.Bytes(), false, 210, 297);
    QImage bitmap(297, 210, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    for (int y = 0; y < 105; ++y)
        for (int x = 148; x < 297; ++x)
            bitmap.setPixel(x, y, qRgb(0, 0, 255));
    rtf.AddPage(WmfFromImage(bitmap, 2970, 2100), true, 297, 210);
    rtf.EndDocument();

    // One start of LibreOffice for all three; each goes to PDF.
    Convert(soffice, profile, "pdf", {tmp.path() + "/book.xls", tmp.path() + "/sheet.xml", tmp.path() + "/report.rtf"},
            out);
    for (const char *name : {"/book.pdf", "/sheet.pdf"}) {
        SCOPED_TRACE(name);
        const TToolResult cells = RunTool(FindTool("pdftotext"), {"-layout", out + name, "-"});
        ASSERT_EQ(cells.ExitCode, 0) << cells.Describe().toStdString();
        const QString text = QString::fromUtf8(cells.Out);
        for (const char *expected : {"Batch ID", "Alpha - Deck µ ½", "Beta - Deck µ ½", "Standard Deviation",
                                     "Note & <more> \"quoted\", comma", "Value \"0\""})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        const QStringList lines = text.split('\n');
        const auto readingLine = std::find_if(lines.begin(), lines.end(),
                                              [](const QString &l) { return l.simplified() == "3 3.3"; });
        EXPECT_NE(readingLine, lines.end()) << text.toStdString();
    }

    const QString pdf = out + "/report.pdf";
    const TToolResult info = RunTool(FindTool("pdfinfo"), {pdf});
    ASSERT_EQ(info.ExitCode, 0) << info.Describe().toStdString();
    EXPECT_TRUE(info.Out.contains("Pages:           2")) << info.Out.toStdString();
    const TToolResult text = RunTool(FindTool("pdftotext"), {pdf, "-"});
    EXPECT_TRUE(text.Out.contains("Tessaly page one")) << text.Out.toStdString();

    const TToolResult png = RunTool(FindTool("pdftoppm"), {"-r", "20", "-png", pdf, out + "/page"});
    ASSERT_EQ(png.ExitCode, 0) << png.Describe().toStdString();
    const QImage one(out + "/page-1.png");
    const QImage two(out + "/page-2.png");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    EXPECT_LT(one.width(), one.height());
    EXPECT_GT(two.width(), two.height());
    // The red rectangle of page 1 (20 % to 90 % across, 7 % to 40 % down).
    const QColor red = one.pixelColor(one.width() / 2, one.height() / 4);
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 60);
    EXPECT_EQ(one.pixelColor(one.width() / 2, one.height() * 3 / 4), QColor(Qt::white));
    // The blue quarter of page 2, top right.
    const QColor blue = two.pixelColor(two.width() * 3 / 4, two.height() / 4);
    EXPECT_GT(blue.blue(), 200);
    EXPECT_LT(blue.red(), 60);
    EXPECT_EQ(two.pixelColor(two.width() / 4, two.height() * 3 / 4), QColor(Qt::white));
}

// Metafile text as a reader of the format takes it: the font's height is
// the characters' height (a cell height would draw the text smaller), and a
// text of an odd number of characters is read as written, as is the record
// after it. LibreOffice draws the page; poppler measures the words.
TEST(OfficeConversion, MetafileTextKeepsItsSizeAndPlaceInLibreOffice)
{
    const QString soffice = FindTool("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir tmp;
    const QString out = tmp.path() + "/out";
    QDir().mkpath(out);

    // An A4 page in tenths of a millimetre; characters 20 mm high.
    TWmfWriter page(2100, 2970);
    page.SetFont("Liberation Sans", 200);
    page.SetTextColor(Qt::black);
    page.TextOut(200, 400, "Odd");
    page.TextOut(200, 1200, "Evenly");
    TRTFExport rtf;
    rtf.BeginDocument(tmp.path() + "/text.rtf");
    rtf.AddPage(page.Bytes(), false, 210, 297);
    rtf.EndDocument();
    // The same words as plain text of 56.5 points (20 mm is 56.69), for the
    // widths LibreOffice gives that font at that size.
    QFile reference(tmp.path() + "/reference.rtf");
    ASSERT_TRUE(reference.open(QIODevice::WriteOnly));
    reference.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\f0\\fs113 Odd\\par Evenly\\par}");
    reference.close();
    Convert(soffice, tmp.path() + "/profile", "pdf", {tmp.path() + "/text.rtf", tmp.path() + "/reference.rtf"}, out);

    const QMap<QString, TWordBox> words = WordBoxes(out + "/text.pdf");
    const QMap<QString, TWordBox> plain = WordBoxes(out + "/reference.pdf");
    ASSERT_TRUE(words.contains("Odd")) << "the text of odd length was lost";
    ASSERT_TRUE(words.contains("Evenly")) << "the record after the odd text was lost";
    const double pointsPerMm = 72 / 25.4;
    // Both where they were put: 20 mm from the left, 80 mm apart.
    EXPECT_NEAR(words["Odd"].Left, 20 * pointsPerMm, 1.0);
    EXPECT_NEAR(words["Evenly"].Left, 20 * pointsPerMm, 1.0);
    EXPECT_NEAR(words["Evenly"].Top - words["Odd"].Top, 80 * pointsPerMm, 1.0);
    // As wide as the font sets the words with characters 20 mm high.
    for (const char *word : {"Odd", "Evenly"}) {
        ASSERT_TRUE(plain.contains(word)) << word;
        const double expected = plain[word].Width * (20 * pointsPerMm) / 56.5;
        EXPECT_NEAR(words[word].Width / expected, 1.0, 0.03)
            << word << ": " << words[word].Width << " points, expected " << expected;
    }
}
