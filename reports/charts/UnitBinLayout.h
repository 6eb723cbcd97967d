#pragma once
// The binning rule the distribution charts share: the counted readings of one
// batch cut into at most 20 bins of a rounded width, in display units.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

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

// The layout and counts of one batch's bins, worked out once for every
// distribution chart of one refresh (histogram, normal probability, pie):
// counting 100 000 readings three times was most of their cost. It knows
// nothing of which batch it holds: its owner clears it when the batch changes.
class TBinCache
{
public:
    void Clear() { FEntries.clear(); }
    // The layout at k sigma with its bins put in `bins`, worked out on the
    // first call for that k.
    std::optional<TBinLayout> Bins(const TBatchItem &batch, int numberOfSdev, THistogramList &bins);

private:
    struct TEntry
    {
        int NumberOfSdev = 0;
        std::optional<TBinLayout> Layout;
        std::vector<std::int32_t> Counts;
    };
    std::vector<TEntry> FEntries;
};

// The layout and the counted bins; through the cache when there is one.
// Nothing (and no bins) when the batch has no counted reading.
std::optional<TBinLayout> LayoutAndCountBins(const TBatchItem &batch, int numberOfSdev, THistogramList &bins,
                                             TBinCache *cache);

// A value formatted by a "%.<d>f" format text (other texts: no decimals),
// halves away from zero on the decimal digits, with the user's decimal point.
QString FormatChartValue(const QString &format, double value);
