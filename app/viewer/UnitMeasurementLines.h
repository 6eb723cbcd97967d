#pragma once
// The lines of the measurements grid: which row of each batch every grid
// line shows, lining the batches up by reading number or by time stamp,
// with the manual-entry line and each batch's new-reading slot. Plain data,
// built from a batch file; the grid draws from it, the run chart reads it.
// Nothing here holds a text per reading: cell texts are made when drawn.
#include "platform/UnitDateTime.h"

#include <QString>

#include <cstdint>
#include <vector>

class TBatchFile;
class TBatchItem;

class TMeasurementLines
{
public:
    // Lays the file out. Date rows take lines only with showTimeStamp.
    void Layout(const TBatchFile &file, bool showTimeStamp);
    void Clear();

    int LineCount() const { return FLines; }
    int BatchCount() const { return FBatches; }
    bool TimeLayout() const { return FTimeLayout; }
    // The last line is the manual-entry line: in a file that can be edited,
    // and in any file without rows (its one line is every batch's slot).
    bool HasManualEntryLine() const { return FManualEntry; }

    // Row of batch b shown on the line, -1 for none, the batch's Rows on its
    // new-reading slot; -1 outside the tables.
    int GetReadingIndex(int batch, int line) const;
    // The 0-based number of the line among the lines of counted readings,
    // -1 on other lines and outside (reading-number layout only).
    int GetRowSequence(int line) const;
    // The time stamp the line stands for (time-stamp layout only); 0 outside.
    TDateTime GetRowTime(int line) const;
    // Largest line showing something of the batch; LineCount() - 1 when none.
    int LastReadingRow(int batch) const;
    // Changes one entry (a new row typed into a slot).
    void SetReadingIndex(int batch, int line, int row);

    // What a batch cell shows for row i of the batch: ">>", "<<", the
    // reading at the batch's resolution, the date of a date row, or nothing.
    static QString CellText(const TBatchItem &batch, int row);
    // The fixed first column: the reading number, the line's time, or nothing.
    QString LineLabel(int line) const;

private:
    void LayoutByNumber(const TBatchFile &file, bool showTimeStamp);
    void LayoutByTime(const TBatchFile &file, bool showTimeStamp);
    void AddManualEntryLine(const TBatchFile &file);
    std::int32_t &At(int batch, int line) { return FIndex[size_t(line) * size_t(FBatches) + size_t(batch)]; }

    int FBatches = 0;
    int FLines = 0;
    bool FTimeLayout = false;
    bool FManualEntry = false;
    std::vector<std::int32_t> FIndex;        // line-major: FBatches entries per line
    std::vector<std::int32_t> FLineSequence; // reading-number layout
    std::vector<TDateTime> FRowTime;         // time-stamp layout
};

// Texts typed into a reading cell: a number with the user's decimal
// separator, or a date and time as the user's locale writes them.
bool TryStrToFloatLocale(const QString &text, double &value);
bool TryStrToDateTimeLocale(const QString &text, TDateTime &value);
// A date-time as the grid shows it (short date, long time; midnight
// without its time).
QString DateTimeToStr(TDateTime value);
