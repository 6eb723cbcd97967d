#pragma once
// The readings overview: a table of individual readings drawn on any
// canvas. TChartLinearView shows the rows of one batch in a grid of columns;
// TChartLinearViewMulti (its own unit) one column per batch. What a cell
// shows (value, markers, tags, colours by the batch's limits) is shared
// here.
//
//   TChartLinearView view;
//   view.Batch = &batch; view.FirstRow = 100;
//   view.RowsPerPage = 20; view.ColumnsPerPage = 5; view.PixelsPerInch = 300;
//   view.Draw(painter, rect);
//
// The renderers read the batches they are given and never change them.
#include "platform/UnitResString.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class TBatchItem;

inline constexpr TResStringRec SOverviewOffset{30430, "SOverviewOffset", "O"};
inline constexpr TResStringRec SOverviewCancelled{30431, "SOverviewCancelled", "C"};
inline constexpr TResStringRec SOverviewEdited{30432, "SOverviewEdited", "E"};
inline constexpr TResStringRec SOverviewLow{30433, "SOverviewLow", "L"};
inline constexpr TResStringRec SOverviewHigh{30434, "SOverviewHigh", "H"};

class TChartLinearCells
{
public:
    TChartLinearCells();
    virtual ~TChartLinearCells();

    QString FontName = QStringLiteral("Arial");
    int FontSize = 8; // points
    // Pixels per inch of the target: point sizes come out at its scale.
    int PixelsPerInch = 96;
    bool CellColor = false;
    int RowsPerPage = 20;
    int ColumnsPerPage = 5;
    bool ShowReadingTag = false;
    bool ShowReadingSideTag = false;
    bool ShowReadingNumber = true;

    // Set at each drawing: normal (green with cell colours, else black),
    // spare (yellow, unused) and limit (red).
    QColor NormalColor;
    QColor SpareColor{255, 255, 0};
    QColor LimitColor{255, 0, 0};

protected:
    // Font, colours and the measures below, for one drawing.
    void Prepare(QPainter &canvas);
    QFont CellFont(bool bold = false) const;
    // The text of a row's value: reading, ">>", "<<", a date, or the filler.
    static QString ValueText(const TBatchItem &batch, int row, bool singleView);
    // Limit or normal colour of a counted reading, by its own batch's limits.
    QColor ValueColor(const TBatchItem &batch, int row) const;
    // Value area, markers, tags and the value of one row. cell: the whole
    // cell; valueLeft: where the value area starts; clip: the view below
    // its header.
    void DrawValue(QPainter &canvas, const TBatchItem &batch, int row, const QRect &cell, int valueLeft,
                   const QRect &clip, bool singleView);
    // y of a text of height th centred in a row of height rh at top y.
    static int CentreY(int y, int rh, int th) { return y + rh / 2 - th / 2; }
    void TextAt(QPainter &canvas, int x, int y, const QString &text) const;

    int W = 0;  // width of "W" in the cell font
    int NW = 0; // width of "W88888: "
    int TH = 0; // text height
    QStringList Lines;
};

class TChartLinearView : public TChartLinearCells
{
public:
    int FirstRow = 0;
    const TBatchItem *Batch = nullptr; // not owned

    void Draw(QPainter &canvas, const QRect &rect);
};

// A font pixel size for a point size at a resolution; at least 1.
int FontPixels(double points, int pixelsPerInch);
// The words of text in lines no wider than width (a word longer than a line
// stands alone on its line).
QStringList WrapWords(const QString &text, const class QFontMetrics &metrics, int width);
