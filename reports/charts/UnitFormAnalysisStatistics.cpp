/*
 * Fills a scrolling two-column grid with one header and one value label for each row of TRow.
 * RefreshAnalysis is the one place that writes the texts: it renews the headers first, as they
 * depend on language and rule settings, then takes the batch at the viewer's column and fills its
 * values, or puts the no-value text in every row when there is none. The pane's width comes from
 * GetPreferredWidth, which measures the headers and a few sample values and keeps the result until
 * a measured text or font changes. The labels must exist before the first refresh, so the
 * constructor refreshes last.
 */
#include "reports/charts/UnitFormAnalysisStatistics.h"
#include "controls/misc/UnitBandedScrollBars.h"
#include "controls/misc/UnitSelectableLabel.h"

#include "controls/UnitUIHelpers.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitCheck8020.h"
#include "core/text/UnitConversion.h"
#include "core/settings/UnitSettings.h"
#include "platform/UnitFormat.h"
#include "reports/charts/UnitAnalysisStrings.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace AnalysisStatisticsImpl {

QChar DecimalPoint()
{
    // The locale gives its decimal point as a string, which may be empty or longer than one
    // character. Only the first character is used, and the test comes first because front() may
    // not be called on an empty string.
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

// "%.1f" of a percentage or ratio, halves away from zero.
QString OneDecimal(double value)
{
    return FormatFixed(value, 1, DecimalPoint());
}

const TResStringRec *HeaderRec(int row)
{
    // The entries stand in the order of TRow, as the row number is the index. A row added to the
    // enum needs its entry at the same place here: a missing one leaves a null pointer at the end,
    // which RefreshAnalysis would dereference.
    static const TResStringRec *const recs[TFormAnalysisStatistics::RowCount] = {
        &AnalysisStrings::SReadings,         &AnalysisStrings::SMean,          &AnalysisStrings::SCoefOfVariation, &AnalysisStrings::SStdDev,           &AnalysisStrings::SMax,
        &AnalysisStrings::SMin,              &AnalysisStrings::SRange,         &AnalysisStrings::SOffset,          &AnalysisStrings::SHighLimit,        &AnalysisStrings::SNominal,
        &AnalysisStrings::SLowLimit,         &AnalysisStrings::SNoAboveLimit,  &AnalysisStrings::SNoBelowLimit,    &AnalysisStrings::SPercentAboveLimit, &AnalysisStrings::SPercentBelowLimit,
        &AnalysisStrings::SRule8020,         &AnalysisStrings::SBelowReasonable, &AnalysisStrings::SMeanAboveNominal, &AnalysisStrings::SMaxBelowNominal};
    return recs[row];
}

} // namespace AnalysisStatisticsImpl

TFormAnalysisStatistics::TFormAnalysisStatistics(QWidget *parent) : TFormAnalysisSub(parent)
{
    using namespace AnalysisStatisticsImpl;
    setObjectName(QStringLiteral("FormAnalysisStatistics"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel follows the width of the scroll area, and the horizontal bar is off, so nothing
    // scrolls sideways: the pane itself has to be wide enough for both columns.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PaintScrollBarsInBands(*scroll);
    FPanel = new QWidget(scroll);
    FPanel->setObjectName(QStringLiteral("PanelStatistics"));
    FPanel->setAutoFillBackground(true);
    FPanel->setBackgroundRole(QPalette::Base);
    auto *grid = new QGridLayout(FPanel);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    for (int row = 0; row < RowCount; ++row) {
        // The labels are children of FPanel, which deletes them; the arrays only point at them.
        FHeaders[size_t(row)] = new QLabel(FPanel);
        FHeaders[size_t(row)]->setObjectName(QStringLiteral("LabelHeader%1").arg(row));
        QFont bold = FHeaders[size_t(row)]->font();
        bold.setBold(true);
        FHeaders[size_t(row)]->setFont(bold);
        // Values are copied from here: selectable, drawn plainly until pressed.
        FValues[size_t(row)] = new TSelectableLabel(QStringLiteral("-"), FPanel);
        FValues[size_t(row)]->setObjectName(QStringLiteral("LabelValue%1").arg(row));
        FValues[size_t(row)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(FHeaders[size_t(row)], row, 0);
        grid->addWidget(FValues[size_t(row)], row, 1);
    }
    // An empty row below the last one takes the spare height, so the rows stay together at the top
    // of a tall pane.
    grid->setRowStretch(RowCount, 1);
    grid->setColumnStretch(1, 1);
    // The panel gets its layout before it is handed over, as QScrollArea requires; the scroll area
    // owns the panel from here on.
    scroll->setWidget(FPanel);
    outer->addWidget(scroll);
    ApplyUIFont(this);
    // BatchFile is still the empty file made by the base constructor, so this gives the headers
    // their texts and the values the no-value text.
    RefreshAnalysis();
}

QString TFormAnalysisStatistics::HeaderText(int row) const
{
    // at() throws std::out_of_range for a row outside the table; a negative row turns into a huge
    // index and throws as well.
    return FHeaders.at(size_t(row))->text();
}

QString TFormAnalysisStatistics::ValueText(int row) const
{
    return FValues.at(size_t(row))->text();
}

void TFormAnalysisStatistics::RefreshAnalysis()
{
    using namespace AnalysisStatisticsImpl;
    TSettings &settings = Settings();
    for (int row = 0; row < RowCount; ++row)
        FHeaders[size_t(row)]->setText(LoadResString(*HeaderRec(row)));
    // Two headers are format strings, so the plain text set by the loop is replaced with the
    // filled-in one. The settings hold fractions: 0.8 is shown as 80.
    FHeaders[Row8020]->setText(
        FormatText(LoadResString(AnalysisStrings::SRule8020),
                   {settings.GetSetting(QStringLiteral("8020PercentOfLow"))->GetAsFloat() * 100,
                    settings.GetSetting(QStringLiteral("8020PercentOfValuesBeforeFail"))->GetAsFloat() * 100}));
    FHeaders[RowMaxBelowNominal]->setText(FormatText(
        LoadResString(AnalysisStrings::SMaxBelowNominal), {settings.GetSetting(QStringLiteral("8020MultipleOfNominal"))->GetAsInteger()}));

    const QString none = LoadResString(AnalysisStrings::SNoValue);
    const TBatchItem *shown = ShownBatch();
    // The headers are up to date by now, so a change of language or rules shows even without a
    // batch.
    if (!shown) {
        for (QLabel *value : FValues)
            value->setText(none);
        return;
    }
    // The statistics are a cache filled on first read. The snapshot is the
    // viewer's, and only the GUI thread reaches it (the saver and the loggers
    // work on copies of their own).
    const TBatchItem &b = *shown;
    // The unit carries its own leading space and is appended as it stands to each value that has a
    // unit.
    const QString unit = QLatin1Char(' ') + b.GetUnitsShort();
    auto set = [this](int row, const QString &text) { FValues[size_t(row)]->setText(text); };

    const int counted = b.GetCount();
    set(RowReadings, QString::number(counted));
    // Without counted readings these six rows have nothing to tell. The offset and limits below
    // belong to the batch itself and are shown even then.
    if (counted > 0) {
        set(RowMean, b.FormatReading(b.GetMean()) + unit);
        set(RowCoefOfVariation, OneDecimal(b.GetCoefficientOfVariation()));
        set(RowStdDev, b.FormatSpread(b.GetStdDev()) + unit);
        set(RowMax, b.FormatReading(b.GetMax()) + unit);
        set(RowMin, b.FormatReading(b.GetMin()) + unit);
        // Both ends are rounded before the subtraction, so the range is the difference of two
        // rounded readings. At one decimal, 10.26 and 10.14 give 10.3 - 10.1 = 0.2, where rounding
        // the raw difference of 0.12 would give 0.1.
        auto rounded = [&b](double v) { return b.RoundToResolution(b.ToDisplayUnitsDelta(v)); };
        set(RowRange, FormatFixed(rounded(b.GetMax()) - rounded(b.GetMin()), b.BatchResolution, DecimalPoint()) + unit);
    } else {
        for (int row : {RowMean, RowCoefOfVariation, RowStdDev, RowMax, RowMin, RowRange})
            set(row, none);
    }
    set(RowOffset, b.FormatReading(b.Offset) + unit);
    // The limit, its count and its percentage go together: a limit that isn't applied blanks all
    // three, so no count appears against a limit that is not in force.
    if (b.HighLimitApplied) {
        set(RowHighLimit, b.FormatReading(b.HighLimit) + unit);
        set(RowNoAboveLimit, QString::number(b.GetCountAboveHigh()));
        set(RowPercentAboveLimit, OneDecimal(b.GetPercentAboveHigh()) + QLatin1Char('%'));
    } else {
        for (int row : {RowHighLimit, RowNoAboveLimit, RowPercentAboveLimit})
            set(row, none);
    }
    set(RowNominal, b.NominalApplied ? b.FormatReading(b.Nominal) + unit : none);
    if (b.LowLimitApplied) {
        set(RowLowLimit, b.FormatReading(b.LowLimit) + unit);
        set(RowNoBelowLimit, QString::number(b.GetCountBelowLow()));
        set(RowPercentBelowLimit, OneDecimal(b.GetPercentBelowLow()) + QLatin1Char('%'));
    } else {
        for (int row : {RowLowLimit, RowNoBelowLimit, RowPercentBelowLimit})
            set(row, none);
    }
    // The four rule rows are filled or blanked as a group. If an exception comes after some of
    // them are set, the handler overwrites those too.
    try {
        int count = 0;
        const T8020Result rules = Check8020Rules(b, count);
        set(Row8020, RuleStatusText(rules.Overall));
        // The count means something only when the limit rule could be worked out; otherwise the
        // row gives the reason in place of a number.
        if (rules.LimitStatus == RuleStatusNotEnabled || rules.LimitStatus == RuleStatusNotAvailable)
            set(RowBelowReasonable, RuleStatusText(rules.LimitStatus));
        else
            set(RowBelowReasonable, QString::number(count));
        set(RowMeanAboveNominal, RuleStatusText(rules.MeanStatus));
        set(RowMaxBelowNominal, RuleStatusText(rules.MultipleStatus));
    } catch (const std::exception &) {
        // A rule setting out of range: the rows say nothing rather than
        // something wrong.
        for (int row : {Row8020, RowBelowReasonable, RowMeanAboveNominal, RowMaxBelowNominal})
            set(row, none);
    }
}

int TFormAnalysisStatistics::GetPreferredWidth() const
{
    // Measuring shapes every header afresh, and the analysis tab asks on
    // each layout; the headers change only with the language and the rules.
    std::vector<std::pair<QString, QFont>> from;
    from.reserve(RowCount + 1);
    for (int row = 0; row < RowCount; ++row)
        if (row != RowRange)
            from.emplace_back(HeaderText(row), FHeaders[size_t(row)]->font());
    // The pane's own font stands in the key with an empty text, because the sample values below
    // are measured in it. A change of that font alone thus forces a new measurement.
    from.emplace_back(QString(), font());
    if (from == FMeasuredFrom)
        return FMeasuredWidth;
    int header = 0;
    for (int row = 0; row < RowCount; ++row)
        if (row != RowRange)
            header = std::max(header, QFontMetrics(FHeaders[size_t(row)]->font()).horizontalAdvance(HeaderText(row)));
    const QFontMetrics values(font());
    int value = 0;
    // Sample texts are measured instead of the current values, so the width stays the same from
    // batch to batch.
    for (const char *text : {"0.00000", "True", "False", "Fail", "Pass"})
        value = std::max(value, values.horizontalAdvance(QLatin1String(text)));
    // The 24 equals the grid's two side margins and the gap between its columns, 8 each. A header
    // of 150 and a value of 50 give 224; a header of 120 gives 194, which is raised to 220.
    FMeasuredWidth = std::max(220, header + value + 24);
    FMeasuredFrom = std::move(from);
    return FMeasuredWidth;
}

void TFormAnalysisStatistics::showEvent(QShowEvent *event)
{
    TFormAnalysisSub::showEvent(event);
    // The width is fixed anew at each show, so headers or fonts changed while the pane was hidden
    // are taken into account.
    setFixedWidth(GetPreferredWidth());
}
