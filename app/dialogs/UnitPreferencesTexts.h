/*
 * Holds the captions and messages of the preferences as constant records, each with a number, its
 * own constant's name and the English text. Code passes a record to LoadResString to get the text
 * to show. The numbers are grouped by page and none occurs twice here, which a new record has to
 * keep up. Being inline constexpr, the records can be included in many source files without
 * clashing definitions.
 */
#pragma once
// Texts of the preferences, its tag entry and the miscellaneous unit dialog.
#include "platform/UnitResString.h"

// Tree nodes; each page's header repeats its node's caption.
inline constexpr TResStringRec SPrefRoot{45000, "SPrefRoot", "Preferences"};
// The numbers 45001 to 45013 follow the order in which TFormPreferences declares its thirteen
// pages: 45009, the rules, is the ninth. The root, 45000, has no page of its own.
inline constexpr TResStringRec SPrefReports{45001, "SPrefReports", "Reports"};
inline constexpr TResStringRec SPrefReportValues{45002, "SPrefReportValues", "Report Values"};
inline constexpr TResStringRec SPrefInterface{45003, "SPrefInterface", "Interface"};
inline constexpr TResStringRec SPrefBlueTooth{45004, "SPrefBlueTooth", "Bluetooth\u00AE"};
inline constexpr TResStringRec SPrefBatchInfo{45005, "SPrefBatchInfo", "Batch Info"};
inline constexpr TResStringRec SPrefMiscUnits{45006, "SPrefMiscUnits", "Miscellaneous Units"};
inline constexpr TResStringRec SPrefDefaultTags{45007, "SPrefDefaultTags", "Default Tags"};
inline constexpr TResStringRec SPrefAnalysis{45008, "SPrefAnalysis", "Analysis"};
inline constexpr TResStringRec SPrefRules{45009, "SPrefRules", "80/20 Rules"};
inline constexpr TResStringRec SPrefHistogram{45010, "SPrefHistogram", "Histogram"};
inline constexpr TResStringRec SPrefLogNormal{45011, "SPrefLogNormal", "Lognormal"};
inline constexpr TResStringRec SPrefIndividuals{45012, "SPrefIndividuals", "Individuals"};
inline constexpr TResStringRec SPrefPie{45013, "SPrefPie", "Pie"};

// Reports.
inline constexpr TResStringRec SPrefReportUnits{45020, "SPrefReportUnits", "Report units:"};
// The single ampersand, here and in the next text, is right for plain text such as a combo box
// item. A Qt button or menu would take it for a shortcut mark, and it would have to be doubled
// there.
inline constexpr TResStringRec SPrefUnitsMetric{45021, "SPrefUnitsMetric", "mm & metres"};
inline constexpr TResStringRec SPrefUnitsImperial{45022, "SPrefUnitsImperial", "inches & feet"};
inline constexpr TResStringRec SPrefThumbnailQuality{45023, "SPrefThumbnailQuality", "Thumbnails:"};
inline constexpr TResStringRec SPrefHighQuality{45024, "SPrefHighQuality", "High Quality"};
inline constexpr TResStringRec SPrefNormalQuality{45025, "SPrefNormalQuality", "Normal Quality"};
inline constexpr TResStringRec SPrefNoThumbnail{45026, "SPrefNoThumbnail", "No Thumbnail"};
inline constexpr TResStringRec SPrefEmailFormat{45027, "SPrefEmailFormat", "E-mail reports as:"};
inline constexpr TResStringRec SPrefPdfDocument{45028, "SPrefPdfDocument", "PDF Document"};
// This run ends directly before 45030, the first Interface text, so another Reports text cannot
// simply take the next number.
inline constexpr TResStringRec SPrefJpegImages{45029, "SPrefJpegImages", "JPEG Images"};

// Interface.
inline constexpr TResStringRec SPrefOpenPDF{45030, "SPrefOpenPDF", "Automatically open PDF file after generating"};
inline constexpr TResStringRec SPrefOpenExcel{45031, "SPrefOpenExcel",
                                              "Automatically open Excel file after generating"};
inline constexpr TResStringRec SPrefOpenCSV{45032, "SPrefOpenCSV", "Automatically open CSV file after generating"};
inline constexpr TResStringRec SPrefOpenRTF{45033, "SPrefOpenRTF", "Automatically open RTF file after generating"};
inline constexpr TResStringRec SPrefExportAsWorkBook{45034, "SPrefExportAsWorkBook",
                                                     "Export batches into individual worksheet for Excel export"};
inline constexpr TResStringRec SPrefPreviewOle{45035, "SPrefPreviewOle",
                                               "Preview OLE documents (Microsoft Word, Microsoft Excel)"};
inline constexpr TResStringRec SPrefPreviewPDF{45036, "SPrefPreviewPDF", "Preview Adobe PDF documents"};
inline constexpr TResStringRec SPrefPreviewImages{45037, "SPrefPreviewImages", "Preview images "};
inline constexpr TResStringRec SPrefSmallButtons{45038, "SPrefSmallButtons", "Use small icons on main toolbar"};
inline constexpr TResStringRec SPrefViewBottom{45039, "SPrefViewBottom", "Preview below the file list"};
inline constexpr TResStringRec SPrefViewRight{45040, "SPrefViewRight", "Preview beside the file list"};
// Numbered after the two choices it introduces, so the numbers do not tell the order on the
// screen.
inline constexpr TResStringRec SPrefPreviewLayout{45041, "SPrefPreviewLayout", "File preview:"};

// Bluetooth.
inline constexpr TResStringRec SPrefConstantScan{45045, "SPrefConstantScan",
                                                 "Constantly scan for availability of added gauges"};

// Batch info.
inline constexpr TResStringRec SPrefBatchUnits{45050, "SPrefBatchUnits", "Thickness units:"};
inline constexpr TResStringRec SPrefBatchUnitsTemp{45051, "SPrefBatchUnitsTemp", "Temperature units:"};
// Takes two strings in order: "Celsius" and "C" would give "Celsius (C)". A changed or translated
// text must keep both %s places, and neither can be filled by QString::arg, which looks for %1 and
// %2.
inline constexpr TResStringRec SPrefUnitItem{45052, "SPrefUnitItem", "%s (%s)"};
inline constexpr TResStringRec SPrefUseNominal{45053, "SPrefUseNominal", "Use Aspen Gauge NDFT"};

// Miscellaneous units.
inline constexpr TResStringRec SPrefUnitColumn{45060, "SPrefUnitColumn", "Unit"};
inline constexpr TResStringRec SPrefAddUnit{45061, "SPrefAddUnit", "Add"};
inline constexpr TResStringRec SPrefModifyUnit{45062, "SPrefModifyUnit", "Modify"};
inline constexpr TResStringRec SPrefRemoveUnit{45063, "SPrefRemoveUnit", "Remove"};
// This title and the field label after it belong to the separate unit dialog, hence no SPref in
// their names, though they share the number run of the units page.
inline constexpr TResStringRec SMiscUnitTitle{45064, "SMiscUnitTitle", "Miscellaneous Unit"};
inline constexpr TResStringRec SMiscUnitField{45065, "SMiscUnitField", "Unit:"};

// Default tags.
inline constexpr TResStringRec SPrefCanModTags{45070, "SPrefCanModTags",
                                               "Allow modification of tags at the start of a batch download"};

// Analysis.
inline constexpr TResStringRec SPrefNumberOfSdev{45075, "SPrefNumberOfSdev", "Number of standard deviations:"};
inline constexpr TResStringRec SPrefPerSpot{45076, "SPrefPerSpot", "Readings per spot measurement"};
inline constexpr TResStringRec SPrefSpotCount{45077, "SPrefSpotCount", "Number of spot measurements"};
// The placeholder is %s and not a number format because it repeats the text as typed, which is no
// whole number: an entry of 2.5 gives "'2.5' is not a valid integer value".
inline constexpr TResStringRec SPrefNotInteger{45078, "SPrefNotInteger", "'%s' is not a valid integer value"};

// 80/20 rules.
inline constexpr TResStringRec SPrefCustom{45080, "SPrefCustom", "Custom"};
inline constexpr TResStringRec SPrefIMO{45081, "SPrefIMO", "IMO PSPC"};
inline constexpr TResStringRec SPrefUseInTest{45082, "SPrefUseInTest", "Use in Test"};
// The rule texts are fragments that read on across the controls between them: this one, a number,
// "%", "of the" and then "Nominal" or "Low Limit". With 80 % of a nominal of 300, values below 240
// would fail. Rewording one fragment means checking the whole sentence.
inline constexpr TResStringRec SPrefAnyBelow{45083, "SPrefAnyBelow", "Fail when there are any values below:"};
// Continues with a number, "%" and "of values below the", then again one of the two limits. At 20
// %, a batch of 50 values would fail from the eleventh low value on.
inline constexpr TResStringRec SPrefMoreThan{45084, "SPrefMoreThan", "Fail when there are more than:"};
// Ends in "times the nominal" instead of a percentage: with a multiple of 3 and a nominal of 250,
// a maximum above 750 would fail.
inline constexpr TResStringRec SPrefMaxMoreThan{45085, "SPrefMaxMoreThan", "Fail when the max value is more than:"};
inline constexpr TResStringRec SPrefMeanBelow{45086, "SPrefMeanBelow", "Fail when the mean is below the nominal"};
// A lone percent sign is fine as plain text, but in a printf-style format string it would have to
// be written twice.
inline constexpr TResStringRec SPrefPercent{45087, "SPrefPercent", "%"};
inline constexpr TResStringRec SPrefOfThe{45088, "SPrefOfThe", "of the"};
inline constexpr TResStringRec SPrefOfValuesBelowThe{45089, "SPrefOfValuesBelowThe", "of values below the"};
inline constexpr TResStringRec SPrefTimesNominal{45090, "SPrefTimesNominal", "times the nominal"};
// This and the next text close both percentage sentences, so they must fit after "of the" as well
// as after "of values below the".
inline constexpr TResStringRec SPrefNominal{45091, "SPrefNominal", "Nominal"};
inline constexpr TResStringRec SPrefLowLimit{45092, "SPrefLowLimit", "Low Limit"};

// Charts.
inline constexpr TResStringRec SPrefBarColour{45100, "SPrefBarColour", "Bar colour:"};
inline constexpr TResStringRec SPrefPointColour{45101, "SPrefPointColour", "Point colour:"};
// Names no chart, so the one text suits each of the four 3D check boxes in the dialog (histogram,
// lognormal, run chart and pie). A change made for one chart would show wherever the record is
// used.
inline constexpr TResStringRec SPrefChart3D{45102, "SPrefChart3D", "Draw chart in 3D"};
inline constexpr TResStringRec SPrefChartGrid{45103, "SPrefChartGrid", "Draw background grid"};
inline constexpr TResStringRec SPrefChartLegend{45104, "SPrefChartLegend", "Draw chart legend"};
inline constexpr TResStringRec SPrefMarkFrame{45105, "SPrefMarkFrame", "Draw frame around bar frequency values"};
inline constexpr TResStringRec SPrefPercentages{45106, "SPrefPercentages", "Draw percentage boxes"};
inline constexpr TResStringRec SPrefChartType{45107, "SPrefChartType", "Chart type:"};
// Kept apart from SPrefColourSegments because the coloured parts differ: lines in one chart,
// segments in the other.
inline constexpr TResStringRec SPrefColourLines{45108, "SPrefColourLines", "Colour Lines"};
inline constexpr TResStringRec SPrefMeanLine{45109, "SPrefMeanLine", "Show mean average line"};
inline constexpr TResStringRec SPrefAllBatches{45110, "SPrefAllBatches", "Groups selected batches onto one chart"};
inline constexpr TResStringRec SPrefCircularPie{45111, "SPrefCircularPie", "Draw circular pie"};
inline constexpr TResStringRec SPrefColourSegments{45112, "SPrefColourSegments", "Colour Segments"};
inline constexpr TResStringRec SPrefChartLabels{45113, "SPrefChartLabels", "Draw chart labels"};
inline constexpr TResStringRec SPrefOtherColour{45114, "SPrefOtherColour", "Other..."};
