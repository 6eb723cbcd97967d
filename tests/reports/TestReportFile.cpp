// Report files: byte-for-byte round trips, names, lenient content, damaged
// and cut files, and reports behind folder entries.
#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/files/UnitFileList.h"
#include "core/pictures/UnitVostGraphic.h"
#include "reports/pages/UnitPageItemMemo.h"
#include "reports/pages/UnitPageItemShape.h"
#include "reports/pages/UnitReport.h"
#include "tests/reports/ReportTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using ReportTest::AddBox;
using ReportTest::ReadBytes;
using ReportTest::WriteBytes;

namespace TestReportFileImpl {

// An item with a property of every kind, as chart, memo and picture items
// have them.
class TPageItemEveryKind : public TPageItem
{
public:
    // Eleven properties come on top of those the base class brings, such as Left and Anchor, which
    // the tests set on this class without adding them here.
    explicit TPageItemEveryKind(TPage &page) : TPageItem(page)
    {
        TPropertyList &p = Properties();
        p.Add(QStringLiteral("LongLength"), pkLongLength, 1234.5);
        p.Add(QStringLiteral("WordWrap"), pkBoolean, true);
        p.Add(QStringLiteral("Text"), pkString, QStringLiteral("Coating <µm> & 'thickness' ²"));
        p.Add(QStringLiteral("Alignment"), pkList, 4);
        p.Add(QStringLiteral("LineColour"), pkColor, 0x00808080);
        // The two style properties are given a QVariant of type uchar, not int as for Alignment,
        // so the round trip also covers values stored in that narrower type.
        p.Add(QStringLiteral("FillStyle"), pkBrushStyle, QVariant::fromValue<uchar>(6));
        p.Add(QStringLiteral("LineStyle"), pkPenStyle, QVariant::fromValue<uchar>(2));
        // The graphic starts out empty. MakeReport gives it a picture, while the test with many
        // items leaves it as it is, so both an empty and a filled graphic go through a file.
        p.Add(QStringLiteral("Graphic"), pkGraphic, QString());
        // The CR LF inside the value makes the saved element run over two lines. Code that takes a
        // saved file apart must therefore look for the closing tag, not for the end of the line.
        p.Add(QStringLiteral("CellText"), pkMemoText, QStringLiteral("Mean: [Mean]\r\nMax: [Max]"));
        p.Add(QStringLiteral("Expression"), pkExpression, QStringLiteral("[Mean] < 10"));
        p.Add(QStringLiteral("FontName"), pkFontName, QStringLiteral("Times New Roman"));
        // Item elements are saved in the order of the property list. Sorting after the last Add
        // puts these properties among the inherited ones; a property added after this line would
        // stand out of order.
        p.SortByName();
        SetUniqueName(QStringLiteral("Every"));
    }
    // This name goes into the file as PageItemType and is the key by which loading finds the
    // class, so it must equal the string given to the registration below. A name that isn't
    // registered fails the load with "Class ... not found".
    QString ClassName() const override { return QStringLiteral("TPageItemEveryKind"); }
};

// A namespace-scope object, so its constructor runs during static initialisation and the class is
// known before a test loads a file that names it.
const TPageItemRegistration<TPageItemEveryKind> EveryKindRegistration(u"TPageItemEveryKind");

// Gives a 4 x 3 pixel green bitmap in the form TVostGraphic loads: one leading byte for the kind
// of picture, here zero, and then the plain BMP file. The unequal sides let a test tell width from
// height.
QByteArray BitmapText()
{
    QImage image(4, 3, QImage::Format_RGB888);
    image.fill(Qt::green);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return QByteArray(1, '\0') + bmp;
}

// Builds the report most tests here start from: page 1 with a box and an item of every kind, page
// 2 with changed type, orientation and batch columns, page 3 with a width of its own. Tests count
// on three pages and on two items on the first, in this order.
void MakeReport(TReport &report)
{
    report.ReadOnly = true;
    TPage *first = report.AddPage();
    // The fractions .25 and .125 are exact in binary, so the loaded values can be compared with
    // plain equality.
    AddBox(*first, 10.25, 20, 30.125, 15)->Property(QStringLiteral("Anchor")).SetAsInteger(12);
    auto *every = first->CreateItem<TPageItemEveryKind>();
    TVostGraphic picture;
    picture.LoadFromText(BitmapText());
    every->Property(QStringLiteral("Graphic")).SetGraphic(picture);
    TPage *second = report.AddPage();
    second->Property(QStringLiteral("PageType")).SetAsInteger(1);
    // Orientation 2 turns the page on its side: the default 210 x 297 page becomes 297 wide, which
    // the round trip checks after loading.
    second->Property(QStringLiteral("PageOrientation")).SetAsInteger(2);
    second->Property(QStringLiteral("BatchColumnsPerPage")).SetAsInteger(3);
    TPage *third = report.AddPage();
    // Size 0 is the custom paper, on which the page keeps a width of its own. A new page has size
    // 1 and 210 x 297.
    third->Property(QStringLiteral("PaperSize")).SetAsInteger(0);
    third->Property(QStringLiteral("PageWidth")).SetAsFloat(123.456);
}

// Each test gets a fixture object of its own and with it a fresh temporary folder, removed when
// the object goes. Tests can therefore reuse file names such as again.tsr without meeting each
// other's files.
class ReportFile : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to write to a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Path(const QString &name) const { return Dir.filePath(name); }
    QTemporaryDir Dir;
};

} // namespace TestReportFileImpl

using namespace TestReportFileImpl;

// Saves, loads and saves again under another name, then compares the two files. Checks on single
// values in between show where a difference comes from, which the comparison of bytes alone would
// not.
TEST_F(ReportFile, RoundTripsByteForByte)
{
    TReport report;
    MakeReport(report);
    const QString a = Path(QStringLiteral("Coating Summary.tsr"));
    report.SaveToFile(a);
    // Saving names the report after the file, without folder and extension; loading does the same
    // on the other side.
    EXPECT_EQ(report.ReportName, QStringLiteral("Coating Summary"));
    const QByteArray bytes = ReadBytes(a);

    TReport loaded;
    loaded.LoadFromFile(a);
    EXPECT_EQ(loaded.ReportName, QStringLiteral("Coating Summary"));
    EXPECT_TRUE(loaded.ReadOnly);
    ASSERT_EQ(loaded.Count(), 3);
    ASSERT_EQ(loaded.GetPage(0)->Count(), 2);
    EXPECT_TRUE(loaded.GetPage(0)->IsModified()); // each page was cleared while loading
    EXPECT_EQ(loaded.GetPage(0)->GetItem(0)->Left(), 10.25);
    EXPECT_EQ(loaded.GetPage(0)->GetItem(0)->Anchor(), 12);
    TPageItem *every = loaded.GetPage(0)->GetItem(1);
    EXPECT_EQ(every->Property(QStringLiteral("Text")).GetAsString(), QStringLiteral("Coating <µm> & 'thickness' ²"));
    EXPECT_EQ(every->Property(QStringLiteral("CellText")).GetAsString(), QStringLiteral("Mean: [Mean]\r\nMax: [Max]"));
    // Fatal on purpose, as the next line follows the pointer.
    ASSERT_NE(every->Property(QStringLiteral("Graphic")).GetGraphic(), nullptr);
    EXPECT_EQ(every->Property(QStringLiteral("Graphic")).GetGraphic()->GetWidth(), 4);
    EXPECT_EQ(loaded.GetPage(1)->PageWidth(), 297.0);
    EXPECT_EQ(loaded.GetPage(1)->BatchColumnsPerPage(), 3);
    EXPECT_EQ(loaded.GetPage(2)->PageWidth(), 123.456);

    const QString b = Path(QStringLiteral("again.tsr"));
    loaded.SaveToFile(b);
    // The second file has another name, so equal bytes also show that the report name is not part
    // of the content.
    EXPECT_EQ(ReadBytes(b), bytes);

    // Text goes to disk as Windows-1252, lines end in CR LF, lengths in ".".
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"?>\r\n<Report>\r\n  <ReadOnly>1</ReadOnly>\r\n  <Pages>\r\n"));
    // The characters µ and ² take one byte each, B5 and B2. An apostrophe is written as &pos; and
    // the loader reads that same spelling back, as the check of Text above shows; changing it on
    // one side alone would break the round trip.
    EXPECT_TRUE(bytes.contains("<Text>Coating &lt;\xB5m&gt; &amp; &pos;thickness&pos; \xB2</Text>"));
    EXPECT_TRUE(bytes.contains("<PageItemType>TPageItemEveryKind</PageItemType>"));
    // The width is written with the digits it was set with, not with the longer decimal expansion
    // of the nearest binary number.
    EXPECT_TRUE(bytes.contains("<PageWidth>123.456</PageWidth>"));
    EXPECT_TRUE(bytes.contains("<Left>10.25</Left>"));
}

// A file whose item elements stand in another order (as an edited file may
// hold them), with a second element of a name after the first, loads the
// same report: saved again it is the file as this program writes it.
TEST_F(ReportFile, ItemElementsInAnyOrderLoadTheSameItems)
{
    TReport report;
    MakeReport(report);
    TPage *page = report.GetPage(0);
    // With the memo and the shape the first page holds four items, the box and the item of every
    // kind being there already. The other pages have none, hence the four blocks expected below.
    page->CreateItem<TPageItemMemo>()->Property(QStringLiteral("Text")).SetAsString(QStringLiteral("[MeanAverage]"));
    page->CreateItem<TPageItemShape>()->Property(QStringLiteral("Shape")).SetAsInteger(3);
    const QString a = Path(QStringLiteral("ordered.tsr"));
    report.SaveToFile(a);
    const QByteArray bytes = ReadBytes(a);

    // Each item's element lines reversed, and a second Left after them.
    const QByteArray open = "<PageItemDetails>\r\n";
    const QByteArray close = "</PageItemDetails>";
    QByteArray shuffled;
    qsizetype from = 0;
    int blocks = 0;
    // Walks the item blocks from front to back. What lies before "from" has already been copied to
    // the shuffled text, so each pass adds the stretch since the last block and then the block
    // with its elements rearranged.
    for (qsizetype at = bytes.indexOf(open); at >= 0; at = bytes.indexOf(open, from)) {
        const qsizetype inner = at + open.size();
        const qsizetype end = bytes.indexOf(close, inner);
        ASSERT_GT(end, inner);
        // Start of the line that holds the closing tag. The indentation before that tag thus stays
        // out of the last element and isn't moved when the elements are reversed.
        const qsizetype indent = bytes.lastIndexOf('\n', end - 1) + 1;
        // Whole elements (a text may run over several lines).
        QList<QByteArray> elements;
        for (qsizetype e = inner; e < indent;) {
            const qsizetype tag = bytes.indexOf('<', e);
            const QByteArray name = bytes.mid(tag + 1, bytes.indexOf('>', tag) - tag - 1);
            // Position just after the element's closing line: the two characters "</", the name,
            // and the three of ">" and CR LF. For Left that is 4 + 5 = 9. If no closing tag is
            // found, indexOf gives -1 and the result falls far before the tag, so the assertion
            // below stops the test instead of letting the loop run on.
            const qsizetype after = bytes.indexOf(QByteArray("</" + name + ">\r\n"), tag) + name.size() + 5;
            ASSERT_GT(after, tag) << name.constData();
            elements << bytes.mid(e, after - e);
            e = after;
        }
        std::reverse(elements.begin(), elements.end());
        // The extra Left goes in after the reversed elements, so the real one comes first in each
        // item. If a later element could replace an earlier one, 999 would show up in the loaded
        // items.
        shuffled += bytes.mid(from, inner - from) + elements.join() + "<Left>999</Left>\r\n";
        // Copying resumes at the closing tag's line, which the next pass or the final append takes
        // over unchanged.
        from = indent;
        ++blocks;
    }
    shuffled += bytes.mid(from);
    ASSERT_EQ(blocks, 4);
    // Makes sure something was rearranged; with identical bytes the rest of the test would prove
    // nothing.
    ASSERT_NE(shuffled, bytes);
    const QString b = Path(QStringLiteral("shuffled.tsr"));
    WriteBytes(b, shuffled);

    TReport loaded;
    loaded.LoadFromFile(b);
    ASSERT_EQ(loaded.GetPage(0)->Count(), 4);
    EXPECT_EQ(loaded.GetPage(0)->GetItem(0)->Left(), 10.25);
    EXPECT_EQ(loaded.GetPage(0)->GetItem(2)->Property(QStringLiteral("Text")).GetAsString(),
              QStringLiteral("[MeanAverage]"));
    const QString c = Path(QStringLiteral("again.tsr"));
    loaded.SaveToFile(c);
    // The saved file is back in property order and without the second Left, so neither the order
    // read nor the surplus element is carried along.
    EXPECT_EQ(ReadBytes(c), bytes);
}

// Looks for each opening tag from the place of the one before it. A tag that is missing gives -1
// and one that stands too early isn't found, so both fail the same assertion.
TEST_F(ReportFile, ItemElementsComeInPropertyOrder)
{
    TReport report;
    AddBox(*report.AddPage(), 1, 2, 3, 4);
    TGmXML doc;
    report.SaveToXml(doc.Nodes());
    const QString text = doc.GetText();
    const QStringList order{"<Anchor>", "<BatchColumnNumber>", "<FillColour>", "<Height>", "<Left>", "<Name>", "<Top>", "<Width>"};
    qsizetype at = 0;
    for (const QString &tag : order) {
        const qsizetype next = text.indexOf(tag, at);
        ASSERT_GT(next, at) << tag.toStdString();
        at = next;
    }
    // Unlike the elements of an item, those of a page are not alphabetical: they keep the fixed
    // order shown here, width and height first. The values are those of a page nobody has changed.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "      <Properties>\r\n        <PageWidth>210</PageWidth>\r\n        <PageHeight>297</PageHeight>\r\n"
        "        <PageType>0</PageType>\r\n        <PageOrientation>0</PageOrientation>\r\n"
        "        <PaperSize>1</PaperSize>\r\n        <BatchColumnsPerPage>1</BatchColumnsPerPage>\r\n"
        "      </Properties>\r\n")));
}

TEST_F(ReportFile, LenientAboutContent)
{
    struct Case
    {
        const char *Text;
        int Pages;
        bool ReadOnly;
    };
    // Each row gives a file, the pages it must load as and its ReadOnly flag. In the second row
    // the element Sheet counts as a page too, so the children of Pages are counted whatever their
    // name. In the third, "yes" reads as false and the unknown element is passed over.
    const Case cases[] = {
        {"<Report><Pages><Page></Page></Pages></Report>", 1, false},                   // no ReadOnly, no Properties
        {"<Report><ReadOnly>1</ReadOnly><Pages><Sheet></Sheet><Page></Page></Pages></Report>", 2, true},
        {"<Report><ReadOnly>yes</ReadOnly><Unknown>3</Unknown><Pages></Pages></Report>", 0, false},
        {"<Report><Pages><Page><Properties><PageWidth>wide</PageWidth><PaperSize>0</PaperSize>"
         "</Properties></Page></Pages></Report>", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString path = Path(QStringLiteral("lenient.tsr"));
        WriteBytes(path, c.Text);
        TReport report;
        // A page is there before loading, so the counts also show that loading replaces the old
        // pages instead of adding to them; the third case must end at 0.
        report.AddPage();
        report.LoadFromFile(path);
        EXPECT_EQ(report.Count(), c.Pages);
        EXPECT_EQ(report.ReadOnly, c.ReadOnly);
        if (c.Pages == 1) {
            EXPECT_GE(report.GetPage(0)->PageHeight(), 0.0);
        }
    }
    // The unreadable width reads as 0 on a Custom page; the default height stays.
    TReport report;
    // Every case wrote to the same path, so the file now holds the last row of the table, the one
    // with the width "wide". A row added after it would change what is checked here.
    report.LoadFromFile(Path(QStringLiteral("lenient.tsr")));
    EXPECT_EQ(report.GetPage(0)->PageWidth(), 0.0);
    EXPECT_EQ(report.GetPage(0)->PageHeight(), 297.0);
}

// A file that holds no report (empty, not XML, another kind of document) is
// damaged, never a report of no pages; what was loaded stays.
TEST_F(ReportFile, AFileThatHoldsNoReportIsDamaged)
{
    // The last two texts are well-formed elements with another root, so being readable isn't
    // enough: the root must be Report. An empty file and one of blank lines are refused in the
    // same way.
    for (const char *text : {"", "\r\n  \r\n", "not a report at all", "<?xml version=\"1.0\"?>\r\n",
                             "<?xml version=\"1.0\"?>\r\n<Other></Other>\r\n", "<Batches><Batch/></Batches>"}) {
        SCOPED_TRACE(text);
        const QString path = Path(QStringLiteral("nothing.tsr"));
        WriteBytes(path, text);
        TReport report;
        report.AddPage();
        EXPECT_THROW(report.LoadFromFile(path), Exception);
        // The page added before the failed load is still there.
        EXPECT_EQ(report.Count(), 1);
    }
}

// Every cut of a saved report fails to load, never taking part of it as the
// whole, and reading never touches the file.
TEST_F(ReportFile, CutFilesNeverLoadAsWhole)
{
    TReport report;
    MakeReport(report);
    const QString whole = Path(QStringLiteral("whole.tsr"));
    report.SaveToFile(whole);
    const QByteArray bytes = ReadBytes(whole);
    const QString cut = Path(QStringLiteral("cut.tsr"));
    int checked = 0;
    // The step follows the size, which gives about 97 cuts however large the report is: for 9700
    // bytes it is 100, with cuts at 1, 101, 201 and so on. Starting at 1 leaves the empty file to
    // the test above.
    for (qsizetype n = 1; n < bytes.size(); n += std::max<qsizetype>(1, bytes.size() / 97)) {
        const QByteArray part = bytes.left(n);
        if (part.trimmed().endsWith("</Report>"))
            continue; // only the final line break is gone
        WriteBytes(cut, part);
        // Taken after the cut is written and before it is loaded, so a rewrite during loading
        // would show even if the bytes stayed the same.
        const QDateTime stamp = QFileInfo(cut).lastModified();
        TReport loaded;
        bool failed = false;
        try {
            loaded.LoadFromFile(cut);
        } catch (const Exception &) {
            failed = true;
        }
        // A cut before the first element leaves nothing that claims to be a report.
        EXPECT_TRUE(failed || loaded.Count() == 0) << "cut at " << n;
        EXPECT_EQ(ReadBytes(cut), part);
        EXPECT_EQ(QFileInfo(cut).lastModified(), stamp);
        ++checked;
    }
    // Guards against a loop that skipped or missed nearly all cuts and so passed without testing
    // much.
    EXPECT_GT(checked, 50);
}

TEST_F(ReportFile, DamagedContentFailsWithAMessageNamingThePlace)
{
    TReport report;
    MakeReport(report);
    TGmXML doc;
    report.SaveToXml(doc.Nodes());
    const QString good = doc.GetText();
    // The piece from the opening Graphic tag up to, but not including, its closing tag. Replacing
    // it changes the content and leaves the element closed, so the picture is damaged and not the
    // XML.
    const QString graphic = good.mid(good.indexOf(QStringLiteral("<Graphic>")),
                                     good.indexOf(QStringLiteral("</Graphic>")) - good.indexOf(QStringLiteral("<Graphic>")));
    struct Case
    {
        QString Text;
        QString Message;
    };
    // Pages in messages count from 1: the first two faults sit on the first page, the orientation
    // on the second. The broken picture needs its length of 5 given, because it begins with a zero
    // byte that would otherwise end the string at once.
    const Case cases[] = {
        {QString(good).replace(QStringLiteral("TPageItemEveryKind"), QStringLiteral("TPageItemLost")),
         QStringLiteral("Page 1: Class TPageItemLost not found")},
        {QString(good).replace(graphic, QStringLiteral("<Graphic>") + EncodeGraphicText(QByteArray("\0BMxx", 5))),
         QStringLiteral("Page 1: The element \"Graphic\" cannot be read")},
        {QString(good).replace(QStringLiteral("<PageOrientation>2</PageOrientation>"),
                               QStringLiteral("<PageOrientation>7</PageOrientation>")),
         QStringLiteral("Page 2: Invalid Page Orientation")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        // A replacement that finds nothing returns the text unchanged; this stops the test then,
        // before an intact report is taken for a damaged one.
        ASSERT_NE(c.Text, good);
        const QString path = Path(QStringLiteral("damaged.tsr"));
        TGmXML damaged;
        // The edited text goes through the document class to become the bytes of a file, in the
        // encoding it writes, so the only difference from a saved report is the damage.
        damaged.SetText(c.Text);
        WriteBytes(path, damaged.SaveToBytes());
        const QByteArray before = ReadBytes(path);
        TReport loaded;
        try {
            loaded.LoadFromFile(path);
            ADD_FAILURE() << "damaged report loaded";
        } catch (const Exception &e) {
            // Only the beginning is compared, which leaves the message free to go on with further
            // detail.
            EXPECT_TRUE(e.Message().startsWith(c.Message)) << e.what();
        }
        EXPECT_EQ(ReadBytes(path), before);
    }
}

TEST_F(ReportFile, AssignAndPageListOperations)
{
    TReport source;
    MakeReport(source);
    source.ReportName = QStringLiteral("Source");
    TReport copy;
    copy.Assign(source);
    EXPECT_EQ(copy.ReportName, QStringLiteral("Source"));
    EXPECT_TRUE(copy.ReadOnly);
    ASSERT_EQ(copy.Count(), 3);
    // The copy has page objects of its own, so the insertions and deletions below leave the source
    // alone.
    EXPECT_NE(copy.GetPage(0), source.GetPage(0));
    EXPECT_EQ(copy.GetPage(0)->Count(), 2);

    // Another kind of report file leaves it as it was.
    class TOther : public TFileReport
    {
    public:
        // The three overrides do nothing; they are there so that an object of another report kind
        // can be made and passed to Assign.
        void LoadFromFile(const QString &) override {}
        void SaveToFile(const QString &) override {}
        void Assign(const TFileReport &) override {}
    } other;
    copy.Assign(other);
    EXPECT_EQ(copy.Count(), 3);

    TPage *inserted = copy.InsertPage(1);
    // After the insertion there are four pages, with indices 0 to 3, so this moves the new page
    // from second place to last.
    copy.MovePage(1, 3);
    EXPECT_EQ(copy.GetPage(3), inserted);
    copy.Renumber();
    // Page numbers start at 1, so the page at index 3 becomes number 4.
    EXPECT_EQ(inserted->PageNumber, 4);
    copy.SetBaseFolder(QStringLiteral("/root/"));
    EXPECT_EQ(copy.GetPage(0)->BaseFolder, QStringLiteral("/root/"));
    // Takes out the page inserted above, which leaves three, so index 3 is just past the end for
    // the last check. The pointer to that page must not be used from here on.
    copy.DeletePage(3);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_THROW(copy.GetPage(3), EListError);
}

TEST_F(ReportFile, FolderEntriesLoadSaveAndCopyReports)
{
    // Comes before the first entry is loaded, so that an entry of type Report gets a TReport, as
    // the cast below expects.
    RegisterReportFileModel();
    TReport report;
    MakeReport(report);
    const QString path = Path(QStringLiteral("Entry.tsr"));
    report.SaveToFile(path);
    const QByteArray bytes = ReadBytes(path);

    TFileList list;
    TFileItem *item = list.Add();
    item->FileName = path;
    item->FileType = FileTypes::Report;
    ASSERT_TRUE(item->Load());
    auto *loaded = dynamic_cast<TReport *>(item->Report.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Count(), 3);
    EXPECT_EQ(ReadBytes(path), bytes); // reading never rewrites

    TFileItem *copy = list.Add();
    copy->Assign(item);
    auto *copied = dynamic_cast<TReport *>(copy->Report.get());
    ASSERT_NE(copied, nullptr);
    // Assigning an entry copies its report as well. Were the object shared, deleting an item from
    // one below would change the other.
    EXPECT_NE(copied, loaded);
    EXPECT_EQ(copied->GetPage(0)->Count(), 2);

    // This pointer is the report the entry holds, so the change goes to disk with the entry's
    // Save, and the file read back has one item left on the page.
    loaded->GetPage(0)->Delete(0);
    ASSERT_TRUE(item->Save());
    TReport back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.GetPage(0)->Count(), 1);

    // A damaged file fails the entry's load and leaves what it had.
    WriteBytes(path, bytes.left(bytes.size() / 2));
    EXPECT_FALSE(item->Load());
    // Compares the object itself, not its content: a failed load reports false without throwing
    // and keeps the very report the entry had.
    EXPECT_EQ(item->Report.get(), loaded);
}

// A page of thousands of items of every kind, with values of their own,
// renamed items and two items of one name (as an edited file may hold):
// saving what was loaded gives the file back byte for byte, and a copy of
// the page, a laid-out page and a page loaded from the file hold the same
// items as the page they came from, each with values of its own.
TEST_F(ReportFile, ManyItemsRoundTripByteForByteAndCopiesStandAlone)
{
    // A multiple of three, so the switch on i % 3 makes a thousand items of each class. Index 3k
    // is a shape, 3k + 1 a memo and 3k + 2 an item of every kind; the indices checked later rely
    // on this.
    const int n = 3000;
    TReport report;
    TPage *page = report.AddPage();
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(0);
    page->Property(QStringLiteral("PageWidth")).SetAsFloat(420);
    for (int i = 0; i < n; ++i) {
        TPageItem *item = nullptr;
        switch (i % 3) {
        case 0:
            item = page->CreateItem<TPageItemShape>();
            item->Property(QStringLiteral("Shape")).SetAsInteger(i % 5);
            // Spreads the colours over the range. The largest product, 2997 x 7919 = 23733243,
            // still fits an int, and the remainder stays below 0xFFFFFF.
            item->Property(QStringLiteral("FillColor")).SetAsColor(i * 7919 % 0xFFFFFF);
            break;
        case 1:
            item = page->CreateItem<TPageItemMemo>();
            item->Property(QStringLiteral("Text")).SetAsString(QStringLiteral("[MeanAverage] %1 <&>").arg(i));
            item->Property(QStringLiteral("FontSize")).SetAsInteger(2 + i % 70);
            item->Property(QStringLiteral("Bold")).SetAsBoolean(i % 2 == 0);
            item->Property(QStringLiteral("Alignment")).SetAsInteger(i % AlignmentCount);
            break;
        default:
            item = page->CreateItem<TPageItemEveryKind>();
            // Eighths are exact in binary, so the value can be compared with plain equality after
            // loading: item 2999 holds 374.875.
            item->Property(QStringLiteral("LongLength")).SetAsFloat(i / 8.0);
            break;
        }
        item->Property(QStringLiteral("Left")).SetAsFloat(0.125 * (i % 1000));
        // Integer division on purpose: the tops are 0, 10.5 and 21, one for each thousand items.
        item->Property(QStringLiteral("Top")).SetAsFloat(i / 1000 * 10.5);
        item->Property(QStringLiteral("Width")).SetAsFloat(1 + i % 7);
        item->Property(QStringLiteral("Height")).SetAsFloat(2.5);
        item->Property(QStringLiteral("Anchor")).SetAsInteger(1 + i % 15);
        if (i % 100 == 50)
            item->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Renamed%1").arg(i));
    }
    const QString a = Path(QStringLiteral("many.tsr"));
    report.SaveToFile(a);
    // Two items of one name, as a file edited by hand may hold them.
    QByteArray bytes = ReadBytes(a);
    // The tags belong to the search text, so that a name ending in 1 doesn't also match the start
    // of one ending in 10 or 11.
    const QByteArray second = "<Name>" + page->GetItem(1)->Name().toLatin1() + "</Name>";
    const QByteArray third = "<Name>" + page->GetItem(2)->Name().toLatin1() + "</Name>";
    ASSERT_TRUE(bytes.contains(third));
    // From here on these edited bytes are the expected file, not what the report first saved.
    bytes.replace(third, second);
    WriteBytes(a, bytes);

    TReport loaded;
    loaded.LoadFromFile(a);
    ASSERT_EQ(loaded.Count(), 1);
    TPage *back = loaded.GetPage(0);
    ASSERT_EQ(back->Count(), n);
    // Loading keeps a name that occurs twice. If it made the second one unique, the file could not
    // come back byte for byte.
    EXPECT_EQ(back->GetItem(2)->Name(), back->GetItem(1)->Name());
    EXPECT_EQ(back->GetItem(1000)->Property(QStringLiteral("Text")).GetAsString(),
              QStringLiteral("[MeanAverage] 1000 <&>"));
    EXPECT_EQ(back->GetItem(2999)->Property(QStringLiteral("LongLength")).GetAsFloat(), 2999 / 8.0);
    EXPECT_EQ(back->IndexOfName(QStringLiteral("Renamed2150")), 2150);
    const QString b = Path(QStringLiteral("again.tsr"));
    loaded.SaveToFile(b);
    EXPECT_EQ(ReadBytes(b), bytes);

    // Gives the whole content of a page as one text, so that two pages can be compared in a single
    // check, values and order of items included.
    auto pageXml = [](const TPage &p) {
        TGmXML doc;
        p.SaveToXml(doc.Nodes(), false);
        return doc.GetText();
    };
    const QString original = pageXml(*back);
    TPage copy;
    copy.Assign(*back);
    EXPECT_EQ(pageXml(copy), original);
    TReport output;
    output.Expand(loaded);
    ASSERT_EQ(output.Count(), 1);
    EXPECT_EQ(pageXml(*output.GetPage(0)), original);

    // Every copy holds values, captions and choices of its own.
    TPageItem *copied = copy.GetItem(1);
    copied->Property(QStringLiteral("Text")).SetAsString(QStringLiteral("changed"));
    copied->Property(QStringLiteral("Left")).SetAsFloat(99);
    copied->Property(QStringLiteral("Alignment")).SetOptions({});
    copied->Property(QStringLiteral("Alignment")).SetCaption(QStringLiteral("Other"));
    const TProperty &alignment = back->GetItem(1)->Property(QStringLiteral("Alignment"));
    EXPECT_EQ(alignment.Options().size(), AlignmentCount);
    EXPECT_EQ(alignment.Caption(), QStringLiteral("Alignment"));
    EXPECT_TRUE(copied->Property(QStringLiteral("Alignment")).Options().isEmpty());
    EXPECT_EQ(copied->Property(QStringLiteral("Alignment")).Caption(), QStringLiteral("Other"));
    // Index 4 is a memo too (4 % 3 = 1), this time on the laid-out page: emptying the options of
    // the copy must not reach it either.
    EXPECT_EQ(output.GetPage(0)->GetItem(4)->Property(QStringLiteral("Alignment")).Options().size(), AlignmentCount);
    EXPECT_EQ(pageXml(*back), original);
    EXPECT_EQ(pageXml(*output.GetPage(0)), original);
    // Shows that the changes do appear in the page's text; without this the two equalities above
    // could hold simply because the text leaves them out.
    EXPECT_NE(pageXml(copy), original);
}
