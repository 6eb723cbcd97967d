#pragma once
// A string grid whose columns are objects with a value type, edit limits, a
// pick list or an edit button, drawing settings and a title; with keyboard
// row operations, a minimum row count and a tiled background image.
#include "controls/UnitDataGridColumns.h"
#include "controls/UnitMyStringGrid.h"

#include <QImage>

class TDataGridInplaceEdit;

enum TDataGridOption : std::uint32_t { dgoAppendRow = 1u << 0, dgoInsertRow = 1u << 1, dgoDeleteRow = 1u << 2 };
Q_DECLARE_FLAGS(TDataGridOptions, TDataGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDataGridOptions)

using TPickListPick = std::function<void(int Row, int Column, int ItemIndex)>;

class TDataGrid : public TMyStringGrid
{
    Q_OBJECT
    friend class TDataGridColumns;

public:
    explicit TDataGrid(QWidget *parent = nullptr);
    ~TDataGrid() override;

    bool JustPickList() const { return FJustPickList; }
    void SetJustPickList(bool v) { FJustPickList = v; }
    TNotifyEvent BeforeDelete;
    TNotifyEvent BeforeInsert;
    QImage BGImage() const { return FBGImage; }
    void SetBGImage(const QImage &value);
    TDataGridColumns &Columns() { return *FColumns; }
    const TDataGridColumns &Columns() const { return *FColumns; }
    void SetColumns(const TDataGridColumns &value) { FColumns->Assign(value); }
    TDataGridOptions DataGridOptions() const { return FDataGridOptions; }
    void SetDataGridOptions(TDataGridOptions v) { FDataGridOptions = v; }
    int RowCountMin() const { return FRowCountMin; }
    void SetRowCountMin(int value);
    TNotifyEvent OnEditButtonClick;
    // Replaces the draw grid's event of the same name, which is never raised.
    TGetEditEvent OnGetEditMask;
    TNotifyEvent OnUserChanged;
    TNotifyEvent OnDropDown;
    TPickListPick OnPickListPick;
    int SelectedIndex() const { return Col(); }
    void SetSelectedIndex(int value) { SetCol(value); }
    QString Version() const { return QStringLiteral("2.0"); }
    void SetVersion(const QString &) {}

    int UpdateCount() const { return FUpdateCount; }
    TDataGridInplaceEdit *DataEditor() const;

    virtual void RowCountMinChanged();
    virtual void EditButtonClick();
    bool IsRowOperationKey(int Key, TShiftState Shift) const;
    void AppendDataRow();
    void InsertDataRow(int ARow);
    void DeleteDataRow(int ARow);
    // The column count follows the number of column objects.
    void SyncColCount();

    void KeyDown(int &Key, TShiftState Shift) override;
    QString GetEditMask(int ACol, int ARow) override;

    // Text of a cell: left at DX, right-justified 3 pixels in, or centred;
    // the rest of the rectangle filled with the brush unless transparent.
    void WriteCellText(TCanvas &ACanvas, const QRect &ARect, int DX, int DY, const QString &Text,
                       TAlignment Alignment, bool Transparent);
    void DrawBackground(const QRect &ARect, TGridDrawState AState);

protected:
    virtual std::unique_ptr<TDataGridColumns> CreateColumns();
    std::unique_ptr<TInplaceEdit> CreateEditor() override;
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    void Paint() override;
    void TopLeftChanged() override;
    void SizeChanged(int OldColCount, int OldRowCount) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void DoEnter() override;
    void DoExit() override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool HasBackground() const { return FBGImage.width() > 0 && FBGImage.height() > 0; }
    // Column objects made or destroyed by the collection.
    void ColumnCreated(TMyColumn *column);
    void ColumnDestroyed();

    bool FJustPickList = false;
    QImage FBGImage;
    std::unique_ptr<TDataGridColumns> FColumns;
    TDataGridOptions FDataGridOptions;
    int FRowCountMin = 0;
    int FUpdateCount = 0;
};
