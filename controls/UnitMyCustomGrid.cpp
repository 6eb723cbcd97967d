/*
 * Runs a scrollable cell grid: current cell, selection, scrolling, the in-place editor, mouse and
 * keyboard input, and painting. Keys, clicks and property setters end in MoveCurrent, which
 * commits a pending edit, lets SelectCell refuse, updates FCurrent and FAnchor and scrolls through
 * MoveTopLeft. FGeom holds counts, sizes and the first scrolled cell, and the scroll bars mirror
 * it. One editor is created on demand; FInplaceCol and FInplaceRow name the cell it was loaded
 * for, or are -1 when there is none. Text must be written back through HideEdit before those two
 * change, and CanEditShow decides whether the editor may appear.
 */
#include "controls/UnitMyCustomGrid.h"

#include "controls/UnitInplaceEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>
#include <algorithm>

namespace MyCustomGridImpl {

constexpr int SizingMargin = 2; // pixels either side of a line that start sizing

// Reads the active colour group, so the result does not depend on whether the window is active.
QColor SysColor(QPalette::ColorRole role)
{
    return QApplication::palette().color(QPalette::Active, role);
}

} // namespace MyCustomGridImpl

TMyCustomGrid::TMyCustomGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The geometry asks for the viewport size through this callback at the time it needs it, so no
    // stored size has to be kept up to date on resize.
    FGeom.ClientSize = [this] { return viewport()->size(); };
    FFixedColor = MyCustomGridImpl::SysColor(QPalette::Button);
    FColor = MyCustomGridImpl::SysColor(QPalette::Base);
    // Focus is taken by the press handler itself, after the cell moved.
    // (The viewport passes its focus policy on to the grid, its focus
    // proxy, so it is left alone.)
    setFocusPolicy(Qt::TabFocus);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is down, and the sizing cursor set in
    // mouseMoveEvent would not show on hovering.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::StyledPanel);
    // The bars report a drag on release until SetOptions turns tracking on for goThumbTracking.
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setTracking(false);
    // The signal covers the whole application because the editor is a widget of its own: focus
    // entering or leaving it does not reach the grid's focus events.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *) { FocusMoved(); });
    UpdateScrollRange();
}

TMyCustomGrid::~TMyCustomGrid()
{
    // Focus moves while the widgets go; the derived parts are gone by now.
    FDestroying = true;
    // Destroying the editor can move the focus, so the connection goes first and FocusMoved is not
    // called on a half-destroyed grid.
    disconnect(qApp, nullptr, this, nullptr);
    FInplaceEdit.reset();
}

// ---------------------------------------------------------------- geometry

QRect TMyCustomGrid::CellRect(int ACol, int ARow) const
{
    return FGeom.CellRect(ACol, ARow);
}

void TMyCustomGrid::MouseToCell(int X, int Y, int &ACol, int &ARow) const
{
    const TGridCoord c = MouseCoord(X, Y);
    ACol = c.X;
    ARow = c.Y;
}

TGridCoord TMyCustomGrid::MouseCoord(int X, int Y) const
{
    return FGeom.MouseCoord(X, Y);
}

int TMyCustomGrid::VisibleColCount() const
{
    return FGeom.VisibleColCount();
}

int TMyCustomGrid::VisibleRowCount() const
{
    return FGeom.VisibleRowCount();
}

// --------------------------------------------------------------- properties

void TMyCustomGrid::ChangeSize(int newColCount, int newRowCount)
{
    // The old counts are kept for SizeChanged, which runs once the lists and positions fit the new
    // size.
    const int oldCols = FGeom.ColCount;
    const int oldRows = FGeom.RowCount;
    FGeom.ColCount = newColCount;
    FGeom.RowCount = newRowCount;
    // An empty list means that the default applies throughout, so only a list in use is resized.
    // Growing from 3 to 5 columns appends two entries of the default width.
    if (!FGeom.ColWidthList.empty())
        FGeom.ColWidthList.resize(FGeom.ColCount, FGeom.DefaultColWidth);
    if (!FGeom.RowHeightList.empty())
        FGeom.RowHeightList.resize(FGeom.RowCount, FGeom.DefaultRowHeight);
    if (!FTabStops.empty())
        FTabStops.resize(FGeom.ColCount, true);
    // Brings a position back into the data cells. With one fixed column, shrinking from 10 to 4
    // columns turns an X of 7 into 3. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp requires.
    auto clamp = [&](TGridCoord &c) {
        c.X = std::clamp(c.X, FGeom.FixedCols, std::max(FGeom.FixedCols, FGeom.ColCount - 1));
        c.Y = std::clamp(c.Y, FGeom.FixedRows, std::max(FGeom.FixedRows, FGeom.RowCount - 1));
    };
    clamp(FCurrent);
    clamp(FAnchor);
    clamp(FGeom.TopLeft);
    // Row selection spans the full width by keeping the anchor in the last column, which has just
    // changed.
    if (FOptions & goRowSelect)
        FAnchor.X = FGeom.ColCount - 1;
    // The edited cell no longer exists. Forgetting it keeps UpdateText from writing the editor's
    // text to an index outside the grid.
    if (FInplaceCol >= FGeom.ColCount || FInplaceRow >= FGeom.RowCount) {
        FInplaceCol = -1;
        FInplaceRow = -1;
    }
    SizeChanged(oldCols, oldRows);
    UpdateScrollRange();
    InvalidateGrid();
    if (FInplaceEdit)
        UpdateEdit();
}

void TMyCustomGrid::SetColCount(int value)
{
    value = std::max(value, 1);
    if (value == FGeom.ColCount)
        return;
    // At least one scrollable column has to remain: setting 2 columns while 2 are fixed leaves 1
    // fixed, and setting 1 leaves none.
    if (value <= FGeom.FixedCols)
        FGeom.FixedCols = value - 1;
    ChangeSize(value, FGeom.RowCount);
}

void TMyCustomGrid::SetRowCount(int value)
{
    value = std::max(value, 1);
    if (value == FGeom.RowCount)
        return;
    if (value <= FGeom.FixedRows)
        FGeom.FixedRows = value - 1;
    ChangeSize(FGeom.ColCount, value);
}

void TMyCustomGrid::SetFixedCols(int value)
{
    value = std::clamp(value, 0, FGeom.ColCount - 1);
    if (value == FGeom.FixedCols)
        return;
    FGeom.FixedCols = value;
    // The counts stay as they are; ChangeSize is called for its clamping, which pushes the current
    // cell, anchor and first visible cell out of the new fixed area.
    ChangeSize(FGeom.ColCount, FGeom.RowCount);
}

void TMyCustomGrid::SetFixedRows(int value)
{
    value = std::clamp(value, 0, FGeom.RowCount - 1);
    if (value == FGeom.FixedRows)
        return;
    FGeom.FixedRows = value;
    ChangeSize(FGeom.ColCount, FGeom.RowCount);
}

void TMyCustomGrid::SetCol(int value)
{
    // A change goes through FocusCell, so setting the column from code also raises Click and can
    // be refused by SelectCell.
    if (value != FCurrent.X)
        FocusCell(value, FCurrent.Y, true);
}

void TMyCustomGrid::SetRow(int value)
{
    if (value != FCurrent.Y)
        FocusCell(FCurrent.X, value, true);
}

void TMyCustomGrid::SetLeftCol(int value)
{
    value = std::clamp(value, FGeom.FixedCols, std::max(FGeom.FixedCols, FGeom.ColCount - 1));
    if (value != FGeom.TopLeft.X)
        MoveTopLeft(value, FGeom.TopLeft.Y);
}

void TMyCustomGrid::SetTopRow(int value)
{
    value = std::clamp(value, FGeom.FixedRows, std::max(FGeom.FixedRows, FGeom.RowCount - 1));
    if (value != FGeom.TopLeft.Y)
        MoveTopLeft(FGeom.TopLeft.X, value);
}

int TMyCustomGrid::ColWidths(int index) const
{
    return FGeom.ColWidth(index);
}

void TMyCustomGrid::SetColWidths(int index, int value)
{
    if (FGeom.SetColWidth(index, value))
        CellSizeChanged();
}

int TMyCustomGrid::RowHeights(int index) const
{
    return FGeom.RowHeight(index);
}

void TMyCustomGrid::SetRowHeights(int index, int value)
{
    if (FGeom.SetRowHeight(index, value))
        CellSizeChanged();
}

void TMyCustomGrid::CellSizeChanged()
{
    UpdateScrollRange();
    InvalidateGrid();
    PlaceEditor();
}

void TMyCustomGrid::SetDefaultColWidth(int value)
{
    FGeom.DefaultColWidth = value;
    // Dropping the list makes the new default apply to every column, including those whose width
    // was set one by one.
    FGeom.ColWidthList.clear();
    UpdateScrollRange();
    InvalidateGrid();
}

void TMyCustomGrid::SetDefaultRowHeight(int value)
{
    FGeom.DefaultRowHeight = value;
    FGeom.RowHeightList.clear();
    UpdateScrollRange();
    InvalidateGrid();
}

bool TMyCustomGrid::TabStops(int index) const
{
    // A column without an entry of its own counts as a tab stop.
    return GridEntries::EntryOr(FTabStops, index, true);
}

void TMyCustomGrid::SetTabStops(int index, bool value)
{
    GridEntries::SetEntry(FTabStops, FGeom.ColCount, true, index, value);
}

void TMyCustomGrid::SetOptions(TGridOptions value)
{
    // The two options exclude each other: CanEditShow refuses the editor under row selection.
    if (value & goRowSelect)
        value &= ~TGridOptions(goAlwaysShowEditor);
    FOptions = value;
    // Either flag is enough to reserve room for the line in the geometry; DrawLines then decides
    // for the fixed and the data part separately whether it is painted.
    FGeom.VertLines = bool(value & (goFixedVertLine | goVertLine));
    FGeom.HorzLines = bool(value & (goFixedHorzLine | goHorzLine));
    horizontalScrollBar()->setTracking(bool(value & goThumbTracking));
    verticalScrollBar()->setTracking(bool(value & goThumbTracking));
    // With editor mode already on, this step leaves the editor as it is.
    if (!FEditorMode) {
        if (value & goAlwaysShowEditor)
            ShowEditor();
        else
            HideEditor();
    }
    // Moving to the same cell applies the row selection rules, anchor to the last column and
    // current cell to the first data column, without scrolling the view.
    if (value & goRowSelect)
        MoveCurrent(FCurrent.X, FCurrent.Y, true, false);
    UpdateScrollRange();
    InvalidateGrid();
}

void TMyCustomGrid::SetGridLineWidth(int value)
{
    FGeom.GridLineWidth = std::max(0, value);
    UpdateScrollRange();
    InvalidateGrid();
}

void TMyCustomGrid::SetFixedColor(const QColor &value)
{
    FFixedColor = value;
    InvalidateGrid();
}

void TMyCustomGrid::SetColor(const QColor &value)
{
    FColor = value;
    InvalidateGrid();
}

TFont TMyCustomGrid::Font() const
{
    return TFont{font(), palette().color(QPalette::Active, QPalette::Text)};
}

void TMyCustomGrid::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    const bool h = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
    const bool v = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollRange();
}

void TMyCustomGrid::SetDefaultDrawing(bool value)
{
    FDefaultDrawing = value;
    InvalidateGrid();
}

void TMyCustomGrid::SetTabStop(bool value)
{
    FTabStop = value;
    // This governs the Tab key alone; a mouse press takes the focus through setFocus in MouseDown
    // whatever is set here.
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
}

// Puts the two corners in order, since the anchor may lie on any side of the current cell. Current
// cell (4, 2) with anchor (1, 5) gives Left 1, Top 2, Right 4, Bottom 5.
TGridRect TMyCustomGrid::Selection() const
{
    TGridRect r;
    r.Left = std::min(FCurrent.X, FAnchor.X);
    r.Right = std::max(FCurrent.X, FAnchor.X);
    r.Top = std::min(FCurrent.Y, FAnchor.Y);
    r.Bottom = std::max(FCurrent.Y, FAnchor.Y);
    return r;
}

void TMyCustomGrid::SetSelection(const TGridRect &value)
{
    // The top left corner becomes the current cell and the opposite corner the anchor. Without
    // goRangeSelect the selection is that single cell.
    MoveCurrent(value.Left, value.Top, true, true);
    if (FOptions & goRangeSelect) {
        FAnchor = {value.Right, value.Bottom};
        if (FOptions & goRowSelect)
            FAnchor.X = FGeom.ColCount - 1;
    }
    InvalidateGrid();
}

bool TMyCustomGrid::IsActiveControl() const
{
    // Focus in a child such as the editor counts as focus in the grid, so editing a cell does not
    // look like leaving it.
    QWidget *f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f));
}

// ---------------------------------------------------------------- hooks

void TMyCustomGrid::DrawCell(int, int, const QRect &, TGridDrawState) {}
void TMyCustomGrid::SizeChanged(int, int) {}
void TMyCustomGrid::ColumnMoved(int, int) {}
void TMyCustomGrid::RowMoved(int, int) {}
void TMyCustomGrid::TopLeftChanged() {}
// Returning false makes MoveCurrent leave the current cell where it is.
bool TMyCustomGrid::SelectCell(int, int) { return true; }
QString TMyCustomGrid::GetEditMask(int, int) { return {}; }
QString TMyCustomGrid::GetEditText(int, int) { return {}; }
void TMyCustomGrid::SetEditText(int, int, const QString &) {}
int TMyCustomGrid::GetEditLimit() { return 0; }
bool TMyCustomGrid::CanEditAcceptKey(QChar) { return true; }
// UpdateEdit sets this flag each time it loads the editor: a maximum length of -1 makes the cell
// unmodifiable.
bool TMyCustomGrid::CanEditModify() { return FCanEditModify; }

bool TMyCustomGrid::CanEditShow()
{
    // Masking both flags tests them in one comparison: goEditing has to be set and goRowSelect
    // clear. Beyond that editor mode must be on, and without goAlwaysShowEditor the focus must be
    // in the grid.
    return (FOptions & (goRowSelect | goEditing)) == TGridOptions(goEditing) && FEditorMode &&
           ((FOptions & goAlwaysShowEditor) || IsActiveControl());
}

std::unique_ptr<TInplaceEdit> TMyCustomGrid::CreateEditor()
{
    return std::make_unique<TInplaceEdit>(this);
}

void TMyCustomGrid::Click()
{
    if (OnClick)
        OnClick(this);
}

void TMyCustomGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TMyCustomGrid::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TMyCustomGrid::DoExit()
{
    // The handler runs before the editor is hidden, so the text has not yet been written back by
    // HideEdit at that point.
    if (OnExit)
        OnExit(this);
    if (!(FOptions & goAlwaysShowEditor))
        HideEditor();
}

bool TMyCustomGrid::DoMouseWheelDown(TShiftState Shift, QPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, Shift, MousePos, handled);
    // The wheel moves the current cell by one row and the view follows; a handler that sets
    // handled stops this. At the last row nothing happens.
    if (!handled && FCurrent.Y < FGeom.RowCount - 1)
        SetRow(FCurrent.Y + 1);
    return true;
}

bool TMyCustomGrid::DoMouseWheelUp(TShiftState Shift, QPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, Shift, MousePos, handled);
    if (!handled && FCurrent.Y > FGeom.FixedRows)
        SetRow(FCurrent.Y - 1);
    return true;
}

// ------------------------------------------------------------ current cell

void TMyCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchorToo)
{
    // The editor is brought to the new cell before Click, so a handler finds it in its final
    // place.
    MoveCurrent(ACol, ARow, MoveAnchorToo, true);
    UpdateEdit();
    Click();
}

void TMyCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchorToo, bool Show)
{
    // Positions outside the grid are ignored without notice. Fixed cells pass this test; KeyDown
    // and MouseDown keep to data cells on their own.
    if (ACol < 0 || ARow < 0 || ACol >= FGeom.ColCount || ARow >= FGeom.RowCount)
        return;
    // An edit belongs to the cell it was loaded for: it is committed there
    // before anything (wheel, keys, code) moves the current cell.
    if (FInplaceEdit && FInplaceCol >= 0 && (ACol != FCurrent.X || ARow != FCurrent.Y))
        FInplaceEdit->CommitBeforeMove();
    // CommitBeforeMove has already run here, so a refused move still leaves the edit committed.
    if (!SelectCell(ACol, ARow))
        return;
    // Changing the current cell before hiding the editor works because HideEdit writes to
    // FInplaceCol and FInplaceRow, which still name the old cell.
    FCurrent = {ACol, ARow};
    // This also switches editor mode off, so after a move the editor stays away until ShowEditor
    // is called, unless goAlwaysShowEditor is set.
    if (!(FOptions & goAlwaysShowEditor))
        HideEditor();
    // The anchor stays behind only when a range is being extended; otherwise the selection
    // collapses to the new cell.
    if (MoveAnchorToo || !(FOptions & goRangeSelect)) {
        FAnchor = FCurrent;
        if (FOptions & goRowSelect)
            FAnchor.X = FGeom.ColCount - 1;
    }
    // Under row selection the current cell is pinned to the first data column, while the anchor in
    // the last one makes the selection cover the row.
    if (FOptions & goRowSelect)
        FCurrent.X = FGeom.FixedCols;
    if (Show)
        ClampInView(FCurrent);
    InvalidateGrid();
}

void TMyCustomGrid::MoveAnchor(const TGridCoord &NewAnchor)
{
    // With range selection the current cell stays put and only the opposite corner moves. Without
    // it there is no separate anchor, so the call becomes an ordinary move.
    if (FOptions & goRangeSelect) {
        FAnchor = NewAnchor;
        if (FOptions & goRowSelect)
            FAnchor.X = FGeom.ColCount - 1;
        ClampInView(NewAnchor);
        InvalidateGrid();
    } else {
        MoveCurrent(NewAnchor.X, NewAnchor.Y, true, true);
    }
}

void TMyCustomGrid::ClampInView(const TGridCoord &Coord)
{
    // The flag picks the axis, true for columns and false for rows, as in the other geometry
    // calls.
    const int left = FGeom.FirstToShow(true, Coord.X);
    const int top = FGeom.FirstToShow(false, Coord.Y);
    if (left != FGeom.TopLeft.X || top != FGeom.TopLeft.Y)
        MoveTopLeft(left, top);
}

void TMyCustomGrid::MoveTopLeft(int ALeft, int ATop)
{
    // Leaving early on an unchanged position avoids needless repaints and TopLeftChanged calls.
    if (ALeft == FGeom.TopLeft.X && ATop == FGeom.TopLeft.Y)
        return;
    // The geometry has to change first: the scroll bars, the hook and the editor's rectangle are
    // all worked out from it.
    FGeom.TopLeft = {ALeft, ATop};
    UpdateScrollRange();
    InvalidateGrid();
    TopLeftChanged();
    PlaceEditor();
}

// Repositions the editor without reloading it, so text typed so far survives scrolling and
// resizing. An empty cell rectangle makes Move hide it.
void TMyCustomGrid::PlaceEditor()
{
    // Not only while visible: the window may not be shown yet, or the cell
    // was scrolled out of view and comes back.
    if (FInplaceEdit && FInplaceCol >= 0 && CanEditShow())
        FInplaceEdit->Move(CellRect(FInplaceCol, FInplaceRow));
}

// ------------------------------------------------------------------ editor

void TMyCustomGrid::UpdateEdit()
{
    // Hiding the editor moves the focus, and a commit on that focus change
    // may write the cell; the editor is reloaded by whoever shows it next.
    if (FHidingEdit || !CanEditShow())
        return;
    // Binds the editor to the current cell and loads it. The position is recorded so that later
    // writes go to this cell even after FCurrent has moved on.
    auto updateEditor = [this] {
        FInplaceCol = FCurrent.X;
        FInplaceRow = FCurrent.Y;
        FInplaceEdit->UpdateContents();
        FCanEditModify = FInplaceEdit->MaxLength() != -1;
        FInplaceEdit->SelectAllText();
    };
    // There are three cases: no editor yet, so it is created and loaded; loaded for another cell,
    // so it is reloaded; already on this cell, so its text is left alone and it is merely placed.
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        updateEditor();
    } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
        // Must come before updateEditor, which overwrites both the indexes and the text that
        // HideEdit still has to write back.
        HideEdit();
        updateEditor();
    }
    // Asked again because hiding and loading call hooks that can change the options, the mode or
    // the focus.
    if (CanEditShow())
        FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

void TMyCustomGrid::HideEdit()
{
    if (!FInplaceEdit)
        return;
    // The order matters: UpdateText needs the indexes that are reset right after it. A second
    // HideEdit in a row therefore writes nothing.
    UpdateText();
    FInplaceCol = -1;
    FInplaceRow = -1;
    // Hiding a focused editor hands the focus to the grid, whose focusInEvent calls UpdateEdit;
    // the flag makes that call return at once.
    FHidingEdit = true;
    FInplaceEdit->Hide();
    FHidingEdit = false;
}

void TMyCustomGrid::UpdateText()
{
    // Writes to the cell the editor was loaded for, not to FCurrent, and does so whether or not
    // the text was changed.
    if (FInplaceEdit && FInplaceCol != -1 && FInplaceRow != -1)
        SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

void TMyCustomGrid::InvalidateEditor()
{
    // Forgetting the cell makes HideEdit skip its write and makes UpdateEdit load afresh, so the
    // editor's text is replaced by what the cell holds now.
    FInplaceCol = -1;
    FInplaceRow = -1;
    UpdateEdit();
}

void TMyCustomGrid::ShowEditor()
{
    // The mode is just one of the conditions in CanEditShow; it stays on even if the editor can't
    // appear yet, and a later UpdateEdit can show it.
    FEditorMode = true;
    UpdateEdit();
}

void TMyCustomGrid::HideEditor()
{
    // The mode goes off first, so an UpdateEdit set off by hiding can't bring the editor back.
    FEditorMode = false;
    HideEdit();
}

void TMyCustomGrid::SetEditorMode(bool value)
{
    if (!value) {
        HideEditor();
    } else {
        ShowEditor();
        // Loading selects the whole text; dropping that selection lets typing after F2 add to the
        // cell instead of replacing it.
        if (FInplaceEdit)
            FInplaceEdit->Deselect();
    }
}

// --------------------------------------------------------- moving and sizes


void TMyCustomGrid::MoveColumn(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= FGeom.ColCount || ToIndex >= FGeom.ColCount)
        return;
    // The text has to be written under the old column number, before the columns change places.
    HideEdit();
    FGeom.MoveColSize(FromIndex, ToIndex);
    // Current cell and anchor are renumbered along with the columns, so they stay on the same
    // contents.
    FCurrent.X = TGridGeometry::MovedIndex(FCurrent.X, FromIndex, ToIndex);
    FAnchor.X = TGridGeometry::MovedIndex(FAnchor.X, FromIndex, ToIndex);
    // The hook runs before UpdateEdit, so a derived grid can reorder its data before the editor
    // reads the cell again.
    ColumnMoved(FromIndex, ToIndex);
    InvalidateGrid();
    UpdateEdit();
}

void TMyCustomGrid::MoveRow(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= FGeom.RowCount || ToIndex >= FGeom.RowCount)
        return;
    HideEdit();
    FGeom.MoveRowSize(FromIndex, ToIndex);
    FCurrent.Y = TGridGeometry::MovedIndex(FCurrent.Y, FromIndex, ToIndex);
    FAnchor.Y = TGridGeometry::MovedIndex(FAnchor.Y, FromIndex, ToIndex);
    RowMoved(FromIndex, ToIndex);
    InvalidateGrid();
    UpdateEdit();
}

void TMyCustomGrid::InvalidateCell(int ACol, int ARow)
{
    const QRect r = CellRect(ACol, ARow);
    // Emptiness is tested before the rectangle grows by the line width, since growing could turn
    // an empty one into a real one. The added strip covers the grid lines right of and below the
    // cell.
    if (!r.isEmpty())
        viewport()->update(r.adjusted(0, 0, FGeom.GridLineWidth, FGeom.GridLineWidth));
}

void TMyCustomGrid::InvalidateCol(int ACol)
{
    // A negative start marks a column that is not in view, so there is nothing to repaint.
    const int x = CellStart(true, ACol);
    if (x >= 0)
        viewport()->update(QRect(x, 0, ColWidths(ACol) + FGeom.GridLineWidth, viewport()->height()));
}

void TMyCustomGrid::InvalidateRow(int ARow)
{
    const int y = CellStart(false, ARow);
    if (y >= 0)
        viewport()->update(QRect(0, y, viewport()->width(), RowHeights(ARow) + FGeom.GridLineWidth));
}

void TMyCustomGrid::InvalidateGrid()
{
    viewport()->update();
}

void TMyCustomGrid::UpdateScrollRange()
{
    // Setting range and value calls scrollContentsBy; the flag keeps a half-updated bar from
    // moving the view.
    FSyncingScrollBars = true;
    const int maxLeft = CalcMaxTopLeft(true);
    const int maxTop = CalcMaxTopLeft(false);
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    // The bars count cells, not pixels: a value is the index of the first scrolled column. With 1
    // fixed column and a largest first column of 6 the bar runs from 1 to 6.
    h->setRange(FGeom.FixedCols, std::max(FGeom.FixedCols, maxLeft));
    h->setPageStep(std::max(1, VisibleColCount()));
    h->setSingleStep(1);
    h->setValue(FGeom.TopLeft.X);
    v->setRange(FGeom.FixedRows, std::max(FGeom.FixedRows, maxTop));
    v->setPageStep(std::max(1, VisibleRowCount()));
    v->setSingleStep(1);
    v->setValue(FGeom.TopLeft.Y);
    FSyncingScrollBars = false;
}

void TMyCustomGrid::scrollContentsBy(int, int)
{
    // Past this point the change came from the user. The pixel offsets are unused, because the
    // bars' values already name the first column and row to show.
    if (FSyncingScrollBars)
        return;
    const int left = horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    MoveTopLeft(left, top);
}

// --------------------------------------------------------------- keyboard

void TMyCustomGrid::KeyDown(int &Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
    // Read after the handler, so a cell it moved to is the starting point. The switch below only
    // proposes new positions, which may lie outside the grid until they are clamped at the end.
    TGridCoord newCurrent = FCurrent;
    TGridCoord newTopLeft = FGeom.TopLeft;
    const TAxis h = CalcAxis(true);
    const TAxis v = CalcAxis(false);
    // A page is one less than the number of fully visible columns, so one stays in sight. With
    // first column 3 and last full column 7 it is 4. The minimum of 1 keeps paging going when a
    // single column fills the view.
    const int pageWidth = std::max(1, h.LastFullVisibleCell - FGeom.TopLeft.X);
    const int pageHeight = std::max(1, v.LastFullVisibleCell - FGeom.TopLeft.Y);
    const bool rowSelect = bool(FOptions & goRowSelect);
    if (Shift & Qt::ControlModifier) {
        switch (Key) {
        // Ctrl with Up or Down scrolls by a row and leaves the current cell alone, even if it goes
        // out of view.
        case Qt::Key_Up: --newTopLeft.Y; break;
        case Qt::Key_Down: ++newTopLeft.Y; break;
        case Qt::Key_Left:
            if (!rowSelect) {
                newCurrent.X -= pageWidth;
                newTopLeft.X -= pageWidth;
            }
            break;
        case Qt::Key_Right:
            if (!rowSelect) {
                newCurrent.X += pageWidth;
                newTopLeft.X += pageWidth;
            }
            break;
        // Ctrl with the page keys moves within the visible rows, to the first or the last fully
        // visible one, and does not page.
        case Qt::Key_PageUp: newCurrent.Y = FGeom.TopLeft.Y; break;
        case Qt::Key_PageDown: newCurrent.Y = v.LastFullVisibleCell; break;
        case Qt::Key_Home:
            newCurrent.X = FGeom.FixedCols;
            newCurrent.Y = FGeom.FixedRows;
            break;
        case Qt::Key_End:
            newCurrent.X = FGeom.ColCount - 1;
            newCurrent.Y = FGeom.RowCount - 1;
            break;
        default: break;
        }
    } else {
        switch (Key) {
        case Qt::Key_Up: --newCurrent.Y; break;
        case Qt::Key_Down: ++newCurrent.Y; break;
        case Qt::Key_Left:
            // With row selection the current column is pinned, so Left and Right scroll the view
            // sideways instead.
            if (rowSelect)
                --newTopLeft.X;
            else
                --newCurrent.X;
            break;
        case Qt::Key_Right:
            if (rowSelect)
                ++newTopLeft.X;
            else
                ++newCurrent.X;
            break;
        case Qt::Key_PageDown:
            newCurrent.Y += pageHeight;
            newTopLeft.Y += pageHeight;
            break;
        case Qt::Key_PageUp:
            newCurrent.Y -= pageHeight;
            newTopLeft.Y -= pageHeight;
            break;
        case Qt::Key_Home:
            if (rowSelect)
                newCurrent.Y = FGeom.FixedRows;
            else
                newCurrent.X = FGeom.FixedCols;
            break;
        case Qt::Key_End:
            if (rowSelect)
                newCurrent.Y = FGeom.RowCount - 1;
            else
                newCurrent.X = FGeom.ColCount - 1;
            break;
        case Qt::Key_Tab:
            if (!(Shift & Qt::AltModifier)) {
                const bool back = bool(Shift & Qt::ShiftModifier);
                // Takes at least one step and skips columns without a tab stop, wrapping at the
                // row's end and at the last row. With 4 columns, 1 of them fixed, Tab from (3, 2)
                // goes to (1, 3). Returning to the starting column ends the loop even when no
                // column is a tab stop.
                do {
                    if (back) {
                        --newCurrent.X;
                        if (newCurrent.X < FGeom.FixedCols) {
                            newCurrent.X = FGeom.ColCount - 1;
                            --newCurrent.Y;
                            if (newCurrent.Y < FGeom.FixedRows)
                                newCurrent.Y = FGeom.RowCount - 1;
                        }
                    } else {
                        ++newCurrent.X;
                        if (newCurrent.X >= FGeom.ColCount) {
                            newCurrent.X = FGeom.FixedCols;
                            ++newCurrent.Y;
                            if (newCurrent.Y >= FGeom.RowCount)
                                newCurrent.Y = FGeom.FixedRows;
                        }
                    }
                } while (!TabStops(newCurrent.X) && newCurrent.X != FCurrent.X);
                // Shift+Tab moves the anchor along; it is no range extension.
                Shift &= ~Qt::ShiftModifier;
            }
            break;
        case Qt::Key_F2: SetEditorMode(true); break;
        default: break;
        }
    }
    const int maxLeft = CalcMaxTopLeft(true);
    const int maxTop = CalcMaxTopLeft(false);
    // Limits the view to positions the scroll bars allow; a page down near the end stops at the
    // last full view.
    newTopLeft.X = std::clamp(newTopLeft.X, FGeom.FixedCols, std::max(FGeom.FixedCols, maxLeft));
    newTopLeft.Y = std::clamp(newTopLeft.Y, FGeom.FixedRows, std::max(FGeom.FixedRows, maxTop));
    if (newTopLeft.X != FGeom.TopLeft.X || newTopLeft.Y != FGeom.TopLeft.Y)
        MoveTopLeft(newTopLeft.X, newTopLeft.Y);
    newCurrent.X = std::clamp(newCurrent.X, FGeom.FixedCols, std::max(FGeom.FixedCols, FGeom.ColCount - 1));
    newCurrent.Y = std::clamp(newCurrent.Y, FGeom.FixedRows, std::max(FGeom.FixedRows, FGeom.RowCount - 1));
    // A key that runs into the edge leaves the cell unchanged, so no Click is raised. Shift keeps
    // the anchor in place and thereby extends the range.
    if (newCurrent.X != FCurrent.X || newCurrent.Y != FCurrent.Y)
        FocusCell(newCurrent.X, newCurrent.Y, !(Shift & Qt::ShiftModifier));
}

void TMyCustomGrid::KeyPress(QChar &Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
    // Enter switches the editor on and off, unless the editor is shown permanently. Clearing the
    // character tells the caller that it has been used up.
    if (!(FOptions & goAlwaysShowEditor) && Key == QChar(13)) {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = QChar(0);
    }
}

// Folds Qt's variants into one code each: Backtab becomes Tab with Shift, and the keypad's Enter
// becomes Return, so KeyDown has one case to handle.
int TMyCustomGrid::MapKey(const QKeyEvent *e, TShiftState &shift)
{
    shift = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int key = e->key();
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    } else if (key == Qt::Key_Enter) {
        key = Qt::Key_Return;
    }
    return key;
}

// Derives the character that goes with a key press; a null QChar means there is none and that
// keyPressEvent has nothing to pass on after KeyDown.
QChar TMyCustomGrid::MapChar(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    switch (e->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return (m & Qt::AltModifier) ? QChar() : QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    if ((m & Qt::ControlModifier) && !(m & Qt::AltModifier)) {
        // Ctrl with a letter gives its control code: for C that is 2 + 1 = 3.
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            return QChar(e->key() - Qt::Key_A + 1);
        return QChar();
    }
    if (m & Qt::AltModifier)
        return QChar();
    const QString t = e->text();
    // Control characters and delete in the key's text are not typed input; the ones that matter
    // were returned by the switch above.
    if (t.isEmpty() || t.at(0).unicode() < 32 || t.at(0).unicode() == 127)
        return QChar();
    return t.at(0);
}

void TMyCustomGrid::keyPressEvent(QKeyEvent *e)
{
    TShiftState shift;
    int key = MapKey(e, shift);
    // The character is taken from the event before KeyDown runs, so a handler that changes the key
    // code does not change it.
    QChar ch = MapChar(e);
    KeyDown(key, shift);
    if (!ch.isNull()) {
        // Printable characters and backspace start editing. Tab, Return, Escape and the Ctrl codes
        // go to KeyPress, as does everything when goEditing is off.
        if ((FOptions & goEditing) && (ch == QChar(8) || ch.unicode() >= 32)) {
            ShowEditor();
            // ShowEditor may have been refused by CanEditShow; the character is then dropped.
            if (FInplaceEdit && FInplaceEdit->isVisible())
                FInplaceEdit->SendChar(ch);
        } else {
            KeyPress(ch);
        }
    }
    // Accepted even when no case applied, so the key does not travel on to the parent widget.
    e->accept();
}

bool TMyCustomGrid::event(QEvent *e)
{
    if (e->type() == QEvent::Show)
        PlaceEditor();
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // QWidget's event handler uses Tab to change the focus before keyPressEvent sees it, so it
        // has to be caught here. Without goTabs, Tab leaves the grid as usual.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (FOptions & goTabs) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// ------------------------------------------------------------------ mouse

bool TMyCustomGrid::CalcSizingState(int X, int Y)
{
    const TAxis h = CalcAxis(true);
    const TAxis v = CalcAxis(false);
    // Column borders can be grabbed only in the fixed rows, and row borders below only in the
    // fixed columns.
    if ((FOptions & goColSizing) && Y >= 0 && Y < v.FixedBoundary) {
        for (int c = 0; c < FGeom.ColCount; ++c) {
            const int x = CellStart(true, c);
            // Skips instead of stopping, because columns scrolled off lie between the fixed ones
            // and the first visible one.
            if (x < 0)
                continue;
            const int line = x + ColWidths(c);
            if (X >= line - MyCustomGridImpl::SizingMargin && X <= line + h.LineWidth + MyCustomGridImpl::SizingMargin) {
                // A hit has side effects: state, index and start are set ready for dragging. A
                // caller that just wants to know must restore FGridState itself.
                FGridState = TGridState::gsColSizing;
                FSizingIndex = c;
                FSizingStart = x;
                return true;
            }
        }
    }
    if ((FOptions & goRowSizing) && X >= 0 && X < h.FixedBoundary) {
        for (int r = 0; r < FGeom.RowCount; ++r) {
            const int y = CellStart(false, r);
            if (y < 0)
                continue;
            const int line = y + RowHeights(r);
            if (Y >= line - MyCustomGridImpl::SizingMargin && Y <= line + v.LineWidth + MyCustomGridImpl::SizingMargin) {
                FGridState = TGridState::gsRowSizing;
                FSizingIndex = r;
                FSizingStart = y;
                return true;
            }
        }
    }
    return false;
}

void TMyCustomGrid::MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y, bool Double)
{
    // The editor goes first, so the press sees the cell texts it wrote.
    HideEdit();
    bool sizing = false;
    if (Button == Qt::LeftButton && Double) {
        // The second press of a double click neither moves the cell nor starts a drag; it goes on
        // to the focus step below.
        DblClick();
    } else if (Button == Qt::LeftButton) {
        if (CalcSizingState(X, Y)) {
            sizing = true;
        } else {
            const TGridCoord hit = MouseCoord(X, Y);
            if (hit.X >= FGeom.FixedCols && hit.Y >= FGeom.FixedRows) {
                if (FOptions & goEditing) {
                    // The first click on a cell selects it, and a click on the cell that is
                    // already current opens the editor. MoveCurrent turns editor mode off, so the
                    // UpdateEdit after it shows nothing unless goAlwaysShowEditor is set.
                    if (hit == FCurrent) {
                        ShowEditor();
                    } else {
                        MoveCurrent(hit.X, hit.Y, true, true);
                        UpdateEdit();
                    }
                    Click();
                } else {
                    // Dragging out a selection is possible only without goEditing. Click then
                    // follows on release instead of here.
                    FGridState = TGridState::gsSelecting;
                    if (Shift & Qt::ShiftModifier)
                        MoveAnchor(hit);
                    else
                        MoveCurrent(hit.X, hit.Y, true, true);
                }
            } else if ((FOptions & goRowMoving) && hit.X >= 0 && hit.X < FGeom.FixedCols && hit.Y >= FGeom.FixedRows) {
                // Dragging starts from a cell in the fixed columns. Source and target begin equal,
                // so a release without movement moves nothing.
                FGridState = TGridState::gsRowMoving;
                FMoveIndex = hit.Y;
                FMovePos = hit.Y;
            } else if ((FOptions & goColMoving) && hit.Y >= 0 && hit.Y < FGeom.FixedRows && hit.X >= FGeom.FixedCols) {
                FGridState = TGridState::gsColMoving;
                FMoveIndex = hit.X;
                FMovePos = hit.X;
            }
        }
    }
    // Sizing takes no focus and leaves the editor hidden until the release.
    if (sizing)
        return;
    if (!IsActiveControl() && isEnabled() && isVisible()) {
        setFocus(Qt::MouseFocusReason);
        // If the focus did not arrive, the drag prepared above is abandoned, so later moves don't
        // select or move anything.
        if (!IsActiveControl()) {
            FGridState = TGridState::gsNormal;
            return;
        }
    }
    // The focus step can show the editor over the cell (entering the grid);
    // make sure it sits on the current cell.
    UpdateEdit();
}

void TMyCustomGrid::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), p.x(), p.y(), false);
    e->accept();
}

void TMyCustomGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), p.x(), p.y(), true);
    e->accept();
}

void TMyCustomGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    switch (FGridState) {
    case TGridState::gsColSizing:
        // The width is the distance from the column's start: start 100 and mouse at 160 give 60.
        // Left of the start it stays at 1, so the column keeps a border to grab.
        SetColWidths(FSizingIndex, std::max(1, p.x() - FSizingStart));
        break;
    case TGridState::gsRowSizing:
        SetRowHeights(FSizingIndex, std::max(1, p.y() - FSizingStart));
        break;
    case TGridState::gsSelecting: {
        const TGridCoord hit = MouseCoord(p.x(), p.y());
        // Over the fixed cells or outside the grid the anchor keeps its last place.
        if (hit.X >= FGeom.FixedCols && hit.Y >= FGeom.FixedRows)
            MoveAnchor(hit);
        break;
    }
    case TGridState::gsColMoving: {
        const int c = CoordFromPos(true, p.x());
        // Fixed columns are no valid target; the last valid one is kept while the mouse is over
        // them.
        if (c >= FGeom.FixedCols)
            FMovePos = c;
        break;
    }
    case TGridState::gsRowMoving: {
        const int r = CoordFromPos(false, p.y());
        if (r >= FGeom.FixedRows)
            FMovePos = r;
        break;
    }
    case TGridState::gsNormal: {
        // CalcSizingState changes FGridState on a hit. Here only the cursor shape is wanted, so
        // the state is put back before anything acts on it.
        const TGridState saved = FGridState;
        const bool onLine = CalcSizingState(p.x(), p.y());
        const TGridState kind = FGridState;
        FGridState = saved;
        if (onLine)
            viewport()->setCursor(kind == TGridState::gsColSizing ? Qt::SplitHCursor : Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
        break;
    }
    }
    e->accept();
}

void TMyCustomGrid::mouseReleaseEvent(QMouseEvent *e)
{
    const TGridState state = FGridState;
    // Reset before the switch, so handlers called from it find the grid idle.
    FGridState = TGridState::gsNormal;
    switch (state) {
    case TGridState::gsSelecting:
        UpdateEdit();
        Click();
        break;
    case TGridState::gsColSizing:
    case TGridState::gsRowSizing:
        // The press hid the editor; sizing is over, so it comes back.
        UpdateEdit();
        break;
    case TGridState::gsColMoving:
        // The target is applied once on release; during the drag the columns keep their order.
        if (FMovePos != FMoveIndex)
            MoveColumn(FMoveIndex, FMovePos);
        break;
    case TGridState::gsRowMoving:
        if (FMovePos != FMoveIndex)
            MoveRow(FMoveIndex, FMovePos);
        break;
    default: break;
    }
    e->accept();
}

void TMyCustomGrid::wheelEvent(QWheelEvent *e)
{
    const int dy = e->angleDelta().y();
    // A negative delta means the wheel was turned towards the user. An event moves one row
    // whatever the size of its delta.
    if (dy < 0)
        DoMouseWheelDown(e->modifiers(), e->position().toPoint());
    else if (dy > 0)
        DoMouseWheelUp(e->modifiers(), e->position().toPoint());
    e->accept();
}

bool TMyCustomGrid::viewportEvent(QEvent *e)
{
    // Handled here so that the scroll area does not pass the wheel to its scroll bars, which would
    // move the view instead of the current cell.
    if (e->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(e));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// ------------------------------------------------------------------ focus

void TMyCustomGrid::FocusMoved()
{
    if (FDestroying)
        return;
    const bool within = IsActiveControl();
    // Focus passing between the grid and its editor is no change, so OnEnter and OnExit are not
    // raised. This also makes repeated calls from the signal and the focus events harmless.
    if (within == FFocusWithin)
        return;
    // Stored before the handlers run, so a focus change made by one of them is compared with the
    // new state.
    FFocusWithin = within;
    if (within) {
        DoEnter();
        UpdateEdit();
    } else {
        DoExit();
    }
    InvalidateGrid();
}

void TMyCustomGrid::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    if (FDestroying)
        return;
    FocusMoved();
    // Needed besides FocusMoved, which returns early when the focus comes back from the editor or
    // when the signal has already reported the change.
    UpdateEdit();
    InvalidateGrid();
}

void TMyCustomGrid::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    FocusMoved();
    InvalidateGrid();
}

// --------------------------------------------------------------- painting

void TMyCustomGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A larger window shows cells scrolled away before rather than empty room.
    const int maxLeft = std::max(FGeom.FixedCols, CalcMaxTopLeft(true));
    const int maxTop = std::max(FGeom.FixedRows, CalcMaxTopLeft(false));
    // With first column 8 and room that now allows at most 5, the view moves back to 5.
    // MoveTopLeft is given both axes, so one that still fits keeps its value.
    if (FGeom.TopLeft.X > maxLeft || FGeom.TopLeft.Y > maxTop)
        MoveTopLeft(std::min(FGeom.TopLeft.X, maxLeft), std::min(FGeom.TopLeft.Y, maxTop));
    UpdateScrollRange();
    // Called separately because MoveTopLeft places the editor only when the view really moved.
    PlaceEditor();
}

void TMyCustomGrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    // The canvas borrows this local painter for the length of Paint; clearing the pointer
    // afterwards keeps it from outliving the painter.
    FCanvas.Painter = &p;
    Paint();
    FCanvas.Painter = nullptr;
}

void TMyCustomGrid::DrawLines(QPainter &p, const TAxis &h, const TAxis &v)
{
    // Data lines are light grey, and darker when the grid's own colour is that same grey, since
    // they would vanish otherwise.
    const QColor dataLine = FColor == QColor(192, 192, 192) ? QColor(128, 128, 128) : QColor(192, 192, 192);
    const QColor fixedLine = Qt::black;
    // Vertical lines after each visible column.
    if (h.LineWidth > 0) {
        auto vline = [&](int c) {
            const int x = CellStart(true, c);
            if (x < 0)
                return;
            // The line lies directly after the cell, outside its width.
            const int lx = x + ColWidths(c);
            const bool fixedCol = c < FGeom.FixedCols;
            // The fixed rows' part of the line.
            if (FOptions & goFixedVertLine)
                p.fillRect(QRect(lx, 0, h.LineWidth, v.FixedBoundary), fixedLine);
            // Below the fixed rows the choice depends on the column: a fixed one follows
            // goFixedVertLine, a data one goVertLine.
            const bool want = fixedCol ? bool(FOptions & goFixedVertLine) : bool(FOptions & goVertLine);
            if (want)
                p.fillRect(QRect(lx, v.FixedBoundary, h.LineWidth, v.GridBoundary - v.FixedBoundary),
                           fixedCol ? fixedLine : dataLine);
        };
        for (int c = 0; c < FGeom.FixedCols; ++c)
            vline(c);
        // Starts at the first scrolled column and stops at the first that is out of view; the
        // columns in between the fixed ones and this one are scrolled off.
        for (int c = FGeom.TopLeft.X; c < FGeom.ColCount && CellStart(true, c) >= 0; ++c)
            vline(c);
    }
    if (v.LineWidth > 0) {
        // The same scheme turned by a right angle, with the fixed columns' part drawn first.
        auto hline = [&](int r) {
            const int y = CellStart(false, r);
            if (y < 0)
                return;
            const int ly = y + RowHeights(r);
            const bool fixedRow = r < FGeom.FixedRows;
            if (FOptions & goFixedHorzLine)
                p.fillRect(QRect(0, ly, h.FixedBoundary, v.LineWidth), fixedLine);
            const bool want = fixedRow ? bool(FOptions & goFixedHorzLine) : bool(FOptions & goHorzLine);
            if (want)
                p.fillRect(QRect(h.FixedBoundary, ly, h.GridBoundary - h.FixedBoundary, v.LineWidth),
                           fixedRow ? fixedLine : dataLine);
        };
        for (int r = 0; r < FGeom.FixedRows; ++r)
            hline(r);
        for (int r = FGeom.TopLeft.Y; r < FGeom.RowCount && CellStart(false, r) >= 0; ++r)
            hline(r);
    }
}

void TMyCustomGrid::Paint()
{
    // Requires the painter that paintEvent puts into the canvas.
    QPainter &p = *FCanvas.Painter;
    const TAxis h = CalcAxis(true);
    const TAxis v = CalcAxis(false);
    const QRect client = viewport()->rect();
    // Area beyond the last cells.
    p.fillRect(QRect(h.GridBoundary, 0, client.width() - h.GridBoundary, client.height()), FColor);
    // The strips right of and below the last cells have no cells to paint them, and the viewport
    // does not fill its background itself.
    p.fillRect(QRect(0, v.GridBoundary, client.width(), client.height() - v.GridBoundary), FColor);

    const bool focused = IsActiveControl();
    const TGridRect sel = Selection();
    std::vector<int> cols;
    std::vector<int> rows;
    for (int c = 0; c < FGeom.FixedCols; ++c)
        cols.push_back(c);
    for (int c = FGeom.TopLeft.X; c < FGeom.ColCount && CellStart(true, c) >= 0; ++c)
        cols.push_back(c);
    for (int r = 0; r < FGeom.FixedRows; ++r)
        rows.push_back(r);
    for (int r = FGeom.TopLeft.Y; r < FGeom.RowCount && CellStart(false, r) >= 0; ++r)
        rows.push_back(r);

    const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor highlightText = palette().color(QPalette::Active, QPalette::HighlightedText);
    for (int r : rows) {
        for (int c : cols) {
            const QRect where = CellRect(c, r);
            if (where.isEmpty())
                continue;
            TGridDrawState state;
            const bool fixed = c < FGeom.FixedCols || r < FGeom.FixedRows;
            if (fixed) {
                state |= gdFixed;
            } else {
                // The current cell counts as focused only while the grid or its editor has the
                // focus.
                if (focused && c == FCurrent.X && r == FCurrent.Y)
                    state |= gdFocused;
                if (sel.Contains(c, r))
                    state |= gdSelected;
                if ((FOptions & goRowSelect) && r == FCurrent.Y)
                    state |= gdSelected;
            }
            // Saving and restoring around each cell undoes the clip, pen and whatever DrawCell
            // changes before the next cell is drawn.
            p.save();
            p.setClipRect(where);
            FCanvas.BrushClear = false;
            FCanvas.Font = Font();
            if (fixed)
                FCanvas.BrushColor = FFixedColor;
            else if ((state & gdSelected) &&
                     (!(state & gdFocused) || (FOptions & (goDrawFocusSelected | goRowSelect)))) {
                // A selected cell is highlighted unless it is the focused one; that one needs
                // goDrawFocusSelected or goRowSelect as well.
                FCanvas.BrushColor = highlight;
                FCanvas.Font.Color = highlightText;
            } else {
                FCanvas.BrushColor = FColor;
            }
            // With default drawing off nothing is filled, but brush colour and font are set either
            // way, so DrawCell can use them.
            if (FDefaultDrawing)
                FCanvas.FillRect(where);
            DrawCell(c, r, where, state);
            if (FDefaultDrawing && fixed) {
                // Raised inner edge of the fixed cells.
                p.setClipping(false);
                p.fillRect(QRect(where.left(), where.top(), where.width(), 1), Qt::white);
                p.fillRect(QRect(where.left(), where.top(), 1, where.height()), Qt::white);
                p.fillRect(QRect(where.left(), where.bottom(), where.width(), 1), QColor(128, 128, 128));
                p.fillRect(QRect(where.right(), where.top(), 1, where.height()), QColor(128, 128, 128));
            }
            // No focus frame is drawn when goEditing and goAlwaysShowEditor are both set, as the
            // editor then marks the cell, nor with row selection.
            if (FDefaultDrawing && (state & gdFocused) &&
                (FOptions & (goEditing | goAlwaysShowEditor)) != (goEditing | goAlwaysShowEditor) &&
                !(FOptions & goRowSelect)) {
                p.setClipping(false);
                QPen pen(Qt::black, 1, Qt::DotLine);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                // A one-pixel pen draws a rectangle one pixel wider and higher than given, so it
                // is reduced to stay within the cell.
                p.drawRect(where.adjusted(0, 0, -1, -1));
            }
            p.restore();
        }
    }
    // Runs after the last restore, so no cell's clip cuts the lines short.
    DrawLines(p, h, v);
}
