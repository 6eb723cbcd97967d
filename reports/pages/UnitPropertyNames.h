/*
 * Holds one resource record per caption, each with a number, a key and an English text, and
 * declares the functions that turn these records into captions, a column width and a list of font
 * sizes. The English text doubles as the property name, so a caller passes that name and gets the
 * text to show. The numbers run without gaps from 30000 to 30061, in the same order as the table
 * in the .cpp file, and PropertyCaptionCount fixes that table's size. A new caption therefore
 * needs a record here, a table entry and a higher count, all together.
 */
#pragma once
// Captions of the properties that pages and page items show in the property
// grid: translatable texts whose English form is the property name itself.
#include "platform/UnitResString.h"

#include <QString>
#include <QStringList>

// A declaration is enough because only a reference is passed; code that calls PropertyCaptionWidth
// has to include the class itself.
class QFontMetrics;

namespace PropertyNames {

// Being inline, each record is a single object with one address in the whole program. That lets
// the table store pointers and PropertyCaptionWidth recognise a record by its address. The lookup
// uses the third member, so this caption is found as "3D", not as "ThreeD" or by its key.
inline constexpr TResStringRec SPropThreeD{30000, "SPropThreeD", "3D"};
inline constexpr TResStringRec SPropAlignment{30001, "SPropAlignment", "Alignment"};
inline constexpr TResStringRec SPropAnchor{30002, "SPropAnchor", "Anchor"};
inline constexpr TResStringRec SPropAspectRatio{30003, "SPropAspectRatio", "AspectRatio"};
// Lookups compare letter for letter: "BarColor" finds this record, while "BarColour" finds none
// and comes back unchanged. A text changed here without the property's name, or the other way
// round, loses its translation in the same quiet way.
inline constexpr TResStringRec SPropBarColor{30004, "SPropBarColor", "BarColor"};
inline constexpr TResStringRec SPropBarGap{30005, "SPropBarGap", "BarGap"};
inline constexpr TResStringRec SPropBold{30006, "SPropBold", "Bold"};
inline constexpr TResStringRec SPropCellColour{30007, "SPropCellColour", "CellColour"};
// Names are matched whole, so "CellFontSize" and "FontSize" are separate captions that can be
// translated differently.
inline constexpr TResStringRec SPropCellFontSize{30008, "SPropCellFontSize", "CellFontSize"};
inline constexpr TResStringRec SPropCellText{30009, "SPropCellText", "CellText"};
inline constexpr TResStringRec SPropChartType{30010, "SPropChartType", "ChartType"};
inline constexpr TResStringRec SPropColourGradiant{30011, "SPropColourGradiant", "ColourGradiant"};
inline constexpr TResStringRec SPropFillColour{30012, "SPropFillColour", "FillColour"};
inline constexpr TResStringRec SPropFillStyle{30013, "SPropFillStyle", "FillStyle"};
inline constexpr TResStringRec SPropFontColour{30014, "SPropFontColour", "FontColour"};
inline constexpr TResStringRec SPropFontName{30015, "SPropFontName", "FontName"};
inline constexpr TResStringRec SPropFontSize{30016, "SPropFontSize", "FontSize"};
inline constexpr TResStringRec SPropGraphic{30017, "SPropGraphic", "Graphic"};
inline constexpr TResStringRec SPropGreyScale{30018, "SPropGreyScale", "GreyScale"};
inline constexpr TResStringRec SPropGrid{30019, "SPropGrid", "Grid"};
inline constexpr TResStringRec SPropHeight{30020, "SPropHeight", "Height"};
inline constexpr TResStringRec SPropItalic{30021, "SPropItalic", "Italic"};
inline constexpr TResStringRec SPropKeySteps{30022, "SPropKeySteps", "KeySteps"};
inline constexpr TResStringRec SPropLeft{30023, "SPropLeft", "Left"};
inline constexpr TResStringRec SPropLineColour{30024, "SPropLineColour", "LineColour"};
inline constexpr TResStringRec SPropLineStyle{30025, "SPropLineStyle", "LineStyle"};
inline constexpr TResStringRec SPropLineWidth{30026, "SPropLineWidth", "LineWidth"};
inline constexpr TResStringRec SPropRowsPerPage{30027, "SPropRowsPerPage", "RowsPerPage"};
inline constexpr TResStringRec SPropColumnsPerPage{30028, "SPropColumnsPerPage", "ColumnsPerPage"};
inline constexpr TResStringRec SPropName{30029, "SPropName", "Name"};
inline constexpr TResStringRec SPropPageHeight{30030, "SPropPageHeight", "PageHeight"};
inline constexpr TResStringRec SPropPageOrientation{30031, "SPropPageOrientation", "PageOrientation"};
inline constexpr TResStringRec SPropPageType{30032, "SPropPageType", "PageType"};
inline constexpr TResStringRec SPropPageWidth{30033, "SPropPageWidth", "PageWidth"};
inline constexpr TResStringRec SPropPaperSize{30034, "SPropPaperSize", "PaperSize"};
inline constexpr TResStringRec SPropShape{30035, "SPropShape", "Shape"};
inline constexpr TResStringRec SPropShowLegend{30036, "SPropShowLegend", "ShowLegend"};
inline constexpr TResStringRec SPropShowMarkFrame{30037, "SPropShowMarkFrame", "ShowMarkFrame"};
inline constexpr TResStringRec SPropSquareCells{30038, "SPropSquareCells", "SquareCells"};
inline constexpr TResStringRec SPropStrikeout{30039, "SPropStrikeout", "Strikeout"};
inline constexpr TResStringRec SPropText{30040, "SPropText", "Text"};
inline constexpr TResStringRec SPropTop{30041, "SPropTop", "Top"};
inline constexpr TResStringRec SPropUnderline{30042, "SPropUnderline", "Underline"};
inline constexpr TResStringRec SPropWarningLimit{30043, "SPropWarningLimit", "WarningLimit"};
inline constexpr TResStringRec SPropWidth{30044, "SPropWidth", "Width"};
inline constexpr TResStringRec SPropWordWrap{30045, "SPropWordWrap", "WordWrap"};
// The roughly alphabetical order ends with the record before this one. The records from here on
// continue the numbering instead, so a new one belongs at the end; inserting it by name would
// shift the positions that PropertyCaptionRec counts by.
inline constexpr TResStringRec SPropEvalFormat{30046, "SPropEvalFormat", "EvalFormat"};
inline constexpr TResStringRec SPropPointColour{30047, "SPropPointColour", "PointColour"};
inline constexpr TResStringRec SPropShowPercentages{30048, "SPropShowPercentages", "ShowPercentages"};
inline constexpr TResStringRec SPropCirclePie{30049, "SPropCirclePie", "CirclePie"};
inline constexpr TResStringRec SPropColourSegments{30050, "SPropColourSegments", "ColourSegments"};
inline constexpr TResStringRec SPropColourLines{30051, "SPropColourLines", "ColourLines"};
inline constexpr TResStringRec SPropShowLabels{30052, "SPropShowLabels", "ShowLabels"};
inline constexpr TResStringRec SPropShowReadingTag{30053, "SPropShowReadingTag", "ShowReadingTag"};
inline constexpr TResStringRec SPropShowReadingSideTag{30054, "SPropShowReadingSideTag", "ShowReadingSideTag"};
inline constexpr TResStringRec SPropShowMean{30055, "SPropShowMean", "ShowMean"};
inline constexpr TResStringRec SPropGraphicType{30056, "SPropGraphicType", "GraphicType"};
inline constexpr TResStringRec SPropBatchColumnNumber{30057, "SPropBatchColumnNumber", "BatchColumnNumber"};
inline constexpr TResStringRec SPropBatchColumnsPerPage{30058, "SPropBatchColumnsPerPage", "BatchColumnsPerPage"};
inline constexpr TResStringRec SPropChartAllPageBatches{30059, "SPropChartAllPageBatches", "ChartAllPageBatches"};
inline constexpr TResStringRec SPropExpression{30060, "SPropExpression", "Expression"};
// The one caption left out of the column width, so a long translation of it does not widen the
// column. A record added after it would be measured like the others.
inline constexpr TResStringRec SPropShowReadingNumber{30061, "SPropShowReadingNumber", "ShowReadingNumber"};

} // namespace PropertyNames

// Every caption, in the order above.
inline constexpr int PropertyCaptionCount = 62;
// The index is the position from 0 to 61, not the resource number: 61 gives ShowReadingNumber,
// whose number is 30061. Any other index raises std::out_of_range.
const TResStringRec &PropertyCaptionRec(int index);
// The caption (in the user-interface language) of a property named so; the
// name itself for a name without a caption of its own.
QString PropertyCaption(const QString &name);
// The widest of "MMMMMMMMM" and every caption but "ShowReadingNumber", for
// the caption column of the property grid.
int PropertyCaptionWidth(const QFontMetrics &metrics);
// The font sizes offered for text items, "2" to "72": one list that every
// item's property shares, so that items are cheap to make and copy.
const QStringList &FontSizeOptions();
