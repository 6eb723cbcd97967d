// Pages: paper sizes and orientation, names, selection, XML and copies.
#include "core/xml/GmXml.h"
#include "tests/reports/ReportTestSupport.h"

#include <QStringList>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using ReportTest::AddBox;
using ReportTest::TPageItemTestBox;
using ReportTest::TPrinterGuard;

namespace TestPageImpl {

// Checks a page of positioned items by driving it through its public interface and comparing what
// it then reports. Each test builds its own pages, fills them with boxes or from XML text, and
// writes values through named properties, so that the reactions to a write run as well: matching a
// paper, swapping sides, laying out anchored items. The name tests make one change after another
// and follow them with a checker that compares the page's answers with a plain walk over its
// items. Later steps in a test build on the items and names left by earlier ones, so their order
// matters.
void SetInt(TPage &page, const char *name, int v) { page.Property(QString::fromLatin1(name)).SetAsInteger(v); }
void SetMm(TPage &page, const char *name, double v) { page.Property(QString::fromLatin1(name)).SetAsFloat(v); }

// An item that looks at its page's names while it is made, as a class may.
class TPageItemAskingBox : public TPageItem
{
public:
    // The question comes before SetUniqueName, so the item is still unnamed when it asks.
    // AskedFirst therefore records whether an earlier item already held Asking1, not whether this
    // one does.
    explicit TPageItemAskingBox(TPage &page) : TPageItem(page)
    {
        AskedFirst = page.IndexOfName(QStringLiteral("Asking1"));
        SetUniqueName(QStringLiteral("Asking"));
    }
    QString ClassName() const override { return QStringLiteral("TPageItemAskingBox"); }
    // Keeps -1, the page's answer for an unknown name, for the first item made on an empty page.
    int AskedFirst = -1;
};
// The string equals what ClassName() returns, so the name reported by an item leads back to this
// class.
const TPageItemRegistration<TPageItemAskingBox> AskingBoxRegistration(u"TPageItemAskingBox");

} // namespace TestPageImpl

using namespace TestPageImpl;

TEST(Page, DefaultsFollowThePrinter)
{
    {
        TPage page; // no printer: A4 portrait for millimetres
        EXPECT_EQ(page.PageWidth(), 210.0);
        EXPECT_EQ(page.PageHeight(), 297.0);
        EXPECT_EQ(page.PaperSize(), 1);
        EXPECT_EQ(page.PageType(), 0);
        EXPECT_EQ(page.PageOrientationValue(), 0);
        EXPECT_EQ(page.BatchColumnsPerPage(), 1);
        // PageOrientationValue() is the stored setting, where 0 leaves the choice to the printer;
        // GetOrientation() resolves it, here to 1 for portrait. The landscape half of this test
        // gets 2 from the same untouched setting.
        EXPECT_EQ(page.GetOrientation(), 1);
        QStringList names;
        for (int i = 0; i < page.Properties().Count(); ++i)
            names << page.Properties().GetItem(i)->Name();
        // The comparison covers order as well as content, so adding or reordering a page property
        // means changing this list.
        EXPECT_EQ(names, (QStringList{"PageWidth", "PageHeight", "PageType", "PageOrientation", "PaperSize",
                                      "BatchColumnsPerPage"}));
        // A4 is entry 4, while a fresh page has PaperSize 1 although it measures 210 x 297: the
        // default follows the printer and is not the A4 entry itself.
        EXPECT_EQ(page.Property(QStringLiteral("PaperSize")).Options().at(4), QStringLiteral("A4"));
        EXPECT_EQ(page.Property(QStringLiteral("PageType")).Options(),
                  (QStringList{"Opening Page", "Inner Page", "Closing Page"}));
        EXPECT_FALSE(page.IsModified());
    }
    // The guard is set up before the page is made, so the page's starting values already see the
    // landscape printer. The earlier page sits in its own block and is gone by now.
    TPrinterGuard landscape(1);
    TPage page;
    EXPECT_EQ(page.GetOrientation(), 2);
    EXPECT_NEAR(page.PageWidth(), 297.0, 0.1);
    EXPECT_NEAR(page.PageHeight(), 210.0, 0.1);
}

TEST(Page, SizesFindTheirPaperAndPaperSetsTheSize)
{
    // Custom page, portrait: 210 x 297 is A4, 211 wide is Custom again.
    TPage page;
    // Paper 0 is the custom entry. It comes first so that the two sides written below are taken as
    // free values and then matched against the known papers.
    SetInt(page, "PaperSize", 0);
    SetInt(page, "PageOrientation", 1);
    SetMm(page, "PageWidth", 210);
    SetMm(page, "PageHeight", 297);
    EXPECT_EQ(page.PaperSize(), 4);
    // One millimetre off is enough to lose the match: the paper returns to 0, the width stays at
    // 211 and the height is not touched.
    SetMm(page, "PageWidth", 211);
    EXPECT_EQ(page.PaperSize(), 0);
    EXPECT_EQ(page.PageWidth(), 211.0);
    EXPECT_EQ(page.PageHeight(), 297.0);

    // Letter in landscape.
    SetInt(page, "PageOrientation", 2);
    // Letter is 215.9 x 279.4 upright. With orientation 2 already set, choosing it puts the long
    // side in the width.
    SetInt(page, "PaperSize", 8);
    EXPECT_DOUBLE_EQ(page.PageWidth(), 279.4);
    EXPECT_DOUBLE_EQ(page.PageHeight(), 215.9);

    // Following a landscape printer, the same two settings end in landscape A4.
    TPrinterGuard landscape(1);
    TPage other;
    // The orientation setting stays at 0 here, unlike above. The upright 210 x 297 still finds A4,
    // and applying that paper under the landscape printer turns the sides to 297 x 210.
    SetInt(other, "PaperSize", 0);
    SetMm(other, "PageWidth", 210);
    SetMm(other, "PageHeight", 297);
    EXPECT_EQ(other.PaperSize(), 4);
    EXPECT_EQ(other.PageWidth(), 297.0);
    EXPECT_EQ(other.PageHeight(), 210.0);
}

TEST(Page, TurningACustomPageSwapsItsSidesAndRelayoutsTwice)
{
    TPage page;
    SetInt(page, "PaperSize", 0);
    SetInt(page, "PageOrientation", 1);
    SetMm(page, "PageWidth", 100);
    SetMm(page, "PageHeight", 150);
    auto *box = AddBox(page, 10, 10, 5, 5);
    int moves = 0;
    // Attached after the sizes and the box are set, so the counter sees only what the turn causes.
    box->Property(QStringLiteral("Left")).OnChanged = [&](TProperty &, const QVariant &) { ++moves; };
    SetInt(page, "PageOrientation", 2);
    EXPECT_EQ(page.PageWidth(), 150.0);
    EXPECT_EQ(page.PageHeight(), 100.0);
    EXPECT_EQ(page.PaperSize(), 0);
    // The turn changes two sides, and the box is laid out twice for it rather than once at the
    // end. Merging the two layouts would change this count.
    EXPECT_EQ(moves, 2);
}

TEST(Page, OrientationOutsideItsListRaises)
{
    TGmXML doc;
    doc.SetText(QStringLiteral("<Properties><PageOrientation>5</PageOrientation></Properties>"));
    TPage page;
    try {
        page.LoadFromXml(doc.Nodes(), true, false); // applies the paper size
        FAIL() << "orientation 5 accepted";
    } catch (const EPageError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid Page Orientation"));
    }
    // The failed load leaves 5 in the property, so asking for the orientation afterwards raises
    // too instead of falling back to a default.
    EXPECT_THROW(page.GetOrientation(), EPageError);
}

TEST(Page, UniqueNamesCountPastTheHighestNumber)
{
    struct Case
    {
        QStringList Names;
        QString Prefix;
        QString Expected;
    };
    // The number after the prefix decides, and case is ignored: memo7 leads to Memo8. A bare Memo
    // or ChartX has no number and counts for nothing. Chart2147483647 must give 2147483648, which
    // needs more than 32 bits. Names with another prefix, such as Memo9 beside Box5, have no
    // influence.
    const Case cases[] = {
        {{}, "Memo", "Memo1"},
        {{"Memo1", "memo7"}, "Memo", "Memo8"},
        {{"Memo"}, "Memo", "Memo1"},
        {{"Chart2", "ChartX"}, "Chart", "Chart3"},
        {{"Chart2147483647"}, "Chart", "Chart2147483648"},
        {{"Box5", "Memo9"}, "Box", "Box6"},
    };
    for (const Case &c : cases) {
        TPage page;
        // Names are written through the property, which refuses a name already in use on the page,
        // so the names within one case have to differ.
        for (const QString &name : c.Names)
            CreatePageItem(QStringLiteral("TPageItem"), page)->Property(QStringLiteral("Name")).SetAsString(name);
        EXPECT_EQ(page.UniqueItemName(c.Prefix), c.Expected) << c.Names.join(u',').toStdString();
    }
}

// What a page must answer about names, worked out by walking its items.
int FirstNamedByScan(const TPage &page, const QString &name)
{
    for (int i = 0; i < page.Count(); ++i)
        if (page.GetItem(i)->Name() == name)
            return i;
    return -1;
}

// Deliberately simple: it keeps nothing between calls, so it cannot go stale when a name changes
// by an unusual route. It starts at 1, which is the answer when no name fits.
QString UniqueNameByScan(const TPage &page, const QString &prefix)
{
    qint64 n = 1;
    for (int i = 0; i < page.Count(); ++i) {
        const QString name = page.GetItem(i)->Name();
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // Fails for an empty rest, for letters and for numbers beyond int. With prefix B, the name
        // Box5 leaves ox5, so the result is B1.
        const int number = name.mid(prefix.size()).toInt(&ok);
        // A failed number becomes -2147483646 after the addition and cannot beat n, which is at
        // least 1. The qint64 addition keeps 2147483647 + 1 from overflowing.
        n = std::max(n, (ok ? number : -2147483647) + qint64(1));
    }
    return prefix + QString::number(n);
}

// Call it after each change to the items. The step text is attached to any failure, which matters
// because many calls come from one test.
void ExpectNamesAgreeWithAScan(const TPage &page, const char *step)
{
    SCOPED_TRACE(step);
    int selected = 0;
    for (int i = 0; i < page.Count(); ++i) {
        const TPageItem *item = page.GetItem(i);
        EXPECT_EQ(page.IndexOf(item), i);
        // Compared with the first match of a walk, not with i, because several items may share a
        // name and the later ones must answer with the earlier index.
        EXPECT_EQ(page.IndexOfName(item->Name()), FirstNamedByScan(page, item->Name())) << item->Name().toStdString();
        selected += item->Selected() ? 1 : 0;
    }
    EXPECT_EQ(page.IndexOfName(QStringLiteral("Nobody")), -1);
    EXPECT_EQ(page.SelectedCount(), selected);
    // These cover another case, a shorter beginning of the same names, a different word, and the
    // empty prefix, which every name starts with.
    for (const char *prefix : {"Box", "box", "B", "Other", ""})
        EXPECT_EQ(page.UniqueItemName(QString::fromLatin1(prefix)), UniqueNameByScan(page, QString::fromLatin1(prefix)))
            << prefix;
}

TEST(Page, NamesAreFoundHoweverAnItemGotItsName)
{
    TPage page;
    for (int i = 0; i < 5; ++i)
        AddBox(page, i, i, 1, 1);
    ExpectNamesAgreeWithAScan(page, "five new boxes");
    EXPECT_EQ(page.UniqueItemName(QStringLiteral("Box")), QStringLiteral("Box6"));

    // Box5 becomes Other, so the highest number drops to 4 and the next free name is Box5 again. A
    // counter that only grows would answer Box6.
    page.GetItem(4)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Other"));
    ExpectNamesAgreeWithAScan(page, "the highest renamed");
    EXPECT_EQ(page.UniqueItemName(QStringLiteral("Box")), QStringLiteral("Box5"));
    page.Delete(3);
    ExpectNamesAgreeWithAScan(page, "the next highest deleted");
    EXPECT_EQ(page.UniqueItemName(QStringLiteral("Box")), QStringLiteral("Box4"));

    // Names stored without events: read from a file, copied from an item of
    // another page, copied as values.
    TGmXML details;
    details.SetText(QStringLiteral("<Name>box40</Name>"));
    // The details carry a lower-case box40, which still counts for the prefix Box, so the next
    // number would be 41.
    page.GetItem(0)->LoadFromXml(details.Nodes(), false);
    ExpectNamesAgreeWithAScan(page, "a name read from a file");
    TPage other;
    AddBox(other, 0, 0, 1, 1)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box90"));
    page.GetItem(1)->Assign(*other.GetItem(0));
    ExpectNamesAgreeWithAScan(page, "a name copied from another page");
    EXPECT_EQ(page.UniqueItemName(QStringLiteral("Box")), QStringLiteral("Box91"));
    TPropertyList values;
    values.Add(QStringLiteral("Name"), pkString, QStringLiteral("Box7"));
    // Overwrites Box90 with Box7. The highest left is box40, hence Box41: a replaced name has to
    // stop counting even when no event announces the change.
    page.GetItem(1)->Properties().CopyValues(values);
    ExpectNamesAgreeWithAScan(page, "a name copied as a value");
    EXPECT_EQ(page.UniqueItemName(QStringLiteral("Box")), QStringLiteral("Box41"));

    // A name that is taken is still refused; the item's own is accepted.
    EXPECT_THROW(page.GetItem(2)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box7")), Exception);
    page.GetItem(1)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box7"));

    // The order was box40, Box7, Box3, Other; box40 goes to the end and every other index falls by
    // one.
    page.Move(0, page.Count() - 1);
    ExpectNamesAgreeWithAScan(page, "an item moved to the end");
    page.GetItem(0)->SetSelected(true);
    page.GetItem(2)->SetSelected(true);
    // Selecting an item a second time must not count twice: its selection order stays 2 and the
    // selected count stays 2.
    page.GetItem(2)->SetSelected(true);
    ExpectNamesAgreeWithAScan(page, "two selected");
    EXPECT_EQ(page.GetItem(2)->SelectionOrder(), 2);
    // Extract hands ownership to the caller. The item was selected, so the page's selected count
    // has to fall along with its names.
    std::unique_ptr<TPageItem> taken = page.Extract(0);
    ExpectNamesAgreeWithAScan(page, "a selected item taken out");
    // An item off the page no longer counts, whatever it is called.
    taken->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box500"));
    EXPECT_EQ(page.IndexOfName(QStringLiteral("Box500")), -1);
    ExpectNamesAgreeWithAScan(page, "the taken item renamed");
    taken.reset();

    // A file may hold one name twice: the first in drawing order is found.
    TGmXML doc;
    doc.SetText(QStringLiteral(
        "<PageItems>"
        "<PageItem><PageItemType>TPageItemTestBox</PageItemType><PageItemDetails><Name>Dup</Name></PageItemDetails></PageItem>"
        "<PageItem><PageItemType>TPageItemTestBox</PageItemType><PageItemDetails><Name>Box2</Name></PageItemDetails></PageItem>"
        "<PageItem><PageItemType>TPageItemTestBox</PageItemType><PageItemDetails><Name>Dup</Name></PageItemDetails></PageItem>"
        "</PageItems>"));
    TPage twice;
    // Loaded with true as the second argument, the stored names are kept even when doubled, giving
    // Dup, Box2, Dup.
    twice.LoadFromXml(doc.Nodes(), true, false);
    ExpectNamesAgreeWithAScan(twice, "one name twice");
    EXPECT_EQ(twice.IndexOfName(QStringLiteral("Dup")), 0);
    // The second Dup must take over as the answer, now at index 1 behind Box2.
    twice.Delete(0);
    ExpectNamesAgreeWithAScan(twice, "the first of the two deleted");
    EXPECT_EQ(twice.IndexOfName(QStringLiteral("Dup")), 1);
    // Pasted beside them, the items keep their names only where free.
    twice.LoadFromXml(doc.Nodes(), false, true);
    ExpectNamesAgreeWithAScan(twice, "pasted beside");
    EXPECT_EQ(twice.GetItem(2)->Name(), QStringLiteral("Box3"));
    EXPECT_EQ(twice.GetItem(3)->Name(), QStringLiteral("Box4"));
    EXPECT_EQ(twice.GetItem(4)->Name(), QStringLiteral("Box5"));

    // A copy of a page has the source's names, in its order.
    TPage copy;
    // This box must vanish in the assignment; the count check below would find six items instead
    // of five if it stayed.
    AddBox(copy, 0, 0, 1, 1);
    copy.Assign(twice);
    ExpectNamesAgreeWithAScan(copy, "a copy");
    ASSERT_EQ(copy.Count(), twice.Count());
    for (int i = 0; i < copy.Count(); ++i)
        EXPECT_EQ(copy.GetItem(i)->Name(), twice.GetItem(i)->Name()) << i;
    // Three items of one name: the one between goes, then the first.
    TPropertyList dup;
    dup.Add(QStringLiteral("Name"), pkString, QStringLiteral("Dup"));
    // Dup now stands at 0, 1 and 3. Deleting 1 and then 0 leaves the last one at index 1, after
    // Box3.
    copy.GetItem(0)->Properties().CopyValues(dup);
    copy.GetItem(3)->Properties().CopyValues(dup);
    ExpectNamesAgreeWithAScan(copy, "three of one name");
    ASSERT_EQ(copy.GetItem(1)->Name(), QStringLiteral("Dup"));
    copy.Delete(1);
    ExpectNamesAgreeWithAScan(copy, "one of three deleted");
    copy.Delete(0);
    ExpectNamesAgreeWithAScan(copy, "the first of the rest deleted");
    EXPECT_EQ(copy.IndexOfName(QStringLiteral("Dup")), 1);
    copy.Clear();
    ExpectNamesAgreeWithAScan(copy, "cleared");
    EXPECT_EQ(copy.UniqueItemName(QStringLiteral("Box")), QStringLiteral("Box1"));
}

// A copied page answers every question about names as a page built item
// by item would, whatever was done to it before it was first asked.
TEST(Page, ACopyAnswersForItsNamesWhateverChangedBeforeTheFirstQuestion)
{
    TPage source;
    for (int i = 0; i < 6; ++i)
        AddBox(source, i, i, 1, 1);
    TPropertyList twice; // two of one name, as a file may hold them
    twice.Add(QStringLiteral("Name"), pkString, QStringLiteral("Box2"));
    // Item 3 was Box4, so the source reads Box1, Box2, Box3, Box2, Box5, Box6. The highest is 6,
    // which gives the Box7 expected where a case leaves the numbers alone.
    source.GetItem(3)->Properties().CopyValues(twice);
    const struct
    {
        const char *What;
        std::function<void(TPage &)> Change;
        int Count;
        const char *Unique; // UniqueItemName("Box") afterwards
    } cases[] = {
        {"nothing", [](TPage &) {}, 6, "Box7"},
        {"the highest renamed",
         [](TPage &p) { p.GetItem(5)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Other")); }, 6,
         "Box6"},
        {"a name copied as a value",
         [](TPage &p) {
             TPropertyList values;
             values.Add(QStringLiteral("Name"), pkString, QStringLiteral("Box40"));
             p.GetItem(0)->Properties().CopyValues(values);
         },
         6, "Box41"},
        {"the highest deleted", [](TPage &p) { p.Delete(5); }, 5, "Box6"},
        {"the first of two of a name deleted", [](TPage &p) { p.Delete(1); }, 5, "Box7"},
        {"an item moved", [](TPage &p) { p.Move(0, 4); }, 6, "Box7"},
        {"an item taken out and renamed",
         [](TPage &p) {
             std::unique_ptr<TPageItem> taken = p.Extract(0);
             taken->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box90"));
         },
         5, "Box7"},
        {"an item added", [](TPage &p) { AddBox(p, 0, 0, 1, 1); }, 7, "Box8"},
        {"two selected",
         [](TPage &p) {
             p.GetItem(1)->SetSelected(true);
             p.GetItem(4)->SetSelected(true);
         },
         6, "Box7"},
        {"copied again over another copy",
         [&source](TPage &p) {
             // This intermediate page is destroyed when the lambda returns, before the checks run,
             // so the final copy has to answer without it.
             TPage other;
             other.Assign(source);
             other.Delete(0);
             p.Assign(other);
         },
         5, "Box7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TPage copy;
        copy.Assign(source);
        // No name is asked for between Assign and this call. Adding a check that asks earlier
        // would defeat the purpose of the test.
        c.Change(copy);
        ASSERT_EQ(copy.Count(), c.Count);
        EXPECT_EQ(copy.UniqueItemName(QStringLiteral("Box")), QString::fromLatin1(c.Unique));
        ExpectNamesAgreeWithAScan(copy, c.What);
        // A name in use is refused on the copy as on any page.
        TProperty &name = copy.GetItem(0)->Property(QStringLiteral("Name"));
        // Items 0 and 1 have different names in every case, so this is a real clash and not an
        // item being given its own name.
        EXPECT_THROW(name.SetAsString(copy.GetItem(1)->Name()), Exception);
        name.SetAsString(QStringLiteral("Fresh"));
        EXPECT_EQ(copy.IndexOfName(QStringLiteral("Fresh")), 0);
    }
    // Items that ask for names while the copies are made see the copies
    // made so far, and the copy answers for every item afterwards.
    TPage asking;
    for (int i = 0; i < 3; ++i)
        asking.CreateItem<TPageItemAskingBox>();
    TPage askingCopy;
    askingCopy.Assign(asking);
    ExpectNamesAgreeWithAScan(askingCopy, "items that ask while copied");
    EXPECT_EQ(askingCopy.IndexOfName(QStringLiteral("Asking3")), 2);
    // When the third copy is made, the first already has its name, so Asking1 is found at index 0.
    // The cast relies on the copied items having the source's class.
    EXPECT_EQ(static_cast<TPageItemAskingBox *>(askingCopy.GetItem(2))->AskedFirst, 0);
    // The source never took a name from its copies.
    EXPECT_EQ(source.IndexOfName(QStringLiteral("Fresh")), -1);
    ExpectNamesAgreeWithAScan(source, "the source");
}

// A page copied twice: a value written on the source after the copies were
// made reaches neither copy, and one written on a copy reaches neither the
// source nor the other copy (also through a change of the page's size,
// which moves the items anchored to its right).
TEST(Page, CopiesKeepTheirValuesWhicheverPageIsWritten)
{
    TPage source;
    SetInt(source, "PaperSize", 0);
    for (int i = 0; i < 4; ++i)
        AddBox(source, 10 * i, 5, 2, 2)->Property(QStringLiteral("Anchor")).SetAsInteger(AnchorRight);
    // Shows each item as its left edge and fill colour, such as 10/255, so one comparison catches
    // a stray write to either.
    auto lefts = [](const TPage &p) {
        QStringList shown;
        for (int i = 0; i < p.Count(); ++i)
            shown << QString::number(p.GetItem(i)->Left()) + u'/' +
                         QString::number(p.GetItem(i)->Property(QStringLiteral("FillColour")).GetAsColor());
        return shown;
    };
    const QStringList before{"0/255", "10/255", "20/255", "30/255"};
    TPage first;
    first.Assign(source);
    TPage second;
    // Copied from the first copy, not from the source, so values must also stay apart along a
    // chain of copies.
    second.Assign(first);
    source.GetItem(1)->Property(QStringLiteral("FillColour")).SetAsColor(7);
    EXPECT_EQ(lefts(source), (QStringList{"0/255", "10/7", "20/255", "30/255"}));
    EXPECT_EQ(lefts(first), before);
    EXPECT_EQ(lefts(second), before);
    // One millimetre more width moves each right-anchored item by one, from 0, 10, 20, 30 to 1,
    // 11, 21, 31, on this page alone.
    SetMm(first, "PageWidth", first.PageWidth() + 1);
    EXPECT_EQ(lefts(first), (QStringList{"1/255", "11/255", "21/255", "31/255"}));
    EXPECT_EQ(lefts(second), before);
    EXPECT_EQ(source.GetItem(0)->Left(), 0.0);
    second.GetItem(3)->Property(QStringLiteral("Left")).SetAsFloat(3);
    EXPECT_EQ(lefts(second), (QStringList{"0/255", "10/255", "20/255", "3/255"}));
    EXPECT_EQ(lefts(first), (QStringList{"1/255", "11/255", "21/255", "31/255"}));
    EXPECT_EQ(source.GetItem(3)->Left(), 30.0);
}

TEST(Page, SelectionAndHitOrder)
{
    TPage page;
    // A rectangle of 210 x 297 pixels for 210 x 297 millimetres makes one pixel one millimetre, so
    // the points below can be read against the box positions.
    page.SetPageRect({0, 0, 210, 297});
    auto *under = AddBox(page, 10, 10, 50, 50);
    auto *over = AddBox(page, 30, 30, 50, 50);
    // The boxes cover 10 to 60 and 30 to 80, so this point lies in both and the later index wins.
    // A point outside both gives -1.
    EXPECT_EQ(page.ItemAt(40, 40), 1); // drawn on top
    EXPECT_EQ(page.ItemAt(15, 15), 0);
    EXPECT_EQ(page.ItemAt(200, 200), -1);
    EXPECT_EQ(page.LastSelected(), nullptr);

    // The upper box is selected first, so selection order runs against item order here and
    // LastSelected() has to return the one with the lower index.
    over->SetSelected(true);
    under->SetSelected(true);
    EXPECT_EQ(page.SelectedCount(), 2);
    EXPECT_EQ(over->SelectionOrder(), 1);
    EXPECT_EQ(under->SelectionOrder(), 2);
    EXPECT_EQ(page.LastSelected(), under);
    // Replaces the whole selection with one item; passing nullptr clears it.
    page.SelectItem(over);
    EXPECT_EQ(page.SelectedCount(), 1);
    EXPECT_TRUE(over->Selected());
    page.SelectItem(nullptr);
    EXPECT_EQ(page.SelectedCount(), 0);

    // Nothing is selected at this point, yet both boxes get their current position stored.
    page.StoreDragOrigin();
    EXPECT_EQ(over->DragLeft, 30.0);
    EXPECT_EQ(under->DragTop, 10.0);
}

TEST(Page, CompletionOfItems)
{
    TPage page;
    // An empty page counts as complete, while a freshly added item does not. One unfinished item
    // is enough to make the whole page incomplete.
    EXPECT_TRUE(page.AllComplete());
    auto *a = AddBox(page, 0, 0, 1, 1);
    AddBox(page, 0, 0, 1, 1);
    EXPECT_FALSE(page.AllComplete());
    a->CompletePage();
    EXPECT_FALSE(page.AllComplete());
    page.CompletePage();
    EXPECT_TRUE(page.AllComplete());
    page.ResetPages();
    EXPECT_FALSE(a->Complete);
}

TEST(Page, XmlOfSelectedItemsOnly)
{
    TPage page;
    AddBox(page, 1, 1, 1, 1);
    TGmXML none;
    page.SaveToXml(none.Nodes(), true);
    // With nothing selected, the result still has an empty PageItems element, and page properties
    // are left out when only selected items are saved.
    EXPECT_EQ(none.GetText(), QStringLiteral("<?xml version=\"1.0\"?>\r\n<PageItems></PageItems>\r\n"));

    AddBox(page, 2, 2, 2, 2)->SetSelected(true);
    TGmXML selected;
    page.SaveToXml(selected.Nodes(), true);
    const QString text = selected.GetText();
    EXPECT_FALSE(text.contains(QStringLiteral("<Properties>")));
    EXPECT_EQ(text.count(QStringLiteral("<PageItem>")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("<PageItemType>TPageItemTestBox</PageItemType>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Box2</Name>")));
}

TEST(Page, LoadingAddsItemsOfAnyElementNameAndSelectsThem)
{
    TGmXML doc;
    doc.SetText(QStringLiteral(
        "<Properties><PageWidth>100</PageWidth><PaperSize>0</PaperSize></Properties>"
        "<PageItems><PageItem><PageItemType>TPageItemTestBox</PageItemType>"
        "<PageItemDetails><Name>Box1</Name><Left>4</Left></PageItemDetails></PageItem>"
        "<Other><PageItemType>TPageItem</PageItemType><PageItemDetails><Name>Free</Name></PageItemDetails></Other>"
        "</PageItems>"));
    TPage page;
    auto *old = AddBox(page, 0, 0, 1, 1); // Box1 already
    // Selected beforehand to show that loading with selection drops the old selection and leaves
    // just the new items selected.
    old->SetSelected(true);
    page.LoadFromXml(doc.Nodes(), false, true);
    ASSERT_EQ(page.Count(), 3);
    EXPECT_FALSE(old->Selected());
    EXPECT_TRUE(page.GetItem(1)->Selected());
    EXPECT_TRUE(page.GetItem(2)->Selected());
    // The file says Box1, which the existing item holds, so the loaded one becomes Box2; its other
    // stored values, such as Left, are kept.
    EXPECT_EQ(page.GetItem(1)->Name(), QStringLiteral("Box2")); // stored name taken
    EXPECT_EQ(page.GetItem(1)->Left(), 4.0);
    EXPECT_EQ(page.GetItem(2)->Name(), QStringLiteral("Free"));
    EXPECT_EQ(page.PageWidth(), 100.0);
    EXPECT_EQ(page.PageHeight(), 297.0); // missing element: kept

    // An unknown class stops the load; what came before stays.
    TGmXML bad;
    bad.SetText(QStringLiteral("<PageItems><PageItem><PageItemType>TPageItem</PageItemType></PageItem>"
                               "<PageItem><PageItemType>TPageItemGone</PageItemType></PageItem>"
                               "<PageItem><PageItemType>TPageItem</PageItemType></PageItem></PageItems>"));
    TPage target;
    EXPECT_THROW(target.LoadFromXml(bad.Nodes(), true, false), EClassNotFound);
    // The first item was finished before the unknown class raised, and the third was not reached.
    // A caller that catches the error holds a partly filled page.
    EXPECT_EQ(target.Count(), 1);
}

TEST(Page, AssignCopiesContentButNotTheView)
{
    TPage source;
    SetInt(source, "PaperSize", 0);
    SetMm(source, "PageWidth", 120);
    SetInt(source, "PageType", 2);
    AddBox(source, 1, 2, 3, 4);
    AddBox(source, 5, 6, 7, 8)->Property(QStringLiteral("FillColour")).SetAsColor(0x00FF00);
    source.PageNumber = 3;
    source.TemplateIndex = 2;
    source.BaseFolder = QStringLiteral("/data/");
    source.SetGrid(true);

    TPage copy;
    // Two items are expected after Assign, so this one must be replaced, not kept beside the
    // copied ones.
    AddBox(copy, 0, 0, 0, 0);
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetItem(1)->Property(QStringLiteral("FillColour")).GetAsColor(), 0x00FF00);
    EXPECT_EQ(copy.GetItem(0)->Name(), QStringLiteral("Box1"));
    EXPECT_EQ(copy.GetItem(1)->Name(), QStringLiteral("Box2"));
    EXPECT_NE(dynamic_cast<TPageItemTestBox *>(copy.GetItem(0)), nullptr);
    EXPECT_EQ(copy.PageWidth(), 120.0);
    EXPECT_EQ(copy.PageType(), 2);
    EXPECT_EQ(copy.PageNumber, 3);
    EXPECT_EQ(copy.TemplateIndex, 2);
    EXPECT_EQ(copy.BaseFolder, QStringLiteral("/data/"));
    // The grid belongs to the view and stays off, while the page number, template index and base
    // folder travel with the content. The copy also starts out unmodified.
    EXPECT_FALSE(copy.Grid());
    EXPECT_FALSE(copy.IsModified());
    // The copy keeps its own events: its size still relayouts its items.
    copy.GetItem(0)->Property(QStringLiteral("Anchor")).SetAsInteger(AnchorRight);
    SetMm(copy, "PageWidth", 130);
    // The box starts at 1 and the width grows from 120 to 130, so the right anchor moves it by 10
    // to 11.
    EXPECT_EQ(copy.GetItem(0)->Left(), 11.0);
    // A property list is not a page, so this assignment is refused with a conversion error.
    EXPECT_THROW(copy.Assign(copy.Properties()), EConvertError);
}

TEST(Page, ModifiedCollectsPageAndItems)
{
    TPage page;
    EXPECT_FALSE(page.IsModified());
    auto *box = AddBox(page, 0, 0, 1, 1);
    EXPECT_TRUE(page.IsModified());
    page.ClearModified();
    EXPECT_FALSE(page.IsModified());
    // A change inside an item has to show on the page, and ClearModified() has to reset the items
    // too, or the checks after it would prove nothing.
    box->Property(QStringLiteral("Left")).SetAsFloat(3);
    EXPECT_TRUE(page.IsModified());
    page.ClearModified();
    page.SetGridSpacing(5);
    EXPECT_TRUE(page.IsModified());
    page.ClearModified();
    page.SetGridSpacing(0); // refused: the spacing stays above 0
    EXPECT_EQ(page.GridSpacing(), 5.0);
    // Deletes by pointer and destroys the item, so box must not be used afterwards. The flag was
    // cleared just before, so the deletion alone has to set it.
    page.Delete(box);
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(page.Count(), 0);
}

TEST(Page, PlaceRectInAnchorTable)
{
    const TPixelRect b{10, 20, 110, 70}; // 100 x 50, centre (60, 45)
    // Anchors run row by row from the top left. Edges keep the full 11 x 13: the right column
    // starts at 110 - 11 = 99. Centred sides take half the size, cut to a whole number, on either
    // side of the centre: 60 - 5 = 55 to 60 + 5 = 65, which is 10 wide.
    const TPixelRect expected[] = {
        {10, 20, 21, 33}, {55, 20, 65, 33}, {99, 20, 110, 33}, {10, 39, 21, 51}, {55, 39, 65, 51},
        {99, 39, 110, 51}, {10, 57, 21, 70}, {55, 57, 65, 70}, {99, 57, 110, 70},
    };
    for (int a = 0; a < 9; ++a)
        EXPECT_EQ(PlaceRectInAnchor(a, b, 11, 13), expected[a]) << a;
    // Index 9 is just past the nine anchors and gives a default rectangle instead of raising.
    EXPECT_EQ(PlaceRectInAnchor(9, b, 11, 13), TPixelRect{});
    EXPECT_EQ(AlignmentName(4), QStringLiteral("Middle Middle"));
    EXPECT_EQ(AlignmentName(9), QString());
}

TEST(Page, ConversionsTruncateTowardZero)
{
    TPage page; // 210 x 297
    page.SetPageRect({5, 7, 5 + 420, 7 + 594}); // 2 pixels per millimetre
    EXPECT_EQ(page.MmToPixelX(10.4), 5 + 20);
    // 10.49 mm is 20.98 pixels and still becomes 20; rounding would give 21.
    EXPECT_EQ(page.MmToPixelX(10.49), 5 + 20);
    // -2.6 pixels becomes -2, and the offset 7 is added after the cut. Rounding down would give
    // -3, and adding the offset first would give 4 instead of 5.
    EXPECT_EQ(page.MmToPixelY(-1.3), 7 - 2);
    // Far edges come from position plus size before the cut: (1.26 + 3.3) * 2 = 9.12 gives 9,
    // while cutting the width alone would give 2 + 6 = 8. The height of 0.2 mm ends at 5.88, so
    // top and bottom both land on 5.
    EXPECT_EQ(page.MmRectToPixels(1.26, 2.74, 3.3, 0.2), (TPixelRect{5 + 2, 7 + 5, 5 + 9, 7 + 5}));
    EXPECT_DOUBLE_EQ(page.PixelToMmX(25), 10.0);
    // Two pixels per millimetre times 25.4 millimetres per inch.
    EXPECT_DOUBLE_EQ(page.PixelsPerInch(), 50.8);
    // A page of no size or absurd size draws nowhere instead of overflowing.
    SetInt(page, "PaperSize", 0);
    // A zero width leaves no usable scale from millimetres to pixels, so the conversion has to
    // cope with it without raising.
    SetMm(page, "PageWidth", 0);
    EXPECT_NO_THROW(page.MmToPixelX(10));
}
