/*
 * Translates property names into captions for the property grid and supplies two things its
 * editors need, a caption column width and a list of font sizes. Table lists the caption records
 * in a fixed order. PropertyCaptionRec reads it by position, PropertyCaption through a hash built
 * from it on first use, and PropertyCaptionWidth by walking it. The hash and the size list are
 * function-local statics, built once and then shared for the rest of the run.
 */
#include "reports/pages/UnitPropertyNames.h"

#include "core/text/UnitPerformance.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>
#include <array>

namespace PropertyNamesImpl {

using namespace PropertyNames;

// Entry i is the record numbered 30000 + i, so entry 16 is SPropFontSize, 30016. A surplus entry
// does not compile, but a missing one leaves a null pointer at the end, which the loops below
// would dereference.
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

// A negative index becomes a huge size_t in the cast, so at() raises std::out_of_range for it just
// as for 62 and above.
const TResStringRec &PropertyCaptionRec(int index) { return *PropertyNamesImpl::Table.at(static_cast<std::size_t>(index)); }

QString PropertyCaption(const QString &name)
{
    // Every property of every item made asks: a lookup, not a walk of the table.
    static const QHash<QString, const TResStringRec *> byName = [] {
        QHash<QString, const TResStringRec *> names;
        // The hash can keep plain pointers because the records live as long as the program. If two
        // records had the same English text, the first in table order would win.
        for (const TResStringRec *rec : PropertyNamesImpl::Table)
            if (!names.contains(QLatin1String(rec->Text)))
                names.insert(QString::fromLatin1(rec->Text), rec);
        return names;
    }();
    const auto found = byName.constFind(name);
    // The hash holds records rather than finished captions, so the text is fetched anew at each
    // call.
    return found == byName.cend() ? name : LoadResStringCached(**found);
}

const QStringList &FontSizeOptions()
{
    static const QStringList sizes = [] {
        QStringList list;
        // Gives 71 entries; size s sits at position s - 2, so "12" is entry 10.
        for (int i = 2; i <= 72; ++i)
            list << QString::number(i);
        return list;
    }();
    return sizes;
}

int PropertyCaptionWidth(const QFontMetrics &metrics)
{
    // The lower limit of the column, which holds even when each caption is short in the current
    // language.
    int width = metrics.horizontalAdvance(QStringLiteral("MMMMMMMMM"));
    for (const TResStringRec *rec : PropertyNamesImpl::Table) {
        // Compares addresses, not texts, so the exception follows this record wherever it stands
        // in the table.
        if (rec == &PropertyNames::SPropShowReadingNumber)
            continue; // the Windows program measured every caption but the last
        width = std::max(width, metrics.horizontalAdvance(LoadResStringCached(*rec)));
    }
    return width;
}
