#pragma once
// The readings table of the batch viewer: the rows of every batch of one
// file side by side, one column per batch, lined up by reading number or by
// time stamp. The user types, corrects, cancels and uncancels readings and
// appends new ones in the manual-entry line; each change is made to the
// grid's own copy and announced through OnBatchChange, and the viewer feeds
// the saved file back through SetBatchFile.
//
// The grid is drawn from the batches and the line tables: no cell text is
// kept per reading (only the cell being edited holds one), so a batch of
// 100 000 readings costs what its line tables cost.
#include "app/viewer/UnitMeasurementLines.h"
#include "controls/UnitBKStringGrid.h"
#include "reports/charts/UnitAnalysisHost.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QTimer;
class TBatchFile;
class TchdXPPanel;
class TFormApplyOffset;
class TFormTagSeq;

// The measurements grid's cells: batch cells and the Type, Status and Tag
// columns are drawn from the batches; a cell holds a text of its own only
// while it is edited.
class TMeasurementsStringGrid : public TBKStringGrid
{
    Q_OBJECT
public:
    using TBKStringGrid::TBKStringGrid;
    // The text the grid shows in a cell (its own text while edited).
    std::function<QString(int ACol, int ARow)> OnCellText;
    // Forgets every text the data cells were given while edited.
    void ClearDataCells();
    // The cell holds the text its editor starts from (no repaint, no
    // reload of the editor, which is loading it).
    void HoldEditText(int ACol, int ARow, const QString &text);

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
};

class TFormViewMeasurements : public QWidget, public IMeasurementLines
{
    Q_OBJECT
public:
    explicit TFormViewMeasurements(QWidget *parent = nullptr);
    ~TFormViewMeasurements() override;

    QWidget *PanelMeasurements;
    TchdXPPanel *PanelTagEntry;
    TchdXPPanel *PanelEntryStatus;
    TMeasurementsStringGrid *StringGridData;
    QFrame *BevelMeasurements;
    QMenu *PopupMenuMeasurements;
    QAction *ActionCancelReading;
    QAction *ActionUnCancelReading;
    QTimer *TimerUpdateChart;
    std::unique_ptr<TFormApplyOffset> FormApplyOffset;
    std::unique_ptr<TFormTagSeq> FormTagSeq;

    // Sender and the grid's own (edited) copy of the file.
    std::function<void(QObject *sender, std::shared_ptr<const TBatchFile> file)> OnBatchChange;
    // A cell of a batch column was selected: that batch becomes the viewer's.
    std::function<void(int column)> OnSelectColumn;
    // The run chart draws its markers for the new current line.
    std::function<void()> OnUpdateChart;

    // Takes a file to show; Force lays it out even when nothing changed.
    void SetBatchFile(std::shared_ptr<const TBatchFile> file, bool force);
    // The next SetBatchFile lays out again.
    void MarkStale();
    const TBatchFile &BatchFile() const { return *FFile; }
    std::shared_ptr<const TBatchFile> BatchFileRef() const { return FFile; }
    const TMeasurementLines &Lines() const { return FLines; }
    bool AskOffset() const { return FAskOffset; }
    bool ApplyOffset() const { return FApplyOffset; }

    // IMeasurementLines (the run chart's view of the grid).
    int CurrentLine() const override;
    void SelectLine(int line) override;
    int LineCount() const override { return FLines.LineCount(); }
    TDateTime GetRowTime(int line) const override;
    int GetRowSequence(int line) const override { return FLines.GetRowSequence(line); }
    int GetReadingIndex(int batchIndex, int line) const override { return FLines.GetReadingIndex(batchIndex, line); }
    int LastReadingRow(int batchIndex) const override { return FLines.LastReadingRow(batchIndex); }

    // What a cell shows (headers, labels, values, Type, Status, Tag).
    QString CellText(int col, int row) const;
    // A typed text committed in a cell, as the grid reports it; value comes
    // back as the cell's new text.
    void UserChangedCell(int col, int row, QString &value);
    void CancelReading();
    void UnCancelReading();
    bool CancelEnabled() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutGrid();
    void PostTagColumnFit();
    void FitTagColumn();
    void MoveToNextSlot();
    void DrawDataCell(int col, int row, const QRect &rect, TGridDrawState state);
    void DrawFixedCell(int col, int row, const QRect &rect);
    bool SelectCell(int col, int row);
    void KeyPress(QChar &key);
    void KeyDown(int &key, TShiftState shift);
    void UpdateChartTick();
    // A private copy of the file to change; handed on by Commit.
    std::shared_ptr<TBatchFile> EditCopy() const;
    void Commit(std::shared_ptr<TBatchFile> edited, bool newReading);
    void ChangeCancelled(bool cancel);
    bool OneBatch() const;
    int BatchCount() const;

    std::shared_ptr<const TBatchFile> FFile;
    TMeasurementLines FLines;
    bool FAskOffset = false;
    bool FApplyOffset = false;
    bool FUpdating = false;
    bool FFitPosted = false;
    bool FStale = false;
};
