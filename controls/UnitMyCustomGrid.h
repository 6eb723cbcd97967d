/*
 * Declares a scrollable grid widget whose layout numbers all sit in one geometry object, while the
 * widget keeps the current cell, the selection anchor, the options and the state of a mouse drag.
 * Simple getters read these members inline, and setters go through methods so that a change can
 * have side effects. Qt events enter through the protected overrides, and virtual handlers and
 * steps let a derived grid change behaviour. The grid owns its in-place editor, which as a friend
 * can reach the grid's private state.
 */
#pragma once
// The grid engine: fixed and scrolling rows and columns that scroll by whole
// cells, a current cell with a range selection, sizing and moving of rows
// and columns with the mouse, per-cell drawing through DrawCell, and an
// in-place editor that writes every change straight through to its cell.
#include "controls/UnitGridGeometry.h"
#include "controls/UnitGridTypes.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <memory>
#include <vector>

// A forward declaration is enough here because the grid holds the editor only through pointers.
class TInplaceEdit;

class TMyCustomGrid : public QAbstractScrollArea
{
    Q_OBJECT
    friend class TInplaceEdit;

public:
    explicit TMyCustomGrid(QWidget *parent = nullptr);
    // Must be defined where TInplaceEdit is a complete type, because destroying FInplaceEdit
    // deletes the editor. Defaulting it in this header would not compile for code that sees only
    // the forward declaration.
    ~TMyCustomGrid() override;

    int ColCount() const { return FGeom.ColCount; }
    void SetColCount(int value);
    int RowCount() const { return FGeom.RowCount; }
    void SetRowCount(int value);
    int FixedCols() const { return FGeom.FixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return FGeom.FixedRows; }
    void SetFixedRows(int value);

    int Col() const { return FCurrent.X; }
    void SetCol(int value);
    int Row() const { return FCurrent.Y; }
    void SetRow(int value);
    // A column index, not a pixel offset; TopRow is likewise a row index.
    int LeftCol() const { return FGeom.TopLeft.X; }
    void SetLeftCol(int value);
    int TopRow() const { return FGeom.TopLeft.Y; }
    void SetTopRow(int value);

    int ColWidths(int index) const;
    void SetColWidths(int index, int value);
    int RowHeights(int index) const;
    void SetRowHeights(int index, int value);
    int DefaultColWidth() const { return FGeom.DefaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return FGeom.DefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    bool TabStops(int index) const;
    void SetTabStops(int index, bool value);

    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    int GridLineWidth() const { return FGeom.GridLineWidth; }
    void SetGridLineWidth(int value);
    QColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(const QColor &value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);
    TFont Font() const;
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);

    TGridRect Selection() const;
    void SetSelection(const TGridRect &value);
    // Reports the flag alone, not whether an editor object exists.
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool value);
    // The grid keeps ownership, so callers must not delete the result. It is null while
    // FInplaceEdit holds no editor.
    TInplaceEdit *InplaceEditor() const { return FInplaceEdit.get(); }

    int VisibleColCount() const;
    int VisibleRowCount() const;
    // The cell's rectangle in client (viewport) coordinates; empty when the
    // cell is scrolled out of view.
    QRect CellRect(int ACol, int ARow) const;
    void MouseToCell(int X, int Y, int &ACol, int &ARow) const;
    TGridCoord MouseCoord(int X, int Y) const;
    TGridState GridState() const { return FGridState; }

    // Hands out the grid's own canvas by reference, so whatever a caller changes on it stays
    // changed for later users.
    TCanvas &Canvas() { return FCanvas; }
    // Focus on the grid or on a control inside it (the editor).
    bool IsActiveControl() const;

    void MoveColumn(int FromIndex, int ToIndex);
    void MoveRow(int FromIndex, int ToIndex);
    void InvalidateCell(int ACol, int ARow);
    void InvalidateCol(int ACol);
    void InvalidateRow(int ARow);
    void InvalidateGrid();
    void InvalidateEditor();

    void ShowEditor();
    void HideEditor();

    // Handlers and overridable steps; public so that the editor and tests
    // can drive them the way the window messages do.
    virtual void KeyDown(int &Key, TShiftState Shift);
    // Key is passed by reference, so an override can replace the character that its caller goes on
    // to use.
    virtual void KeyPress(QChar &Key);
    virtual bool SelectCell(int ACol, int ARow);
    virtual QString GetEditMask(int ACol, int ARow);
    virtual QString GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const QString &Value);
    virtual int GetEditLimit();
    virtual bool CanEditAcceptKey(QChar Key);
    virtual bool CanEditModify();
    virtual bool CanEditShow();
    virtual void DblClick();
    virtual void Click();
    virtual bool DoMouseWheelDown(TShiftState Shift, QPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, QPoint MousePos);

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // An unassigned std::function throws when called, so test it first. Handled is a reference
    // through which the handler reports back.
    std::function<void(QObject *Sender, TShiftState Shift, QPoint MousePos, bool &Handled)> OnMouseWheelDown;
    std::function<void(QObject *Sender, TShiftState Shift, QPoint MousePos, bool &Handled)> OnMouseWheelUp;

protected:
    // Passes ownership of the new editor to the caller. Override it to supply a derived editor,
    // but a call from this class's constructor would not reach that override.
    virtual std::unique_ptr<TInplaceEdit> CreateEditor();
    virtual void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState);
    virtual void Paint();
    virtual void SizeChanged(int OldColCount, int OldRowCount);
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);
    virtual void TopLeftChanged();
    virtual void DoEnter();
    virtual void DoExit();
    virtual void MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y, bool Double);

    // Here and in MoveCurrent the bool parameter hides the method of the same name, so a body must
    // write this->MoveAnchor(...) to call the method.
    void FocusCell(int ACol, int ARow, bool MoveAnchor);
    void MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
    void MoveAnchor(const TGridCoord &NewAnchor);
    void MoveTopLeft(int ALeft, int ATop);
    void ClampInView(const TGridCoord &Coord);
    void UpdateEdit();
    // Puts the editor over the cell it was loaded for, when it may show.
    void PlaceEditor();
    void HideEdit();
    void UpdateText();

    // QAbstractScrollArea routes the viewport's paint, resize, mouse and wheel events to these
    // overrides. Painting must therefore target viewport(), and mouse positions are in viewport
    // coordinates.
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    // QWidget::event uses Tab and Shift+Tab for focus changes before keyPressEvent can see them,
    // so a grid that wants those keys has to catch them here.
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;

    // Focus moved between widgets: raises DoEnter / DoExit when it crosses
    // the grid's boundary (the editor counts as inside).
    void FocusMoved();

private:
    using TAxis = TGridGeometry::TAxis;
    // This and the next four methods forward to FGeom unchanged, with horz choosing the axis, so
    // layout arithmetic stays in one place.
    TAxis CalcAxis(bool horz) const { return FGeom.CalcAxis(horz); }
    int Extent(bool horz, int index) const { return FGeom.Extent(horz, index); }
    int CellStart(bool horz, int index) const { return FGeom.CellStart(horz, index); }
    int CoordFromPos(bool horz, int pos) const { return FGeom.CoordFromPos(horz, pos); }
    int CalcMaxTopLeft(bool horz) const { return FGeom.CalcMaxTopLeft(horz); }
    void ChangeSize(int newColCount, int newRowCount);
    void UpdateScrollRange();
    void CellSizeChanged(); // one column width or row height changed
    bool CalcSizingState(int X, int Y);
    void DrawLines(QPainter &p, const TAxis &h, const TAxis &v);
    static int MapKey(const QKeyEvent *e, TShiftState &shift);
    // A QChar is one UTF-16 unit, so a character that needs a surrogate pair cannot be returned
    // whole.
    static QChar MapChar(const QKeyEvent *e);

    TGridGeometry FGeom; // sizes, scroll position, hit-testing
    // X is the column and Y the row; from this initial value Col() and Row() both give 1.
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    // Starts empty, and operator[] does not check bounds, so it must be sized before an index is
    // used.
    std::vector<bool> FTabStops;
    TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    QColor FFixedColor;
    QColor FColor;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    bool FDefaultDrawing = true;
    bool FTabStop = true;
    bool FEditorMode = false;
    bool FCanEditModify = true;
    // -1 is no valid column or row, so the pair starts out naming no cell.
    int FInplaceCol = -1;
    int FInplaceRow = -1;
    // Members are destroyed in reverse order, so the editor goes after FCanvas and the flags below
    // but before FGeom and FCurrent. Moving this declaration changes what still exists while the
    // editor is being deleted.
    std::unique_ptr<TInplaceEdit> FInplaceEdit;
    TCanvas FCanvas;
    // Needed because focus passing from the grid to its editor raises focusOutEvent although it
    // has not left the grid's boundary.
    bool FFocusWithin = false;
    bool FDestroying = false;
    // Hiding a widget that has the focus makes Qt move the focus at once, so focus handlers can
    // run in the middle of a hide.
    bool FHidingEdit = false;
    // Setting a scroll bar's value from code calls scrollContentsBy just as a user's drag does.
    bool FSyncingScrollBars = false;
    TGridState FGridState = TGridState::gsNormal;
    // -1 means no column or row is being sized. FSizingStart cannot tell this, since its initial 0
    // is also a possible position.
    int FSizingIndex = -1;
    int FSizingStart = 0; // start of the sized cell
    // -1 in this and FMovePos likewise stands for no index.
    int FMoveIndex = -1;
    int FMovePos = -1;
};
