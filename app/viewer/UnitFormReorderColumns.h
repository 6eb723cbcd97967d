#pragma once
// "Reorder Columns": the user changes the order of the batches (columns) of
// a multi-batch file, on a copy the viewer hands over and takes back on OK.
//
//   dlg.BatchFile->Assign(&shown);
//   if (Prompts().ShowModal(dlg) == QDialog::Accepted) shown.Assign(dlg.BatchFile.get());
#include "platform/UnitResString.h"

#include <QDialog>

#include <memory>

class QAction;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TBatchFile;

inline constexpr TResStringRec SReorderColumnsTitle{44910, "SReorderColumnsTitle", "Reorder Columns"};
inline constexpr TResStringRec SReorderBatchId{44911, "SReorderBatchId", "Batch ID"};
inline constexpr TResStringRec SReorderMoveUp{44912, "SReorderMoveUp", "Move Up"};
inline constexpr TResStringRec SReorderMoveDown{44913, "SReorderMoveDown", "Move Down"};
inline constexpr TResStringRec SReorderOK{44914, "SReorderOK", "OK"};
inline constexpr TResStringRec SReorderCancel{44915, "SReorderCancel", "Cancel"};

class TFormReorderColumns : public QDialog
{
    Q_OBJECT
public:
    explicit TFormReorderColumns(QWidget *parent = nullptr);
    ~TFormReorderColumns() override;

    // The copy being reordered: assigned before showing, read after OK.
    std::unique_ptr<TBatchFile> BatchFile;

    QTreeWidget *ListViewReorder;
    QToolButton *SpeedButtonMoveUp;
    QToolButton *SpeedButtonMoveDown;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    QAction *ActionMoveUp;
    QAction *ActionMoveDown;

    // One entry per batch: "Description (units)".
    void FillReorderList();
    // Moves the batch at `from` to `to`, fills the list again and selects
    // the entry at `to`. Nothing for an index outside the list.
    void MoveBatch(int from, int to);
    void ActionMoveUpExecute();
    void ActionMoveDownExecute();
    // A drop of the list's own drag on the entry at `row` (-1: none).
    void DropOnRow(int row);
    int SelectedRow() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateActions();
};

// The program's one instance (null until made).
TFormReorderColumns *FormReorderColumns();
