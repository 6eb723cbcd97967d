#pragma once
// The binning rule the distribution charts share: the counted readings of one
// batch cut into at most 20 bins of a rounded width, in display units.
#include <QString>
#include <optional>

class TBatchItem;
class THistogramList;

struct TBinLayout
{
    double Origin = 0;  // lower edge of bin 0
    double Width = 1;   // > 0
    int BinCount = 0;   // 2 to 20
    QString LabelFormat; // "%.<d>f" for the final width
    // The width before the 20-bin cap and its label format (the
    // normal-probability chart labels its bins with this one).
    double UncappedWidth = 1;
    QString UncappedLabelFormat;

    double LowerEdge(int bin) const { return Origin + bin * Width; }
    double Centre(int bin) const { return Origin + bin * Width + Width / 2; }
};

// Round as the chart rules use it: halves to even.
double RoundEven(double x);

// Nothing when the batch has no counted reading.
std::optional<TBinLayout> ComputeBinLayout(const TBatchItem &batch, int numberOfSdev);
// Grows the bins so that the applied low and high limits fall inside.
void ExtendBinsToLimits(const TBatchItem &batch, double &origin, double width, int &binCount);
// "%.<r+1>f" when 10^(r-1) > width, else "%.<r>f"; r the batch resolution.
QString BinLabelFormat(const TBatchItem &batch, double width);

// Fills the list with layout.BinCount bins (LowerEdge set) and counts every
// counted reading into the bin whose edges, compared at the batch
// resolution, hold it; readings outside every bin are not counted.
void CountReadingsIntoBins(const TBatchItem &batch, const TBinLayout &layout, THistogramList &bins);

// A value formatted by a "%.<d>f" format text (other texts: no decimals),
// halves away from zero on the decimal digits, with the user's decimal point.
QString FormatChartValue(const QString &format, double value);
