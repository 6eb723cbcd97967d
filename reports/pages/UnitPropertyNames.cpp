#include "reports/pages/UnitPropertyNames.h"

#include "core/text/UnitPerformance.h"

#include <QFontMetrics>
#include <algorithm>
#include <array>

namespace PropertyNamesImpl {

using namespace PropertyNames;

const std::array<const TResStringRec *, PropertyCaptionCount> Table{
    &SPropThreeD,
    &SPropAlignment,
    &SPropAnchor,
    &SPropAspectRatio,
    &SPropBarColor,
    &SPropBarGap,
    &SPropBold,
    &SPropCellColour,
    &SPropCellFontSize,
    &SPropCellText,
    &SPropChartType,
    &SPropColourGradiant,
    &SPropFillColour,
    &SPropFillStyle,
    &SPropFontColour,
    &SPropFontName,
    &SPropFontSize,
    &SPropGraphic,
    &SPropGreyScale,
    &SPropGrid,
    &SPropHeight,
    &SPropItalic,
    &SPropKeySteps,
    &SPropLeft,
    &SPropLineColour,
    &SPropLineStyle,
    &SPropLineWidth,
    &SPropRowsPerPage,
    &SPropColumnsPerPage,
    &SPropName,
    &SPropPageHeight,
    &SPropPageOrientation,
    &SPropPageType,
    &SPropPageWidth,
    &SPropPaperSize,
    &SPropShape,
    &SPropShowLegend,
    &SPropShowMarkFrame,
    &SPropSquareCells,
    &SPropStrikeout,
    &SPropText,
    &SPropTop,
    &SPropUnderline,
    &SPropWarningLimit,
    &SPropWidth,
    &SPropWordWrap,
    &SPropEvalFormat,
    &SPropPointColour,
    &SPropShowPercentages,
    &SPropCirclePie,
    &SPropColourSegments,
    &SPropColourLines,
    &SPropShowLabels,
    &SPropShowReadingTag,
    &SPropShowReadingSideTag,
    &SPropShowMean,
    &SPropGraphicType,
    &SPropBatchColumnNumber,
    &SPropBatchColumnsPerPage,
    &SPropChartAllPageBatches,
    &SPropExpression,
    &SPropShowReadingNumber,
};

} // namespace PropertyNamesImpl

const TResStringRec &PropertyCaptionRec(int index) { return *PropertyNamesImpl::Table.at(static_cast<std::size_t>(index)); }

QString PropertyCaption(const QString &name)
{
    for (const TResStringRec *rec : PropertyNamesImpl::Table)
        if (name == QLatin1String(rec->Text))
            return LoadResStringCached(*rec);
    return name;
}

int PropertyCaptionWidth(const QFontMetrics &metrics)
{
    int width = metrics.horizontalAdvance(QStringLiteral("MMMMMMMMM"));
    for (const TResStringRec *rec : PropertyNamesImpl::Table) {
        if (rec == &PropertyNames::SPropShowReadingNumber)
            continue; // the Windows program measured every caption but the last
        width = std::max(width, metrics.horizontalAdvance(LoadResStringCached(*rec)));
    }
    return width;
}
