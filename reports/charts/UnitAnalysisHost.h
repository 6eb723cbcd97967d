#pragma once
// What the analysis panes need of the window around them: the batch the
// viewer shows (its current column) and the line tables of the measurements
// grid, which the run chart reads to link its points with grid lines. The
// application implements both; the panes know them only through these.
#include "platform/UnitDateTime.h"

class IAnalysisHost
{
public:
    virtual ~IAnalysisHost() = default;
    // Index of the batch (column) the viewer shows.
    virtual int CurrentColumn() const = 0;
};

class IMeasurementLines
{
public:
    virtual ~IMeasurementLines() = default;
    // The grid's current data line (its current row - 1); -1 on the header.
    virtual int CurrentLine() const = 0;
    // Makes a data line current, as a click on it would (the grid's own
    // selection handling runs).
    virtual void SelectLine(int line) = 0;
    virtual int LineCount() const = 0;
    virtual TDateTime GetRowTime(int line) const = 0;
    // -1 when the line shows no counted reading or lies outside the grid.
    virtual int GetRowSequence(int line) const = 0;
    // Row of the batch shown on the line; -1 for none or out of range.
    virtual int GetReadingIndex(int batchIndex, int line) const = 0;
    // Last line showing a row of the batch; LineCount() - 1 when none does.
    virtual int LastReadingRow(int batchIndex) const = 0;
};
