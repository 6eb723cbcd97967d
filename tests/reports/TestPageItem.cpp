// Page items: base properties and their rules, names, anchors, hit tests,
// batches, loading with unique names, and the class registry.
#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchList.h"
#include "reports/pages/UnitFormAnchor.h"
#include "tests/reports/ReportTestSupport.h"

#include <QAction>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

using ReportTest::AddBox;
using ReportTest::TPageItemTestBox;

namespace TestPageItemImpl {

// Makes the page a custom one of w x h mm and hands back the same page. Changing the orientation
// exchanges width and height, so it is settled before the two sizes are written.
TPage &CustomPage(TPage &page, double w, double h)
{
    page.Property(QStringLiteral("PaperSize")).SetAsInteger(0);
    page.Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    page.Property(QStringLiteral("PageWidth")).SetAsFloat(w);
    page.Property(QStringLiteral("PageHeight")).SetAsFloat(h);
    return page;
}

} // namespace TestPageItemImpl

using namespace TestPageItemImpl;

TEST(PageItem, BasePropertiesInFileOrderWithDefaults)
{
    TPage page;
    // CreatePageItem also adds the item to the page, as the count below shows, so nothing here
    // deletes it.
    TPageItem *item = CreatePageItem(QStringLiteral("TPageItem"), page);
    QStringList names;
    for (int i = 0; i < item->Properties().Count(); ++i)
        names << item->Properties().GetItem(i)->Name();
    // The base class leaves its properties unsorted, and this list pins their order as well as
    // their names.
    EXPECT_EQ(names, (QStringList{"Left", "Top", "Width", "Height", "Name", "Anchor", "BatchColumnNumber"}));
    EXPECT_EQ(item->Name(), QStringLiteral("PageItem"));
    EXPECT_EQ(item->Anchor(), 3);
    EXPECT_EQ(item->BatchColumnNumber(), 1);
    // Compares the function that supplies the form without calling it, so no form is made here.
    EXPECT_EQ(item->Property(QStringLiteral("Anchor")).EditorForm(), &AnchorEditorForm);
    EXPECT_FALSE(item->Property(QStringLiteral("Anchor")).AllowTextEdit());
    EXPECT_EQ(item->Property(QStringLiteral("Anchor")).Caption(), QStringLiteral("Anchor"));
    EXPECT_FALSE(item->Complete);
    EXPECT_FALSE(item->Selected());
    EXPECT_EQ(page.Count(), 1);

    // A subclass adds its own and sorts the whole list by name.
    auto *box = page.CreateItem<TPageItemTestBox>();
    names.clear();
    for (int i = 0; i < box->Properties().Count(); ++i)
        names << box->Properties().GetItem(i)->Name();
    EXPECT_EQ(names, (QStringList{"Anchor", "BatchColumnNumber", "FillColour", "Height", "Left", "Name", "Top", "Width"}));
    // The number goes by the name, not by the count of items: this is the page's second item but
    // its first box.
    EXPECT_EQ(box->Name(), QStringLiteral("Box1"));
}

TEST(PageItem, NegativeSizesBecomeZeroAndNamesStayUnique)
{
    TPage page;
    auto *a = AddBox(page, 0, 0, 10, 10);
    auto *b = AddBox(page, 0, 0, 10, 10);
    // Both ways of writing, as a number and as text, have to pass through the same limit.
    a->Property(QStringLiteral("Width")).SetAsFloat(-5);
    a->Property(QStringLiteral("Height")).SetAsString(QStringLiteral("-1"));
    EXPECT_EQ(a->Width(), 0.0);
    EXPECT_EQ(a->Height(), 0.0);

    EXPECT_EQ(a->Name(), QStringLiteral("Box1"));
    EXPECT_EQ(b->Name(), QStringLiteral("Box2"));
    // A try block rather than EXPECT_THROW, since the message is checked too; FAIL is reached when
    // nothing was thrown.
    try {
        b->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box1"));
        FAIL() << "duplicate name accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Item name already in use."));
    }
    // The refused name leaves the old one in place.
    EXPECT_EQ(b->Name(), QStringLiteral("Box2"));
    b->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("box1")); // names compare exactly
    EXPECT_EQ(b->Name(), QStringLiteral("box1"));
    a->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box1")); // its own name
    EXPECT_EQ(a->Name(), QStringLiteral("Box1"));

    // A copy checks its sizes and names too, also once a size's caption is
    // its own.
    TPage copy;
    // Items in the copy must apply the rules to themselves and to their own page, not to the
    // originals.
    copy.Assign(page);
    TPageItem *c = copy.GetItem(0);
    c->Property(QStringLiteral("Width")).SetAsFloat(-2);
    EXPECT_EQ(c->Width(), 0.0);
    c->Property(QStringLiteral("Height")).SetCaption(QStringLiteral("Tall"));
    c->Property(QStringLiteral("Height")).SetAsFloat(-1);
    EXPECT_EQ(c->Height(), 0.0);
    // The new caption stays with the copy. Its height was still limited under that caption, so the
    // rule does not depend on the caption's text.
    EXPECT_EQ(a->Property(QStringLiteral("Height")).Caption(), QStringLiteral("Height"));
    // The copy's second item came over as box1 and its first as Box1, so the clash lies within the
    // copy.
    EXPECT_THROW(copy.GetItem(1)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Box1")), Exception);
}

TEST(PageItem, RelayoutFollowsTheAnchors)
{
    struct Case
    {
        int Anchor;
        double Left, Width, Top, Height;
    };
    // A4 portrait turned to landscape: 210 x 297 -> 297 x 210.
    const Case cases[] = {
        {AnchorRight, 237, 50, 100, 40},
        {AnchorLeft | AnchorRight, 150, 137, 100, 40},
        {AnchorLeft | AnchorTop, 150, 50, 100, 40},
        {0, 150, 50, 100, 40},
        {AnchorBottom, 150, 50, 13, 40},
        {AnchorTop | AnchorBottom, 150, 50, 100, 0 /* 40 - 87: not below 0 */},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Anchor);
        TPage page;
        CustomPage(page, 210, 297);
        auto *box = AddBox(page, 150, 100, 50, 40);
        // The anchor must be set before the turn, because items are laid out again when the
        // orientation is written.
        box->Property(QStringLiteral("Anchor")).SetAsInteger(c.Anchor);
        // The turn adds 87 mm of width and takes 87 of height. Right alone moves the box, 150 + 87
        // = 237; left with right stretches it, 50 + 87 = 137; bottom alone moves it up, 100 - 87 =
        // 13. With no anchor it stays put, as with left and top.
        page.Property(QStringLiteral("PageOrientation")).SetAsInteger(2);
        EXPECT_EQ(page.PageWidth(), 297.0);
        EXPECT_EQ(page.PageHeight(), 210.0);
        EXPECT_DOUBLE_EQ(box->Left(), c.Left);
        EXPECT_DOUBLE_EQ(box->Width(), c.Width);
        EXPECT_DOUBLE_EQ(box->Top(), c.Top);
        EXPECT_DOUBLE_EQ(box->Height(), c.Height);
    }
}

TEST(PageItem, HitTestBandsAndContainsPoint)
{
    TPage page;
    CustomPage(page, 100, 100);
    page.SetPageRect({0, 0, 100, 100}); // one pixel per millimetre
    auto *big = AddBox(page, 10, 20, 40, 30); // pixels 10..50 x 20..50
    auto *thin = AddBox(page, 60, 60, 10, 30);
    struct Case
    {
        TPageItem *Item;
        int X, Y;
        int Hit;
    };
    // The bands reach 6 pixels inwards: 16 still belongs to the left edge at 10, and 17 is inside.
    // The far edges count as hits, so 50 is in and 51 is out. In the thin item x = 65 is 5 pixels
    // from both sides, which gives left and right together.
    const Case cases[] = {
        {big, 10, 20, HitLeft | HitTop},     {big, 30, 35, HitInside}, {big, 50, 50, HitRight | HitBottom},
        {big, 12, 35, HitLeft},              {big, 30, 48, HitBottom}, {big, 9, 35, 0},
        {big, 51, 35, 0},                    {big, 16, 26, HitLeft | HitTop},         {big, 17, 27, HitInside},
        {thin, 65, 75, HitLeft | HitRight},  // bands overlap in a 10-pixel-wide item
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.Item->HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;

    // ContainsPoint differs from HitTest at the far edges: it takes the right one but not the
    // bottom one, while HitTest takes both.
    EXPECT_TRUE(big->ContainsPoint(50, 30));  // right edge
    EXPECT_FALSE(big->ContainsPoint(30, 50)); // bottom edge
    EXPECT_TRUE(big->ContainsPoint(10, 20));
    EXPECT_FALSE(big->ContainsPoint(9.99, 30));
}

TEST(PageItem, BatchOfTheColumnWithinThePageRange)
{
    TPage page;
    auto *item = AddBox(page, 0, 0, 1, 1);
    EXPECT_EQ(item->GetBatch(), nullptr); // no batch list
    TBatchList batches;
    for (int i = 0; i < 6; ++i)
        batches.Add()->Name = QStringLiteral("B%1").arg(i);
    page.BatchList = &batches;
    // The index is FirstBatchIndex plus the column less one: column 2 gives 5, the last batch, and
    // column 3 gives 6, past the end. Negative columns reach back, so -3 gives 0, the first batch,
    // and -4 gives -1, which is none.
    page.FirstBatchIndex = 4;
    struct Case
    {
        int Column;
        const char *Name; // null: none
    };
    for (const Case c : {Case{1, "B4"}, Case{2, "B5"}, Case{3, nullptr}, Case{-4, nullptr}, Case{-3, "B0"}}) {
        item->Property(QStringLiteral("BatchColumnNumber")).SetAsInteger(c.Column);
        TBatchItem *batch = item->GetBatch();
        // The index is reported as calculated, even out of range; it is GetBatch that answers null
        // there.
        EXPECT_EQ(item->GetBatchIndex(), c.Column + 3);
        if (c.Name) {
            // ASSERT, since the next line reads through the pointer.
            ASSERT_NE(batch, nullptr) << c.Column;
            EXPECT_EQ(batch->Name, QString::fromLatin1(c.Name));
        } else {
            EXPECT_EQ(batch, nullptr) << c.Column;
        }
    }
}

TEST(PageItem, LoadingKeepsTheStoredNameOnlyWhenFree)
{
    TGmXML doc;
    TPage source;
    AddBox(source, 1, 2, 3, 4)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Corner"));
    // Written once and read by the loads below, so loading must leave the document as it is.
    source.GetItem(0)->SaveToXml(doc.Nodes());

    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        TPage page;
        if (taken)
            AddBox(page, 0, 0, 1, 1)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Corner"));
        auto *loaded = AddBox(page, 0, 0, 0, 0);
        // Taken before loading, because the name AddBox gave is what the item has to keep when
        // Corner is in use.
        const QString generated = loaded->Name();
        loaded->LoadFromXml(doc.Nodes(), true);
        EXPECT_EQ(loaded->Name(), taken ? generated : QStringLiteral("Corner"));
        // A clash affects the name alone; position and size are loaded in both cases.
        EXPECT_EQ(loaded->Left(), 1.0);
        EXPECT_EQ(loaded->Height(), 4.0);
    }
    // Without keepUnique the stored name is taken as it stands.
    TPage page;
    AddBox(page, 0, 0, 1, 1)->Property(QStringLiteral("Name")).SetAsString(QStringLiteral("Corner"));
    auto *loaded = AddBox(page, 0, 0, 0, 0);
    // The page then holds two items called Corner: this way of loading skips the check that a
    // write to the Name property makes.
    loaded->LoadFromXml(doc.Nodes(), false);
    EXPECT_EQ(loaded->Name(), QStringLiteral("Corner"));
}

TEST(PageItem, RegistryMakesItemsByClassName)
{
    const QStringList classes = RegisteredPageItemClasses();
    EXPECT_TRUE(classes.contains(QStringLiteral("TPageItem")));
    EXPECT_TRUE(classes.contains(QStringLiteral("TPageItemTestBox"))); // registered from its own unit
    TPage page;
    TPageItem *item = CreatePageItem(QStringLiteral("TPageItemTestBox"), page);
    // The cast checks the real type of the object, which a matching class name alone would not
    // prove.
    EXPECT_NE(dynamic_cast<TPageItemTestBox *>(item), nullptr);
    EXPECT_EQ(item->ClassName(), QStringLiteral("TPageItemTestBox"));
    try {
        CreatePageItem(QStringLiteral("TPageItemNoSuch"), page);
        FAIL() << "unknown class made";
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class TPageItemNoSuch not found"));
    }
    // The failed call must not leave anything on the page; the one item is the box made before it.
    EXPECT_EQ(page.Count(), 1);
}

TEST(PageItem, AssignCopiesValuesAndCompleteOnly)
{
    TPage page;
    auto *a = AddBox(page, 5, 6, 7, 8);
    a->Complete = true;
    a->SetSelected(true);
    auto *b = AddBox(page, 0, 0, 0, 0);
    // The name comes over without the duplicate check, so both items end up with the same one,
    // while b keeps its own selection state.
    b->Assign(*a);
    EXPECT_EQ(b->Left(), 5.0);
    EXPECT_EQ(b->Height(), 8.0);
    EXPECT_TRUE(b->Complete);
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(b->Name(), a->Name()); // values are copied as they are
    // The page's property list is not an item, and Assign refuses it with an exception instead of
    // ignoring it.
    EXPECT_THROW(b->Assign(page.Properties()), EConvertError);
}

TEST(PageItem, AnchorEditorReadsAndWritesTheBits)
{
    TPage page;
    auto *item = AddBox(page, 0, 0, 1, 1);
    TProperty &anchor = item->Property(QStringLiteral("Anchor"));
    // EditorForm returns a function, hence the second pair of parentheses, which calls it.
    auto *form = dynamic_cast<TFormAnchor *>(anchor.EditorForm()());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(anchor.EditorForm()(), form); // one instance
    // The property and its value are set before show, so that the four actions can reflect the
    // bits once the form is up.
    form->EditedProperty = &anchor;
    anchor.SetAsInteger(AnchorRight | AnchorBottom);
    form->show();
    EXPECT_FALSE(form->ActionLeft->isChecked());
    EXPECT_FALSE(form->ActionTop->isChecked());
    EXPECT_TRUE(form->ActionRight->isChecked());
    EXPECT_TRUE(form->ActionBottom->isChecked());
    // Triggering a checkable action toggles it: top goes on and right goes off, so right and
    // bottom become top and bottom.
    form->ActionTop->trigger();
    form->ActionRight->trigger();
    form->close(); // however it closes
    EXPECT_EQ(anchor.GetAsInteger(), AnchorTop | AnchorBottom);

    form->show();
    for (QAction *a : {form->ActionLeft, form->ActionTop, form->ActionRight, form->ActionBottom})
        a->setChecked(false);
    // Rejecting does not cancel here: the four unchecked actions are stored as 0 in place of top
    // and bottom.
    form->reject();
    EXPECT_EQ(anchor.GetAsInteger(), 0);
    // The form is one shared instance that outlives this test, while the property goes with the
    // page, so the pointer is cleared before it would dangle.
    form->EditedProperty = nullptr;
}
