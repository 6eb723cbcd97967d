// Items and pages through the clipboard under the program's own format.
#include "core/xml/GmXml.h"
#include "reports/pages/UnitFocClipboard.h"
#include "tests/reports/ReportTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

#include <gtest/gtest.h>

using ReportTest::AddBox;

namespace TestReportClipboardImpl {

const QString Format = QString::fromLatin1(ReportItemMimeType);

// Writes to the clipboard directly, without the length that TfocClipboard would add, so that
// malformed blocks can be tested. The clipboard takes ownership of the data object, so it is not
// deleted here.
void PutRaw(const QByteArray &block)
{
    auto *mime = new QMimeData;
    mime->setData(Format, block);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Builds a block as it lies on the clipboard: four bytes of little-endian length, then the data.
// The length is passed separately so that it can contradict the data.
QByteArray Block(qint32 n, const QByteArray &data)
{
    QByteArray block(4, '\0');
    qToLittleEndian<qint32>(n, block.data());
    return block + data;
}

} // namespace TestReportClipboardImpl

using namespace TestReportClipboardImpl;

TEST(ReportClipboard, CopiedItemsPasteAsEqualItemsWithFreeNames)
{
    TPage source;
    auto *a = AddBox(source, 1, 2, 3, 4);
    auto *b = AddBox(source, 5, 6, 7, 8);
    AddBox(source, 9, 9, 9, 9); // not selected
    b->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Special"));
    b->Property(QStringLiteral("FillColour")).SetAsColor(0x123456);
    a->SetSelected(true);
    b->SetSelected(true);
    CopyPageToClipboard(source, true);
    ASSERT_TRUE(CanPasteReportItems());

    TPage target;
    // The existing item is selected first, to show that pasting moves the selection to the new
    // items.
    auto *existing = AddBox(target, 0, 0, 1, 1); // Box1: the first copy's stored name is taken
    existing->SetSelected(true);
    ASSERT_TRUE(PastePageFromClipboard(target, false, true));
    ASSERT_EQ(target.Count(), 3);
    EXPECT_FALSE(existing->Selected());
    TPageItem *pa = target.GetItem(1);
    TPageItem *pb = target.GetItem(2);
    EXPECT_TRUE(pa->Selected());
    EXPECT_TRUE(pb->Selected());
    EXPECT_EQ(pa->Name(), QStringLiteral("Box2"));    // generated: Box1 is taken
    EXPECT_EQ(pb->Name(), QStringLiteral("Special")); // stored: free
    EXPECT_EQ(pa->ClassName(), a->ClassName());
    // Equal apart from the name: every property value is the same.
    for (const auto &[from, to] : {std::pair<TPageItem *, TPageItem *>{a, pa}, std::pair<TPageItem *, TPageItem *>{b, pb}}) {
        for (int i = 0; i < from->Properties().Count(); ++i) {
            const TProperty *p = from->Properties().GetItem(i);
            // The name is skipped for the first pair only. The second item kept its stored name,
            // so there even the name must be equal.
            if (p->Name() == QStringLiteral("Name") && to == pa)
                continue;
            EXPECT_EQ(to->Property(p->Name()).GetAsString(), p->GetAsString()) << p->Name().toStdString();
        }
    }

    // The whole page, with its properties, into a fresh page.
    source.Property(QStringLiteral("PaperSize")).SetAsInteger(0);
    source.Property(QStringLiteral("PageWidth")).SetAsFloat(150);
    // With false the unselected third box is copied as well, together with the page's own
    // properties such as the width of 150.
    CopyPageToClipboard(source, false);
    TPage whole;
    ASSERT_TRUE(PastePageFromClipboard(whole, true, false));
    EXPECT_EQ(whole.Count(), 3);
    EXPECT_EQ(whole.PageWidth(), 150.0);
    EXPECT_EQ(whole.SelectedCount(), 0);
}

TEST(ReportClipboard, BlockIsLengthPrefixedAndReadWithinItsBounds)
{
    TfocClipboard &clipboard = FocClipboard();
    // The markup is 11 + 12 = 23 characters long, which is the length expected in front of it.
    clipboard.SetStream(QByteArray("<PageItems></PageItems>"), Format);
    const QByteArray raw = QGuiApplication::clipboard()->mimeData()->data(Format);
    EXPECT_EQ(raw, Block(23, "<PageItems></PageItems>"));

    struct Case
    {
        QByteArray Block;
        QByteArray Data;
    };
    // The stored length is only trusted within the block: 5 of "abcdefgh" gives "abcde", while 100
    // with three bytes present gives just those three. A negative length, or a block shorter than
    // the four length bytes, gives no data and no error.
    const Case cases[] = {
        {Block(5, "abcdefgh"), "abcde"},
        {Block(100, "abc"), "abc"}, // length beyond the block: up to its end
        {Block(-3, "abc"), ""},
        {QByteArray("\x01\x00", 2), ""}, // too short for its length
        {Block(0, ""), ""},
    };
    for (const Case &c : cases) {
        PutRaw(c.Block);
        EXPECT_EQ(clipboard.GetStream(Format), c.Data) << c.Block.toHex().toStdString();
        // Each read must close what it opened, even when the block was malformed, or later puts
        // would count as part of the same opening.
        EXPECT_EQ(clipboard.OpenCount(), 0);
    }
}

TEST(ReportClipboard, PuttingReplacesOtherContentAndOthersReplaceOurs)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("older text"));
    TPage page;
    AddBox(page, 1, 1, 1, 1);
    CopyPageToClipboard(page, false);
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // Only the program's own format may be left, so the older text must be gone.
    EXPECT_EQ(mime->formats(), QStringList{Format});

    // Within one opening, later puts add formats beside the first.
    TfocClipboard &clipboard = FocClipboard();
    // Both puts fall between Open and Close, so the second does not wipe out the first.
    clipboard.Open();
    clipboard.SetStream("one", Format);
    clipboard.SetStream("two", QStringLiteral("application/x-tessaly-other"));
    clipboard.Close();
    EXPECT_EQ(clipboard.GetStream(Format), QByteArray("one"));
    EXPECT_EQ(clipboard.GetStream(QStringLiteral("application/x-tessaly-other")), QByteArray("two"));

    QGuiApplication::clipboard()->setText(QStringLiteral("another program"));
    EXPECT_FALSE(CanPasteReportItems());
    TPage target;
    // Foreign content is not an error: the paste reports false and adds nothing to the page.
    EXPECT_FALSE(PastePageFromClipboard(target, false, true));
    EXPECT_EQ(target.Count(), 0);
}

TEST(ReportClipboard, PastingAnUnknownClassKeepsTheItemsBeforeIt)
{
    TGmXML doc;
    doc.SetText(QStringLiteral("<PageItems><PageItem><PageItemType>TPageItemTestBox</PageItemType></PageItem>"
                               "<PageItem><PageItemType>TPageItemFromTheFuture</PageItemType></PageItem></PageItems>"));
    FocClipboard().SetStream(doc.SaveToBytes(), Format);
    TPage target;
    // Items are created one after another, so the first is already on the page when the second
    // one's class is not found. The exception does not undo it, and callers must expect a partly
    // pasted page.
    EXPECT_THROW(PastePageFromClipboard(target, false, true), EClassNotFound);
    EXPECT_EQ(target.Count(), 1);
}
