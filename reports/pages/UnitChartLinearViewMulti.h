#pragma once
// The readings overview of several batches side by side, one column per
// batch: rows aligned by reading (layout 1) or, when every batch is time
// stamped, by time stamp (layout 2). Drawing moves the view's own cursors.
#include "platform/UnitDateTime.h"
#include "reports/pages/UnitChartLinearView.h"

#include <vector>

class TBatchList;

class TChartLinearViewMulti : public TChartLinearCells
{
public:
    std::vector<int> Cursors; // next row of each batch
    int StartNumber = 0;      // reading rows shown on earlier pages
    int FirstBatch = 0;
    int LastBatch = 0;
    const TBatchList *Batches = nullptr; // not owned

    void SizeCursors();
    void SetCursor(int batch, int row);
    void Draw(QPainter &canvas, const QRect &rect);

    // One grid row of layout 1 over all batches: whether it shows readings
    // (no batch is at a row that is neither counted nor a spacer), and the
    // cursors of the batches it shows move on. Returns whether any moved.
    static bool StepByReading(const TBatchList &batches, std::vector<int> &cursors, bool &readingRow);
    // One grid row of layout 2: t := the earliest time stamp at the cursors;
    // the batches at t move on. Returns whether any moved.
    static bool StepByTime(const TBatchList &batches, std::vector<int> &cursors, TDateTime &t);

private:
    void DrawHeader(QPainter &canvas, const QRect &rect, int timeWidth, int cw, int rh);
};
