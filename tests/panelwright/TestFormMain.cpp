// Panelwright's main window driven headless: start parameters, strokes with
// undo and redo, clear, import with scaling and dithering, text placing,
// save and the close question.
#include "panelwright/UnitFormMain.h"
#include "panelwright/UnitFormScaling.h"
#include "panelwright/UnitFormText.h"
#include "panelwright/UnitScreenAspen.h"
#include "panelwright/UnitScreenAspenEdit.h"
#include "tests/panelwright/PanelwrightTestSupport.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>

namespace FormMainTest {

using Panelwright::TFormMain;
using Panelwright::TScreenAspen;
using namespace PanelwrightTestSupport;

// The order of the members matters: they are destroyed in reverse, so the form goes first, while
// the scripted prompts and the folder still exist.
struct Fixture
{
    TPromptGuard Prompts;
    QTemporaryDir Dir;
    TFormMain Form;
    explicit Fixture(QSize size = QSize(128, 64)) : Form(size) { Form.ScreenAspenEditMain->resize(1000, 500); }
    QWidget *Edit() { return Form.ScreenAspenEditMain; }
    QPoint Cell(int x, int y)
    {
        // Fit comes before the drawn size is read, so the cell is computed for the current widget
        // size. The centre of the cell keeps the click clear of its neighbours.
        Form.ScreenAspenEditMain->Fit();
        const QRect area(0, 0, Form.ScreenAspenEditMain->DrawnWidth(), Form.ScreenAspenEditMain->DrawnHeight());
        return Form.Image().PixelCell(x, y, area).center();
    }
    // Draws two pixels, (x, y) and (x + 1, y), as one undo step. The column x + 1 must therefore
    // be inside the image too.
    void Stroke(int x, int y)
    {
        Press(Edit(), Cell(x, y));
        Move(Edit(), Cell(x + 1, y));
        Release(Edit(), Cell(x + 1, y));
    }
    QString Path(const char *name) const { return Dir.filePath(QLatin1String(name)); }
};

TEST(PanelwrightStart, ImageSizeFromTheCommandLine)
{
    struct Case
    {
        QStringList Arguments;
        QSize Size;
    };
    // The first argument is the language switch, then come width and height. Each number falls
    // back on its own: "12.5" with "30" gives 128 x 30, and "96" with "0" gives 96 x 64. Sizes
    // above the limit are cut to it, so 5000 x 2000 becomes 1280 x 1280.
    const Case cases[] = {
        {{}, {128, 64}},
        {{"/EN", "128"}, {128, 64}},
        {{"/EN", "128", "abc"}, {128, 64}},
        {{"/EN", "128", "128"}, {128, 128}},
        {{"-de", "200", "100"}, {200, 100}},
        {{"/EN", "0", "64"}, {128, 64}},
        {{"/EN", "-5", "-1"}, {128, 64}},
        {{"/EN", "96", "0"}, {96, 64}},
        {{"/EN", "12.5", "30"}, {128, 30}},
        {{"/EN", "5000", "2000"}, {1280, 1280}},
        {{"/EN", "128", "64", "extra"}, {128, 64}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        EXPECT_EQ(Panelwright::ImageSizeFromArguments(c.Arguments), c.Size);
    }
    // Giving the window a size other than the default must not count as a change by the user.
    TFormMain form(QSize(128, 128));
    EXPECT_EQ(form.Image().Width(), 128);
    EXPECT_EQ(form.Image().Height(), 128);
    EXPECT_FALSE(form.Image().Modified);
}

TEST(PanelwrightStart, ActionsCarryTheirShortcutsAndStandInTheirPlaces)
{
    TFormMain form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Panelwright"));
    EXPECT_EQ(form.ActionImportGraphic->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(form.ActionSaveDesign->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(form.ActionClear->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_EQ(form.ActionUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(form.ActionRedo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(form.ActionEscape->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(form.ActionImportGraphic->toolTip(), QStringLiteral("Import a bitmap or windows meta file"));
    EXPECT_EQ(form.ActionSaveDesign->toolTip(), QStringLiteral("Save design to a bitmap"));
    EXPECT_EQ(form.ActionClear->toolTip(), QStringLiteral("Clear design area"));
    const QList<QAction *> toolbar = form.ToolBarMain->actions();
    // An ASSERT, because the lines below index the list.
    ASSERT_EQ(toolbar.size(), 5);
    EXPECT_EQ(toolbar[0], form.ActionImportGraphic);
    EXPECT_EQ(toolbar[1], form.ActionSaveDesign);
    EXPECT_TRUE(toolbar[2]->isSeparator());
    EXPECT_EQ(toolbar[3], form.ActionClear);
    EXPECT_EQ(toolbar[4], form.ActionText);
    // A new form has nothing to undo or redo.
    EXPECT_FALSE(form.ActionUndo->isEnabled());
    EXPECT_FALSE(form.ActionRedo->isEnabled());
}

TEST(PanelwrightUndo, OnlyTheLast64StrokesCanBeUndone)
{
    Fixture f;
    // states[0] is the blank image and states[n] the image after stroke n, 71 entries in the end.
    std::vector<TScreenAspen> states{f.Form.Image()};
    for (int i = 0; i < 70; ++i) {
        // The remainders keep strokes inside 128 x 64. Strokes 61 to 70 return to rows 0 to 9 but
        // start at columns 60 to 69, so no stroke covers an earlier one and each state differs
        // from the last.
        f.Stroke(i % 120, i % 60);
        states.push_back(f.Form.Image());
    }
    // Of the 70 strokes the oldest six have dropped off the stack.
    EXPECT_EQ(f.Form.UndoCount(), 64);
    EXPECT_EQ(f.Form.StatusText(0), QStringLiteral("Modified"));
    int undone = 0;
    while (f.Form.ActionUndo->isEnabled()) {
        f.Form.ActionUndo->trigger();
        ++undone;
        // The first undo must give states[69], the 64th states[6].
        ASSERT_TRUE(f.Form.Image().SamePixels(states[70 - undone])) << undone;
    }
    EXPECT_EQ(undone, 64);
    EXPECT_FALSE(f.Form.Image().SamePixels(states[0])); // strokes 1..6 stay
    EXPECT_EQ(f.Form.RedoCount(), 64);
    // Redo walks forward again; neither touches the Modified flag.
    f.Form.ActionRedo->trigger();
    // Two steps forward from states[6] lead to states[8].
    f.Form.ActionRedo->trigger();
    EXPECT_TRUE(f.Form.Image().SamePixels(states[8]));
    EXPECT_TRUE(f.Form.Image().Modified);
}

TEST(PanelwrightUndo, ANewStrokeAfterUndoEmptiesRedo)
{
    Fixture f;
    f.Stroke(1, 1);
    f.Stroke(5, 5);
    // The expected image is set pixel by pixel, independent of the form's own drawing: a stroke at
    // (1, 1) covers columns 1 and 2.
    const TScreenAspen afterFirst = [&] {
        TScreenAspen one(128, 64);
        one.SetPixel(1, 1, true);
        one.SetPixel(2, 1, true);
        return one;
    }();
    f.Form.Undo();
    EXPECT_TRUE(f.Form.Image().SamePixels(afterFirst));
    EXPECT_EQ(f.Form.RedoCount(), 1);
    EXPECT_TRUE(f.Form.ActionRedo->isEnabled());
    // Drawing starts a new branch, so the undone stroke at (5, 5) can no longer be brought back.
    f.Stroke(9, 9);
    EXPECT_EQ(f.Form.RedoCount(), 0);
    EXPECT_FALSE(f.Form.ActionRedo->isEnabled());
    // Called directly, since the disabled action would not get as far as Redo. It must leave the
    // image alone.
    f.Form.Redo(); // nothing to redo
    EXPECT_TRUE(f.Form.Image().PixelOn(9, 9));
    EXPECT_FALSE(f.Form.Image().PixelOn(5, 5));
}

TEST(PanelwrightClear, AsksEvenWhenUnchangedAndCanBeUndone)
{
    Fixture f;
    // Nothing has been drawn yet, and still the question comes and the clearing takes an undo
    // step.
    f.Prompts->Answers = {QMessageBox::Yes};
    f.Form.ActionClear->trigger();
    ASSERT_EQ(f.Prompts->Asked.size(), 1u);
    EXPECT_EQ(f.Prompts->Asked[0].Text,
              QStringLiteral("Are you sure you wish to abandon the changes to the page design?"));
    EXPECT_EQ(f.Prompts->Asked[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(f.Form.UndoCount(), 1);

    f.Stroke(3, 3);
    const TScreenAspen drawn = f.Form.Image();
    // Answering No must leave both the pixels and the Modified flag as they were.
    f.Prompts->Answers = {QMessageBox::No};
    f.Form.ClearDesign();
    EXPECT_TRUE(f.Form.Image().SamePixels(drawn));
    EXPECT_TRUE(f.Form.Image().Modified);
    f.Prompts->Answers = {QMessageBox::Yes};
    f.Form.ClearDesign();
    EXPECT_FALSE(f.Form.Image().PixelOn(3, 3));
    // A cleared design counts as unmodified, though the drawing can still be brought back by Undo.
    EXPECT_FALSE(f.Form.Image().Modified);
    EXPECT_TRUE(f.Form.StatusText(0).isEmpty());
    f.Form.Undo();
    EXPECT_TRUE(f.Form.Image().SamePixels(drawn));
}

TEST(PanelwrightSave, SaveThenCloseAsksNothing)
{
    Fixture f;
    f.Stroke(10, 10);
    // SaveDesign asks for a file name, which has to be queued beforehand; without one the save
    // counts as cancelled.
    f.Prompts->SaveNames = {f.Path("design.bmp")};
    ASSERT_TRUE(f.Form.SaveDesign());
    EXPECT_FALSE(f.Form.Image().Modified);
    EXPECT_EQ(f.Form.UndoCount(), 0); // saving empties both stacks
    EXPECT_FALSE(f.Form.ActionUndo->isEnabled());
    // No answer is scripted, so a question here would be answered Cancel and the window would stay
    // open.
    EXPECT_TRUE(f.Form.close());
    EXPECT_TRUE(f.Prompts->Asked.empty());
}

TEST(PanelwrightSave, CloseQuestionYesNoCancel)
{
    struct Case
    {
        const char *Name;
        QMessageBox::StandardButton Answer;
        // Whether a file name is queued. Without one the save dialog acts as cancelled, and after
        // Yes the window must then stay open so the drawing is not lost.
        bool SaveChosen;
        bool Closes;
    };
    const Case cases[] = {
        {"yes, saved", QMessageBox::Yes, true, true},
        {"yes, save dialog cancelled", QMessageBox::Yes, false, false},
        {"no", QMessageBox::No, false, true},
        {"cancel", QMessageBox::Cancel, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh fixture for each case brings its own folder, so closing.bmp from an earlier case
        // cannot satisfy the file check below.
        Fixture f;
        f.Stroke(4, 4);
        f.Prompts->Answers = {c.Answer};
        if (c.SaveChosen)
            f.Prompts->SaveNames = {f.Path("closing.bmp")};
        EXPECT_EQ(f.Form.close(), c.Closes);
        ASSERT_EQ(f.Prompts->Asked.size(), 1u);
        EXPECT_EQ(f.Prompts->Asked[0].Text, QStringLiteral("Save changes to this page?"));
        EXPECT_EQ(f.Prompts->Asked[0].Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(f.Prompts->Asked[0].Kind, Panelwright::TPromptKind::Warning);
        // The file may exist only where the save was carried through, so No and Cancel must write
        // nothing.
        EXPECT_EQ(QFile::exists(f.Path("closing.bmp")), c.SaveChosen);
    }
}

// Scripts the text dialog: the lines, font size, then OK.
std::function<int(QDialog &)> TypeText(const QString &text, const QString &size)
{
    // The texts are captured by value because the function runs later, when the dialog opens and
    // the caller's temporaries are gone. Any dialog other than TFormText makes the reference cast
    // throw.
    return [text, size](QDialog &dialog) {
        auto &form = dynamic_cast<Panelwright::TFormText &>(dialog);
        form.MemoText->setPlainText(text);
        form.ComboBoxFontSize->setCurrentText(size);
        return int(QDialog::Accepted);
    };
}

TEST(PanelwrightText, PreviewFollowsTheMouseEscapeAbandonsAPressPlaces)
{
    Fixture f;
    // Existing ink well away from the text, to show that neither the preview nor the placing wipes
    // it out.
    f.Stroke(100, 50);
    const TScreenAspen before = f.Form.Image();
    const int undoBefore = f.Form.UndoCount();
    f.Prompts->Modals = {TypeText(QStringLiteral("Hi"), QStringLiteral("12"))};
    f.Form.ActionText->trigger();
    ASSERT_TRUE(f.Form.Placing());
    EXPECT_EQ(f.Form.StatusText(1), QStringLiteral("Press ESCAPE to abandon, or left click to place"));
    EXPECT_FALSE(f.Form.ActionSaveDesign->isEnabled()); // the preview is no part of the design yet

    // No button is held: the preview follows plain hovering, not a drag.
    Move(f.Edit(), f.Cell(10, 30), Qt::NoButton);
    const TScreenAspen preview = f.Form.Image();
    EXPECT_FALSE(preview.SamePixels(before));
    Move(f.Edit(), f.Cell(60, 40), Qt::NoButton);
    // The image must differ from the first preview, which shows that it follows the pointer.
    EXPECT_FALSE(f.Form.Image().SamePixels(preview)); // the preview moved
    // Escape has to restore the image exactly and leave no undo step, so the preview must not
    // leave a trace on either.
    f.Form.ActionEscape->trigger();
    EXPECT_FALSE(f.Form.Placing());
    EXPECT_TRUE(f.Form.StatusText(1).isEmpty());
    EXPECT_TRUE(f.Form.Image().SamePixels(before));
    EXPECT_EQ(f.Form.UndoCount(), undoBefore);

    // Two lines this time, to check where the second stands relative to the clicked row.
    f.Prompts->Modals = {TypeText(QStringLiteral("Hi\nHi"), QStringLiteral("12"))};
    f.Form.Text();
    Move(f.Edit(), f.Cell(10, 30), Qt::NoButton);
    Press(f.Edit(), f.Cell(10, 30));
    Release(f.Edit(), f.Cell(10, 30));
    EXPECT_FALSE(f.Form.Placing());
    // The whole text is a single undo step, however many pixels it sets.
    EXPECT_EQ(f.Form.UndoCount(), undoBefore + 1);
    // Ink only where the text stands: from column 10, the first line just
    // above row 30 (16 px lines for 12 points), the second below it.
    const TScreenAspen &placed = f.Form.Image();
    // Counts only pixels that were off before, so the stroke at (100, 50) is left out. New ink
    // must lie in columns 10 to 39 and rows 14 to 49: one 16-pixel line above row 30, one below
    // it, and four rows of slack.
    int ink = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            if (placed.PixelOn(x, y) && !before.PixelOn(x, y)) {
                ++ink;
                EXPECT_GE(x, 10);
                EXPECT_LT(x, 40);
                EXPECT_GE(y, 30 - 16);
                EXPECT_LT(y, 30 + 16 + 4);
            }
    // Guards against an empty result, for which the range checks in the loop would pass without
    // testing anything.
    EXPECT_GT(ink, 20);
    // Ink below row 30 proves the line break was kept; a single line would stand above it.
    bool secondLine = false;
    for (int x = 10; x < 40; ++x)
        for (int y = 31; y < 50; ++y)
            secondLine = secondLine || placed.PixelOn(x, y);
    EXPECT_TRUE(secondLine);
    EXPECT_TRUE(placed.PixelOn(100, 50)); // what was there stays
    // Must come last, because placed refers to the form's live image and would change with it.
    f.Form.Undo();
    EXPECT_TRUE(f.Form.Image().SamePixels(before));
}

// Placed text is a change the user made: after saving, placing text and
// closing asks to save it (else closing would silently lose the text).
TEST(PanelwrightText, PlacedTextAfterSavingIsAskedForAtClosing)
{
    Fixture f;
    f.Prompts->SaveNames = {f.Path("saved.bmp")};
    // Saving clears the Modified flag, so the flag found later can only come from the placed text.
    ASSERT_TRUE(f.Form.SaveDesign());
    f.Prompts->Modals = {TypeText(QStringLiteral("X"), QStringLiteral("10"))};
    f.Form.Text();
    // Placed without an earlier move: the press alone gives the position.
    Press(f.Edit(), f.Cell(20, 40));
    EXPECT_TRUE(f.Form.Image().Modified);
    EXPECT_EQ(f.Form.StatusText(0), QStringLiteral("Modified"));
    // Cancel keeps the window open, so the same form can be used for the second half of the test.
    f.Prompts->Answers = {QMessageBox::Cancel};
    EXPECT_FALSE(f.Form.close());
    ASSERT_EQ(f.Prompts->Asked.size(), 1u);
    EXPECT_EQ(f.Prompts->Asked[0].Text, QStringLiteral("Save changes to this page?"));

    // Text that draws nothing changes nothing: nothing to ask.
    f.Prompts->SaveNames = {f.Path("saved.bmp")};
    ASSERT_TRUE(f.Form.SaveDesign());
    f.Prompts->Modals = {TypeText(QStringLiteral(""), QStringLiteral("10"))};
    f.Form.Text();
    // The press still ends placing, though the empty text sets no pixel and must leave the flag
    // clear.
    Press(f.Edit(), f.Cell(20, 40));
    EXPECT_FALSE(f.Form.Placing());
    EXPECT_FALSE(f.Form.Image().Modified);
    EXPECT_TRUE(f.Form.close());
    // The one question is still the earlier one, as the list of asked questions is not emptied in
    // between.
    EXPECT_EQ(f.Prompts->Asked.size(), 1u);
}

TEST(PanelwrightText, ClosingWhilePlacingDropsThePreview)
{
    Fixture f;
    f.Prompts->Modals = {TypeText(QStringLiteral("Preview"), QStringLiteral("10"))};
    f.Form.Text();
    // The move puts the preview into the image, so that closing has something to take out again.
    Move(f.Edit(), f.Cell(20, 40), Qt::NoButton);
    EXPECT_TRUE(f.Form.close()); // nothing was placed: nothing to ask
    EXPECT_TRUE(f.Prompts->Asked.empty());
    // Compared with a new blank image: closing must remove the preview's pixels, not just skip the
    // question.
    EXPECT_TRUE(f.Form.Image().SamePixels(TScreenAspen(128, 64)));
}

} // namespace FormMainTest
