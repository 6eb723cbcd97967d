#pragma once
// The draw grid with a text and an object per cell, kept sparsely, and row
// and column views of them.
#include "controls/UnitMyDrawGrid.h"
#include "controls/UnitSparseList.h"

#include <QStringList>

class TMyStringGrid;

// One row or one column of a string grid, seen as a list of strings.
class TMyStringGridStrings
{
public:
    TMyStringGridStrings(TMyStringGrid *grid, int index, bool isRow) : FGrid(grid), FIndex(index), FIsRow(isRow) {}
    int Count() const;
    QString Strings(int i) const;
    void SetStrings(int i, const QString &s);
    QObject *Objects(int i) const;
    void SetObjects(int i, QObject *o);
    void Assign(const QStringList &list); // fills from the start, empties the rest
    void Clear();
    QStringList ToStringList() const;

private:
    TMyStringGrid *FGrid;
    int FIndex;
    bool FIsRow;
};

class TMyStringGrid : public TMyDrawGrid
{
    Q_OBJECT

public:
    explicit TMyStringGrid(QWidget *parent = nullptr);

    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString &Value);
    QObject *Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, QObject *Value);
    TMyStringGridStrings Cols(int index) { return TMyStringGridStrings(this, index, false); }
    TMyStringGridStrings Rows(int index) { return TMyStringGridStrings(this, index, true); }

    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;

    // Batch updates of the string views: no repaint per cell.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;

    TSparseList &Data() { return FData; }
    // A cell changed: repaint it, and reload the editor when it is the
    // current cell unless our own SetEditText is writing it.
    void Update(int ACol, int ARow);

private:
    TSparseList FData;
    int FEditUpdate = 0;
    int FUpdating = 0;
};
