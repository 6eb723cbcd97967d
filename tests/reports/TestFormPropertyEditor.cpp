// The property editor form over a page item's properties: rows, texts,
// storing, refusals, double clicks, dialogs and the kept row.
#include "controls/UnitDataGrid.h"
#include "core/pictures/UnitVostGraphic.h"
#include "reports/designer/UnitFormPropertyEditor.h"
#include "reports/pages/UnitFormAnchor.h"
#include "tests/reports/ReportTestSupport.h"

#include <QAction>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using ReportTest::AddBox;

namespace TestFormPropertyEditorImpl {

// The grid has one row for each property in list order and no heading row, so the index of a
// property is its row.
int RowOf(const TPageItem *item, const char *name) { return item->Properties().IndexOfName(QString::fromLatin1(name)); }

} // namespace TestFormPropertyEditorImpl

using TestFormPropertyEditorImpl::RowOf;

TEST(FormPropertyEditor, ShowsAListAndKeepsTheSelectedRow)
{
    // Declared before the form, so it is destroyed after it: the form can then still unhook a list
    // it holds.
    TPage page;
    auto *a = AddBox(page, 25.4, 10, 30, 40);
    auto *b = AddBox(page, 1, 2, 3, 4);
    TFormPropertyEditor form;
    form.resize(300, 400);
    // The form is never shown, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the grid would appear if the form did.
    EXPECT_FALSE(form.Grid().isVisibleTo(&form));
    form.SetPropertyList(&a->Properties());
    EXPECT_TRUE(form.Grid().isVisibleTo(&form));
    TDataGrid &grid = form.Grid();
    ASSERT_EQ(grid.RowCount(), a->Properties().Count());
    EXPECT_EQ(grid.Row(), RowOf(a, "Name")); // no row chosen yet: "Name"
    EXPECT_EQ(grid.Cells(0, RowOf(a, "Left")), QStringLiteral("Left (mm)"));
    // The box was made with 25.4 as its left edge; the cell shows it without the decimals.
    EXPECT_EQ(grid.Cells(1, RowOf(a, "Left")), QStringLiteral("25"));
    EXPECT_EQ(grid.Cells(1, RowOf(a, "Anchor")), QStringLiteral("[Left,Top]"));
    EXPECT_EQ(grid.Cells(1, RowOf(a, "FillColour")), QStringLiteral("clRed"));

    // The chosen row is remembered by its name. The next list therefore opens on its own Width,
    // whose value is 3.
    grid.SetRow(RowOf(a, "Width"));
    EXPECT_EQ(form.SelectedName(), QStringLiteral("Width"));
    form.SetPropertyList(&b->Properties());
    EXPECT_EQ(grid.Row(), RowOf(b, "Width"));
    EXPECT_EQ(grid.Cells(1, RowOf(b, "Width")), QStringLiteral("3"));
    // Changes made elsewhere show at once; the old list is let go.
    b->Property(QStringLiteral("Width")).SetAsFloat(12);
    EXPECT_EQ(grid.Cells(1, RowOf(b, "Width")), QStringLiteral("12"));
    // A list has one OnChange hook, which leads back into the form. It has to be emptied when the
    // form moves on, or a change to the old item would still reach a form that shows another.
    EXPECT_FALSE(static_cast<bool>(a->Properties().OnChange));
    form.SetPropertyList(nullptr);
    EXPECT_FALSE(form.Grid().isVisibleTo(&form));
    EXPECT_FALSE(static_cast<bool>(b->Properties().OnChange));
}

TEST(FormPropertyEditor, TypedTextsAreStoredOrRefused)
{
    TPage page;
    auto *a = AddBox(page, 0, 0, 30, 40);
    AddBox(page, 0, 0, 1, 1); // Box2
    TFormPropertyEditor form;
    int changes = 0;
    // Counts the stores that went through, so that the refusals below can be seen not to report
    // anything.
    form.OnPropertyChanged = [&] { ++changes; };
    form.SetPropertyList(&a->Properties());
    TDataGrid &grid = form.Grid();

    grid.SetRow(RowOf(a, "Width"));
    // SetCells only puts the text into the cell, as typing does; StoreCurrentCell then hands it to
    // the property.
    grid.SetCells(1, grid.Row(), QStringLiteral("-5"));
    form.StoreCurrentCell();
    // A negative width is not refused but raised to 0. That is a change from 30, so it is
    // reported.
    EXPECT_EQ(a->Width(), 0.0); // the property's own rule
    EXPECT_EQ(grid.Cells(1, grid.Row()), QStringLiteral("0"));
    EXPECT_EQ(changes, 1);

    // One refused entry: the row, the text typed, the message expected and what the cell must show
    // once the refusal is over.
    struct Case
    {
        const char *Row;
        const char *Typed;
        const char *Message;
        const char *Shown; // the cell afterwards
    };
    const Case cases[] = {
        {"Name", "Box2", "Item name already in use.", "Box1"},
        {"Left", "abc", "'abc' is not a valid floating point value", "0"},
        {"FillColour", "pinkish", "'pinkish' is not a valid integer value", "clRed"},
        {"BatchColumnNumber", "2.5", "'2.5' is not a valid integer value", "1"},
    };
    for (const Case &c : cases) {
        grid.SetRow(RowOf(a, c.Row));
        grid.SetCells(1, grid.Row(), QString::fromLatin1(c.Typed));
        // Caught by hand because the message matters as well as the throw. ADD_FAILURE is reached
        // only when the text was accepted.
        try {
            form.StoreCurrentCell();
            ADD_FAILURE() << c.Typed << " accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
        }
        // After a refusal the cell must show the stored value again and not the text that was
        // typed.
        EXPECT_EQ(grid.Cells(1, grid.Row()), QString::fromLatin1(c.Shown)) << c.Row;
    }
    // Still the one change from the width: none of the four refusals was reported.
    EXPECT_EQ(changes, 1);
}

TEST(FormPropertyEditor, DoubleClicksCycleAndColoursComeFromTheDialog)
{
    TPage page;
    auto *a = AddBox(page, 0, 0, 1, 1);
    a->Properties().Add(QStringLiteral("Bold"), pkBoolean, false);
    // Starts at 8, the last of the nine entries, so that one double click has to wrap round.
    a->Properties().Add(QStringLiteral("Alignment"), pkList, 8, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                               QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                                                               QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I")});
    TFormPropertyEditor form;
    // Stands in for the colour dialog: the colour goes in and comes out through the reference, and
    // true means it was accepted.
    form.ChooseColor = [](int &color) {
        color = 0x00FF00;
        return true;
    };
    form.SetPropertyList(&a->Properties());
    TDataGrid &grid = form.Grid();
    grid.SetRow(RowOf(a, "Bold"));
    form.CellDoubleClicked();
    EXPECT_TRUE(a->Property(QStringLiteral("Bold")).GetAsBoolean());
    form.CellDoubleClicked();
    EXPECT_FALSE(a->Property(QStringLiteral("Bold")).GetAsBoolean());
    grid.SetRow(RowOf(a, "Alignment"));
    form.CellDoubleClicked(); // last entry -> first
    EXPECT_EQ(a->Property(QStringLiteral("Alignment")).GetAsInteger(), 0);
    grid.SetRow(RowOf(a, "FillColour"));
    form.CellDoubleClicked();
    EXPECT_EQ(a->Property(QStringLiteral("FillColour")).GetAsColor(), 0x00FF00);
    // The cell shows the name of a known colour in place of its number.
    EXPECT_EQ(grid.Cells(1, grid.Row()), QStringLiteral("clLime"));
}

TEST(FormPropertyEditor, AnchorsOnlyThroughTheirDialogAndPicturesFromFiles)
{
    TPage page;
    auto *a = AddBox(page, 0, 0, 1, 1);
    TProperty *graphic = a->Properties().Add(QStringLiteral("Graphic"), pkGraphic, QString());
    TFormPropertyEditor form;
    form.SetPropertyList(&a->Properties());
    TDataGrid &grid = form.Grid();
    grid.SetRow(RowOf(a, "Anchor"));
    // The value column takes its settings from the current row: on Anchor it cannot be typed into
    // and offers only the button.
    EXPECT_TRUE(grid.Columns().Items(1)->ReadOnly());
    EXPECT_EQ(grid.Columns().Items(1)->ButtonStyle(), TColumnButtonStyle::cbsEllipsis);
    // The dialog: right and bottom down, then closed.
    QTimer::singleShot(0, [] {
        // Runs while the dialog is open. CellButtonClicked does not return before the dialog is
        // closed, so the timer has to be set ahead of that call.
        auto *anchor = dynamic_cast<TFormAnchor *>(AnchorEditorForm());
        ASSERT_NE(anchor, nullptr);
        // All four buttons are set, so the outcome does not depend on how the dialog started.
        anchor->ActionLeft->setChecked(false);
        anchor->ActionTop->setChecked(false);
        anchor->ActionRight->setChecked(true);
        anchor->ActionBottom->setChecked(true);
        anchor->accept();
    });
    form.CellButtonClicked();
    EXPECT_EQ(a->Anchor(), AnchorRight | AnchorBottom);
    EXPECT_EQ(grid.Cells(1, grid.Row()), QStringLiteral("[Right,Bottom]"));

    grid.SetRow(RowOf(a, "Graphic"));
    EXPECT_EQ(grid.Cells(1, grid.Row()), QStringLiteral("(None)"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("photo.bmp"));
    QImage image(5, 4, QImage::Format_RGB888);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(file));
    // Takes the place of the file dialog by returning the path it would have given.
    form.ChoosePictureFile = [&] { return file; };
    form.CellButtonClicked();
    EXPECT_EQ(grid.Cells(1, grid.Row()), QStringLiteral("(Graphic)"));
    ASSERT_NE(graphic->GetGraphic(), nullptr);
    // The image was made 5 by 4, so the width shows that the file was really read.
    EXPECT_EQ(graphic->GetGraphic()->GetWidth(), 5);
    // A file that is no picture: refused, the picture stays.
    const QString bad = dir.filePath(QStringLiteral("bad.bmp"));
    ReportTest::WriteBytes(bad, "not a bitmap");
    form.ChoosePictureFile = [&] { return bad; };
    // The new file has to be read successfully before the old picture is let go; the width of 5
    // below shows that the first picture is still there.
    EXPECT_THROW(form.CellButtonClicked(), Exception);
    EXPECT_EQ(graphic->GetGraphic()->GetWidth(), 5);
}
