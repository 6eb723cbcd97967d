#pragma once
// The statistics pane of the analysis tab: count, mean, spread and limits
// of the batch on show, the counts against its limits and the 80/20 rules.
#include "reports/charts/UnitFormAnalysisSub.h"

#include <QFont>
#include <array>
#include <utility>
#include <vector>

class QLabel;
class QGridLayout;

class TFormAnalysisStatistics : public TFormAnalysisSub
{
    Q_OBJECT
public:
    // Rows, top to bottom.
    enum TRow : int {
        RowReadings,
        RowMean,
        RowCoefOfVariation,
        RowStdDev,
        RowMax,
        RowMin,
        RowRange,
        RowOffset,
        RowHighLimit,
        RowNominal,
        RowLowLimit,
        RowNoAboveLimit,
        RowNoBelowLimit,
        RowPercentAboveLimit,
        RowPercentBelowLimit,
        Row8020,
        RowBelowReasonable,
        RowMeanAboveNominal,
        RowMaxBelowNominal,
        RowCount
    };

    explicit TFormAnalysisStatistics(QWidget *parent = nullptr);

    void RefreshAnalysis() override;
    // Widest header (but "Range") and widest value text, plus 24; at least 220.
    int GetPreferredWidth() const;

    QString HeaderText(int row) const;
    QString ValueText(int row) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *FPanel;
    std::array<QLabel *, RowCount> FHeaders{};
    std::array<QLabel *, RowCount> FValues{};
    // The last width worked out and what it was worked out from: the
    // headers' texts and fonts and the pane's font.
    mutable std::vector<std::pair<QString, QFont>> FMeasuredFrom;
    mutable int FMeasuredWidth = 0;
};
