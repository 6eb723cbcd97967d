/*
 * Couples a string grid to a collection of column objects that supply font, colour, alignment,
 * masks, title and popup menu. The two counts follow each other in both directions: ColumnCreated
 * and ColumnDestroyed change the grid, SizeChanged changes the collection, and a nonzero
 * FUpdateCount stops one from setting off the other. Keys pass through KeyDown, which adds or
 * removes rows before the base class moves the cursor. Drawing goes cell by cell through DrawCell,
 * and Paint then fills the area outside the cells with the background image.
 */
#include "controls/UnitDataGrid.h"

#include "controls/UnitDataGridInplaceEdit.h"
#include "controls/UnitGridFormat.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <memory>

TDataGrid::TDataGrid(QWidget *parent) : TMyStringGrid(parent)
{
    SetDefaultRowHeight(20);
    // Keeps SizeChanged from touching the collection during setup. The call at the end, with the
    // counter back at 0, adds the columns for the grid's initial column count.
    FUpdateCount = 2;
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing);
    FColumns = CreateColumns();
    HideEditor();
    FUpdateCount = 0;
    SizeChanged(ColCount(), RowCount());
}

TDataGrid::~TDataGrid()
{
    // No column may change the column count while the collection goes.
    FUpdateCount = 2;
    FColumns.reset();
}

std::unique_ptr<TDataGridColumns> TDataGrid::CreateColumns()
{
    return std::make_unique<TDataGridColumns>(this);
}

std::unique_ptr<TInplaceEdit> TDataGrid::CreateEditor()
{
    return std::make_unique<TDataGridInplaceEdit>(this, FJustPickList);
}

TDataGridInplaceEdit *TDataGrid::DataEditor() const
{
    // The unchecked cast relies on CreateEditor; an override of it must also return a
    // TDataGridInplaceEdit.
    return static_cast<TDataGridInplaceEdit *>(InplaceEditor());
}

void TDataGrid::SetBGImage(const QImage &value)
{
    FBGImage = value;
    InvalidateGrid();
}

void TDataGrid::SetRowCountMin(int value)
{
    // Negative values become 0, which means no minimum. A higher minimum adds rows at once, a
    // lower one removes none.
    FRowCountMin = std::max(0, value);
    if (FRowCountMin > 0 && RowCount() < FRowCountMin)
        SetRowCount(FRowCountMin);
    RowCountMinChanged();
}

void TDataGrid::RowCountMinChanged() {}

void TDataGrid::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

// ------------------------------------------------------ columns and count

void TDataGrid::SyncColCount()
{
    // Makes a SizeChanged raised by SetColCount return before it adds or deletes columns.
    ++FUpdateCount;
    SetColCount(FColumns->Count());
    --FUpdateCount;
}

void TDataGrid::ColumnCreated(TMyColumn *column)
{
    if (FUpdateCount > 0)
        return;
    SyncColCount();
    // The new column must already be the last in the collection when this is called.
    column->SetInternalCol(FColumns->Count() - 1);
}

void TDataGrid::ColumnDestroyed()
{
    if (FUpdateCount > 0)
        return;
    ++FUpdateCount;
    // Counts down from the grid's own count, so it does not matter whether the collection still
    // holds the column.
    SetColCount(ColCount() - 1);
    --FUpdateCount;
}

void TDataGrid::SizeChanged(int OldColCount, int OldRowCount)
{
    TMyStringGrid::SizeChanged(OldColCount, OldRowCount);
    // FColumns is null until the constructor has created it, and the grid can be resized before
    // that.
    if (FUpdateCount > 0 || !FColumns)
        return;
    ++FUpdateCount;
    // Surplus columns go from the same index: with 5 columns and a count of 3, index 3 is deleted
    // twice. The raised counter keeps ColumnDestroyed and ColumnCreated from changing the count
    // the loops compare with.
    while (FColumns->Count() > ColCount())
        FColumns->Delete(ColCount());
    while (FColumns->Count() < ColCount())
        FColumns->Add();
    --FUpdateCount;
}

void TDataGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    FColumns->Move(FromIndex, ToIndex);
    TMyStringGrid::ColumnMoved(FromIndex, ToIndex);
}

// --------------------------------------------------------- row operations

bool TDataGrid::IsRowOperationKey(int Key, TShiftState Shift) const
{
    // Down and Tab append only from the last row, Tab also only from its last column and without
    // Shift, so elsewhere they keep their plain meaning.
    const bool lastRow = Row() == RowCount() - 1;
    switch (Key) {
    case Qt::Key_Down: return lastRow && (FDataGridOptions & dgoAppendRow);
    case Qt::Key_Tab:
        return !(Shift & Qt::ShiftModifier) && lastRow && Col() == ColCount() - 1 && (FDataGridOptions & dgoAppendRow);
    case Qt::Key_Insert: return (Shift & Qt::ControlModifier) && (FDataGridOptions & dgoInsertRow);
    case Qt::Key_Delete: return (Shift & Qt::ControlModifier) && (FDataGridOptions & dgoDeleteRow);
    default: return false;
    }
}

void TDataGrid::KeyDown(int &Key, TShiftState Shift)
{
    bool appendedByDown = false;
    if (IsRowOperationKey(Key, Shift)) {
        switch (Key) {
        case Qt::Key_Down:
            AppendDataRow();
            appendedByDown = true;
            break;
        case Qt::Key_Tab: AppendDataRow(); break;
        case Qt::Key_Insert: InsertDataRow(Row()); break;
        case Qt::Key_Delete: DeleteDataRow(Row()); break;
        default: break;
        }
    }
    // The key goes on to the base class after the row operation, so Down can step into the row
    // just appended.
    TMyStringGrid::KeyDown(Key, Shift);
    // Ctrl+Down only scrolls in the plain grid; a row appended by it is
    // entered all the same.
    if (appendedByDown && Row() != RowCount() - 1)
        SetRow(RowCount() - 1);
}

void TDataGrid::AppendDataRow()
{
    // Runs before the grid changes, so an exception thrown by the handler leaves the rows as they
    // were.
    if (BeforeInsert)
        BeforeInsert(this);
    SetRowCount(RowCount() + 1);
    InvalidateRow(RowCount() - 1);
    (void)SelectCell(Col(), RowCount() - 1);
}

void TDataGrid::InsertDataRow(int ARow)
{
    if (BeforeInsert)
        BeforeInsert(this);
    SetRowCount(RowCount() + 1);
    BeginUpdate();
    // Copies from the bottom up so that no row is overwritten before it has been read. Inserting
    // at row 1 of 4 copies 3 to 4, 2 to 3 and 1 to 2, then row 1 is emptied.
    for (int r = RowCount() - 1; r > ARow; --r)
        for (int c = 0; c < ColCount(); ++c)
            SetCells(c, r, Cells(c, r - 1));
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, ARow, QString());
    EndUpdate();
}

void TDataGrid::DeleteDataRow(int ARow)
{
    if (BeforeDelete)
        BeforeDelete(this);
    BeginUpdate();
    // The last data row, or a row needed for FRowCountMin, is emptied instead of removed, and its
    // fixed columns keep their text. With one fixed row, a grid of 2 rows stays at 2.
    if (RowCount() <= FixedRows() + 1 || (FRowCountMin > 0 && RowCount() <= FRowCountMin)) {
        for (int c = FixedCols(); c < ColCount(); ++c)
            SetCells(c, ARow, QString());
        EndUpdate();
    } else {
        // Runs from the top down, the reverse of InsertDataRow, so each source row is still intact
        // when copied.
        for (int r = ARow; r < RowCount() - 1; ++r)
            for (int c = 0; c < ColCount(); ++c)
                SetCells(c, r, Cells(c, r + 1));
        for (int c = 0; c < ColCount(); ++c)
            SetCells(c, RowCount() - 1, QString());
        EndUpdate();
        SetRowCount(RowCount() - 1);
    }
    // The same cell position may now hold another row's text, which an open editor must fetch
    // again.
    InvalidateEditor();
}

// ---------------------------------------------------------------- drawing

void TDataGrid::WriteCellText(TCanvas &ACanvas, const QRect &ARect, int DX, int DY, const QString &Text,
                              TAlignment Alignment, bool Transparent)
{
    // A 32-bit surface shows every brush colour solid, so the text is
    // always drawn.
    const int width = ACanvas.TextWidth(Text);
    // QRect::right() would be one less than this. For a left edge of 10, a width of 100 and a text
    // 30 wide, right alignment starts at 110 - 30 - 3 = 77 and centring at 10 + 50 - 15 = 45. DX
    // counts for left alignment only.
    const int rectRight = ARect.left() + ARect.width();
    int left = ARect.left() + DX;
    if (Alignment == TAlignment::taRightJustify)
        left = rectRight - width - 3;
    else if (Alignment == TAlignment::taCenter)
        left = ARect.left() + ARect.width() / 2 - width / 2;
    const bool wasClear = ACanvas.BrushClear;
    ACanvas.BrushClear = Transparent;
    ACanvas.TextRect(ARect, left, ARect.top() + DY, Text);
    ACanvas.BrushClear = wasClear;
}

void TDataGrid::DrawBackground(const QRect &ARect, TGridDrawState AState)
{
    // The image must not be empty past this point, because its width and height are divisors
    // below.
    if (!HasBackground() || !Canvas().Painter)
        return;
    QPainter &p = *Canvas().Painter;
    const int w = FBGImage.width();
    const int h = FBGImage.height();
    const QSize client = viewport()->size();
    QImage inverted;
    if (AState & gdSelected) {
        inverted = FBGImage.convertToFormat(QImage::Format_RGB32);
        inverted.invertPixels();
    }
    const QImage &src = (AState & gdSelected) ? inverted : FBGImage;
    for (int i = 0; i <= client.width() / w; ++i) {
        for (int j = 0; j <= client.height() / h; ++j) {
            // Tiles start at the viewport's corner, not the cell's, so the picture runs on
            // unbroken from cell to cell. With an image 100 wide, a cell from x 80 to 129 takes 80
            // to 99 from the first tile and 0 to 29 from the second.
            const QRect tile(i * w, j * h, w, h);
            const QRect part = tile & ARect;
            if (part.isEmpty())
                continue;
            p.drawImage(part.topLeft(), src, part.translated(-tile.topLeft()));
        }
    }
}

void TDataGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    TCanvas &cv = Canvas();
    QString text = Cells(ACol, ARow);
    TAlignment alignment = TAlignment::taLeftJustify;
    const bool background = HasBackground();
    const bool fixed = ACol < FixedCols() || ARow < FixedRows();
    if (ACol < FColumns->Count()) {
        TMyColumn *col = FColumns->Items(ACol);
        alignment = col->Alignment();
        // These cells keep the font colour and brush already set on the canvas, so the column's
        // colours do not hide the highlight.
        if ((AState & gdFocused) || ((AState & gdSelected) && (Options() & goRowSelect))) {
            const QColor keep = cv.Font.Color;
            cv.Font = col->Font();
            cv.Font.Color = keep;
        } else {
            cv.Font = col->Font();
            cv.BrushColor = col->Color();
        }
        // Masks change only what is drawn. A text that cannot be read as a number or date is shown
        // as it stands.
        if (!col->DisplayMask().isEmpty()) {
            if (col->Format() == TColumnFormat::cfNumber) {
                double v = 0;
                if (GridTextToFloat(text, v))
                    text = GridFormatFloat(col->DisplayMask(), v);
            } else if (col->Format() == TColumnFormat::cfDate) {
                QDateTime dt;
                if (GridTextToDateTime(text, dt))
                    text = GridFormatDateTime(col->DisplayMask(), dt);
            }
        }
        // Comes after the masks so that a caption replaces the formatted text. Each fixed row
        // shows it; with an empty caption the cell's own text remains.
        if (ARow < FixedRows()) {
            const TColumnTitle &title = col->Title();
            if (!title.Caption().isEmpty())
                text = title.Caption();
            alignment = title.Alignment();
            cv.Font = title.Font();
        }
    }
    // Has to follow the column block, which may have set the column's colour.
    if (fixed)
        cv.BrushColor = FixedColor();
    // The canvas already carries the column's font and brush here, but the text has not been
    // drawn.
    if (!DefaultDrawing()) {
        TMyStringGrid::DrawCell(ACol, ARow, ARect, AState);
        return;
    }
    const bool overImage = !fixed && background;
    if (overImage) {
        DrawBackground(ARect, AState);
        cv.BrushClear = true;
        if (AState & (gdSelected | gdFocused))
            cv.Font.Color = palette().color(QPalette::Active, QPalette::HighlightedText);
    }
    WriteCellText(cv, ARect, 2, 2, text, alignment, overImage);
    // WriteCellText restores the clear brush set for the image, so it is switched off here before
    // the base class draws.
    cv.BrushClear = false;
    // Bypasses TMyStringGrid::DrawCell, since the text is already written.
    TMyDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

void TDataGrid::Paint()
{
    TMyStringGrid::Paint();
    if (!HasBackground())
        return;
    // Adds up the fixed columns and those from LeftCol on, each with one pixel for its line:
    // widths 40, 60 and 60 give 163. Columns scrolled out of view do not count.
    int width = 0;
    for (int c = 0; c < FixedCols(); ++c)
        width += ColWidths(c) + 1;
    for (int c = LeftCol(); c < ColCount(); ++c)
        width += ColWidths(c) + 1;
    int height = 0;
    for (int r = 0; r < FixedRows(); ++r)
        height += RowHeights(r) + 1;
    for (int r = TopRow(); r < RowCount(); ++r)
        height += RowHeights(r) + 1;
    const QSize client = viewport()->size();
    DrawBackground(QRect(QPoint(width + 1, 0), QPoint(client.width() - 1, height - 1)), TGridDrawState());
    DrawBackground(QRect(0, height, client.width(), client.height() - height), TGridDrawState());
}

void TDataGrid::TopLeftChanged()
{
    TMyStringGrid::TopLeftChanged();
    // The image stays fixed to the viewport while the cells scroll, so pixels moved along with the
    // cells would show it displaced.
    if (HasBackground())
        viewport()->update();
}

// ------------------------------------------------------- editor and focus

QString TDataGrid::GetEditMask(int ACol, int ARow)
{
    QString value;
    if (ACol < FColumns->Count())
        value = FColumns->Items(ACol)->EditMask();
    // The event receives the column's mask and has the last word on it.
    if (OnGetEditMask)
        OnGetEditMask(this, ACol, ARow, value);
    return value;
}

void TDataGrid::DoEnter()
{
    TMyStringGrid::DoEnter();
    // A permanently shown editor is tied to the focus: it appears here and DoExit hides it.
    if ((Options() & goEditing) && (Options() & goAlwaysShowEditor))
        ShowEditor();
}

void TDataGrid::DoExit()
{
    TMyStringGrid::DoExit();
    if ((Options() & goEditing) && (Options() & goAlwaysShowEditor))
        HideEditor();
}

void TDataGrid::mouseReleaseEvent(QMouseEvent *e)
{
    TMyStringGrid::mouseReleaseEvent(e);
    if (e->button() != Qt::RightButton)
        return;
    const QPoint p = e->position().toPoint();
    const TGridCoord cell = MouseCoord(p.x(), p.y());
    // Title cells count too, so a right click on a heading opens the column's menu. Clicks outside
    // the cells do not.
    if (cell.X < 0 || cell.Y < 0 || cell.X >= FColumns->Count())
        return;
    QMenu *menu = FColumns->Items(cell.X)->PopupMenu();
    if (!menu)
        return;
    // Tells the menu's handlers which grid opened it.
    menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(this));
    // When the menu closes without taking the focus elsewhere (Esc, a click
    // outside), the keys typed next belong to the grid and its editor.
    auto once = std::make_shared<QMetaObject::Connection>();
    QPointer<QMenu> guarded(menu);
    *once = connect(menu, &QMenu::aboutToHide, this, [this, once, guarded] {
        QObject::disconnect(*once);
        // Waits for the next pass of the event loop, when the focus has settled after the menu
        // closed. The guarded pointer covers a menu deleted by then.
        QTimer::singleShot(0, this, [this, guarded] {
            QWidget *f = QApplication::focusWidget();
            // A widget outside the menu has the focus, so it is left there.
            if (f && f != guarded.data() && f->window() != guarded.data())
                return;
            if (!isVisible() || !isEnabled())
                return;
            activateWindow();
            setFocus(Qt::PopupFocusReason);
            UpdateEdit();
        });
    });
    menu->popup(viewport()->mapToGlobal(p));
    e->accept();
}
