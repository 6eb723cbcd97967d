/*
 * Edits the program's preferences in a paged dialog that works on copies of the settings and the
 * two tag lists. The constructor builds the pages in the order of the tree's nodes; each show
 * event runs FormShow, which loads the controls from the copies, and OK runs StoreControls, which
 * writes them back. Constant tables tie most controls to their setting keys and drive both
 * directions. Cancel skips the write-back, but a click on a rule type button has by then already
 * changed the settings copy. The miscellaneous units live in the MiscUnits list while the dialog
 * is open, and their list view is rebuilt from it after each change.
 */
#include "app/dialogs/UnitFormPreferences.h"

#include "app/dialogs/UnitColorBox.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/dialogs/UnitFormMiscUnit.h"
#include "app/dialogs/UnitFormTagEntry.h"
#include "app/dialogs/UnitPreferencesTexts.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitPrompts.h"
#include "controls/UnitUIHelpers.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/text/UnitCommaText.h"
#include "core/text/UnitConversion.h"
#include "platform/UnitFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

// The run chart's type names (reports/charts/UnitChartRun.h). Declared here:
// the chart model's colour names clash with the controls' colour names when
// the unity build puts this unit beside a control's.
QString ChartRunTypeName(int index);

namespace FormPreferencesImpl {

// The check boxes and the Boolean each stands for.
struct TCheckSetting
{
    // A pointer to member, not to a widget, so one constant table serves whichever dialog instance
    // applies it with this->*Box.
    QCheckBox *TFormPreferences::*Box;
    const char *Key;
};
// FormShow and StoreControls both walk this table, so a new row is enough to load and save another
// box. The constructor must have created the box by then, since the member is dereferenced without
// a null check.
const TCheckSetting CheckSettings[] = {
    {&TFormPreferences::CheckBoxOpenPDF, "AutoOpenPDF"},
    {&TFormPreferences::CheckBoxOpenExcel, "AutoOpenExcel"},
    {&TFormPreferences::CheckBoxOpenCSV, "AutoOpenCSV"},
    {&TFormPreferences::CheckBoxOpenRTF, "AutoOpenRTF"},
    {&TFormPreferences::CheckBoxExportAsWorkBook, "ExportAsWorkBook"},
    {&TFormPreferences::CheckBoxPreviewOle, "PreviewOle"},
    {&TFormPreferences::CheckBoxPreviewPDF, "PreviewPDF"},
    {&TFormPreferences::CheckBoxPreviewImages, "PreviewImages"},
    {&TFormPreferences::CheckBoxSmallButtons, "SmallButtons"},
    {&TFormPreferences::CheckBoxConstantScan, "ConstantScan"},
    {&TFormPreferences::CheckBoxUseNominal, "UseNominal"},
    {&TFormPreferences::CheckBoxCanModTags, "CanModTags"},
    {&TFormPreferences::CheckBoxPercentOfLimit, "8020PercentOfLimitEnable"},
    {&TFormPreferences::CheckBoxPercentOfValues, "8020PercentOfValuesEnable"},
    {&TFormPreferences::CheckBoxMultipleOfNominal, "8020MultipleOfNominalEnable"},
    {&TFormPreferences::CheckBoxMeanAboveNominal, "8020MeanAboveNominalEnable"},
    {&TFormPreferences::CheckBoxHistogram3D, "AnalysisHistogram3D"},
    {&TFormPreferences::CheckBoxHistogramGrid, "AnalysisHistogramGrid"},
    {&TFormPreferences::CheckBoxHistogramMarkFrame, "AnalysisHistogramMarkFrame"},
    {&TFormPreferences::CheckBoxHistogramLegend, "AnalysisHistogramLegend"},
    {&TFormPreferences::CheckBoxLogNormal3D, "AnalysisLogNormal3D"},
    {&TFormPreferences::CheckBoxLogNormalGrid, "AnalysisLogNormalGrid"},
    {&TFormPreferences::CheckBoxLogNormalLegend, "AnalysisLogNormalLegend"},
    {&TFormPreferences::CheckBoxLogNormalPercentage, "AnalysisLogNormalPercentages"},
    {&TFormPreferences::CheckBoxRunChart3D, "AnalysisRunChart3D"},
    {&TFormPreferences::CheckBoxRunChartGrid, "AnalysisRunChartGrid"},
    {&TFormPreferences::CheckBoxRunChartLegend, "AnalysisRunChartLegend"},
    {&TFormPreferences::CheckBoxRunChartColour, "AnalysisRunChartColour"},
    {&TFormPreferences::CheckBoxRunChartMean, "AnalysisRunChartMean"},
    {&TFormPreferences::CheckBoxRunChartShowAllBatches, "AnalysisRunChartShowAllBatches"},
    {&TFormPreferences::CheckBoxPie3D, "AnalysisPie3D"},
    {&TFormPreferences::CheckBoxPieLegend, "AnalysisPieLegend"},
    {&TFormPreferences::CheckBoxPieCircle, "AnalysisPieCircle"},
    {&TFormPreferences::CheckBoxPieColour, "AnalysisPieColour"},
    {&TFormPreferences::CheckBoxPieLabels, "AnalysisPieLabels"},
};

// The drop-downs whose item index (plus an offset) is stored.
struct TComboSetting
{
    QComboBox *TFormPreferences::*Box;
    const char *Key;
    // Subtracted on loading and added on saving. BatchUnitsTemp has offset 5: a stored 6 selects
    // item 1, and item 1 is saved as 1 + 5 = 6.
    int Offset;
};
// The stored number is the item's position, so reordering or inserting items in one of these boxes
// changes the meaning of values already saved.
const TComboSetting ComboSettings[] = {
    {&TFormPreferences::ComboBoxReportUnits, "ReportUnits", 0},
    {&TFormPreferences::ComboBoxThumbnailQuality, "ThumbnailQuality", 0},
    {&TFormPreferences::ComboBoxEmailReportFormat, "EmailReportFormat", 0},
    {&TFormPreferences::ComboBoxBatchUnits, "BatchUnits", 0},
    {&TFormPreferences::ComboBoxBatchUnitsTemp, "BatchUnitsTemp", 5},
    {&TFormPreferences::ComboBoxPercentOfLimit, "8020PercentOfLimitWhich", 0},
    {&TFormPreferences::ComboBoxPercentOfValuesBelowLimit, "8020PercentOfValuesWhich", 0},
    {&TFormPreferences::ComboBoxChartType, "AnalysisRunChartType", 0},
};

// A colour box whose selected colour is stored as an integer, passed between SetSelected and
// Selected without conversion here.
struct TColorSetting
{
    TColorBox *TFormPreferences::*Box;
    const char *Key;
};
const TColorSetting ColorSettings[] = {
    {&TFormPreferences::ColorBoxHistogramBar, "AnalysisHistogramBarColor"},
    {&TFormPreferences::ColorBoxLogNormalPointColour, "AnalysisLogNormalPointColor"},
};

// An edit that shows a percentage while the setting holds a fraction: a stored 0.9 is shown as 90,
// and 90 is saved as 0.9.
struct TPercentSetting
{
    QLineEdit *TFormPreferences::*Edit;
    const char *Key;
};
const TPercentSetting PercentSettings[] = {
    {&TFormPreferences::EditPercentOfLimit, "8020PercentOfLow"},
    {&TFormPreferences::EditPercentOfValuesBeforeFail, "8020PercentOfValuesBeforeFail"},
};

// A plain edit for a whole number. These are the fields whose text can stop OK, because
// StoreControls parses them before it writes anything.
struct TIntegerSetting
{
    QLineEdit *TFormPreferences::*Edit;
    const char *Key;
};
const TIntegerSetting IntegerSettings[] = {
    {&TFormPreferences::EditPerSpot, "PerSpot"},
    {&TFormPreferences::EditSpotCount, "SpotCount"},
};

// The x, within a page, at which the line beside a header ends; FormShow works out its width from
// this.
constexpr int BevelEnd = 369;
constexpr int DialogWidth = 660;
// What is left of the dialog to the right of the tree: 660 - 196 - 8 = 456, where 196 is the left
// edge of the page area and 8 the right margin.
constexpr int PageWidth = DialogWidth - 196 - 8;

// A percent as typed: '.' or the locale's decimal separator; 0 when the
// text is no number.
double PercentValue(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // The C locale goes first so that a point is a decimal separator everywhere: "1.234" stays
    // 1.234 even where the user's locale groups thousands with a point. "12,5" fails here and gets
    // its second chance in the user's locale, which reads it as 12.5 if the comma is its decimal
    // separator.
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale().toDouble(trimmed, &ok);
    return ok ? value : 0.0;
}

// A small picture of the main window: list above the preview, or beside it.
QPixmap LayoutPicture(bool right)
{
    QPixmap pixmap(64, 48);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // With a one-pixel pen drawRect reaches one pixel further than the given width and height, so
    // 63 by 47 puts the frame exactly on the edge of the 64 by 48 picture.
    p.drawRect(0, 0, 63, 47);
    p.fillRect(1, 1, 62, 6, QColor(0x0A, 0x24, 0x6A));
    p.fillRect(2, 9, 14, 37, QColor(0xE8, 0xE8, 0xE8)); // tree
    const QColor list(0xC8, 0xD8, 0xF0), preview(0xF0, 0xE0, 0xB0);
    // Both layouts leave a gap of two white pixels between the panes. Side by side, the list
    // covers x 18 to 37 and the preview starts at 40; stacked, the list covers y 9 to 23 and the
    // preview starts at 26.
    if (right) {
        p.fillRect(18, 9, 20, 37, list);
        p.fillRect(40, 9, 22, 37, preview);
    } else {
        p.fillRect(18, 9, 44, 15, list);
        p.fillRect(18, 26, 44, 20, preview);
    }
    return pixmap;
}

// A picture that checks its radio button when clicked.
class TClickablePicture : public QLabel
{
public:
    TClickablePicture(QRadioButton *button, QWidget *parent) : QLabel(parent), FButton(button)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Checking the button is enough to uncheck its partner, since radio buttons with the same
        // parent exclude each other by default. Other mouse buttons leave the choice alone.
        if (event->button() == Qt::LeftButton)
            FButton->setChecked(true);
        QLabel::mousePressEvent(event);
    }

private:
    // Not owned. The dialog makes the button and the picture children of the same page, so they
    // are destroyed together.
    QRadioButton *FButton;
};

// Adds a check box that runs to 8 px before the page's right edge: at x 8 its width is 456 - 8 - 8
// = 440. The object name should match the member's name, as it does in the calls below.
QCheckBox *Check(QWidget *page, const char *name, const TResStringRec &text, int y, int x = 8)
{
    auto *box = new QCheckBox(LoadResString(text), page);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, y, PageWidth - 8 - x, 20);
    return box;
}

// Adds a caption and a drop-down beside it. The items come as pointers to text records and are
// loaded here, in the order that gives each its stored index. An empty list leaves the box for
// FormShow to fill.
QComboBox *Combo(QWidget *page, const char *name, const TResStringRec &label, int y,
                 std::initializer_list<const TResStringRec *> items)
{
    auto *caption = new QLabel(LoadResString(label), page);
    caption->setGeometry(8, y + 3, 130, 18);
    auto *box = new QComboBox(page);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(140, y, 200, 24);
    for (const TResStringRec *item : items)
        box->addItem(LoadResString(*item));
    return box;
}

// Adds a label of a given width. The page owns it, so callers may drop the result; it is returned
// for those that want to set more, such as the alignment.
QLabel *Label(QWidget *page, const TResStringRec &text, int x, int y, int width)
{
    auto *label = new QLabel(LoadResString(text), page);
    label->setGeometry(x, y, width, 20);
    return label;
}

// A label as wide as its text, at x; its right edge plus a gap.
int LabelRight(QWidget *page, const TResStringRec &text, int x, int y)
{
    auto *label = new QLabel(LoadResString(text), page);
    label->move(x, y);
    label->adjustSize();
    // A text 40 px wide placed at 64 returns 64 + 40 + 6 = 110. Passing that on as the next x
    // strings several texts and a control into one sentence whose parts shift with the length of
    // the loaded texts.
    return x + label->width() + 6;
}

} // namespace FormPreferencesImpl

using namespace FormPreferencesImpl;

// Creates a page and appends its header, its bevel and the page itself in one go, so that the same
// index finds all three. That index is also the position of the page's node in the tree, which
// makes the order of the calls significant. The header stays without text and the bevel without a
// place until FormShow, which knows the caption.
QWidget *TFormPreferences::MakePage(const char *name, QLabel *&header)
{
    auto *page = new QWidget(PageControlPreferences);
    page->setObjectName(QLatin1String(name));
    header = new QLabel(page);
    header->setObjectName(QStringLiteral("LabelHeader"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->move(8, 4);
    auto *bevel = new QFrame(page);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    FHeaders << header;
    FBevels << bevel;
    PageControlPreferences->addWidget(page);
    return page;
}

// Builds all controls once, with fixed positions and no setting values; those arrive in FormShow.
// Pages are added in the order of the captions listed there, and a control must exist before a
// helper or signal handler that uses it can run.
TFormPreferences::TFormPreferences(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPreferences"));
    setWindowTitle(LoadResString(SPreferencesTitle));
    setFixedSize(DialogWidth, 452);

    TreeViewPreferences = new QTreeWidget(this);
    TreeViewPreferences->setObjectName(QStringLiteral("TreeViewPreferences"));
    TreeViewPreferences->setGeometry(8, 8, 180, 398);
    TreeViewPreferences->setHeaderHidden(true);
    TreeViewPreferences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewPreferences->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *root = new QTreeWidgetItem(TreeViewPreferences);
    // Thirteen nodes for the thirteen MakePage calls below and the thirteen captions in FormShow.
    // The three must change together, as they are matched by position alone. The nodes get their
    // texts in FormShow.
    for (int i = 0; i < 13; ++i)
        new QTreeWidgetItem(root);
    TreeViewPreferences->expandAll();
    // Stops the user from collapsing the root and hiding the page nodes; it comes after the
    // expansion that opens the tree.
    TreeViewPreferences->setItemsExpandable(false);
    // SelectPage uses the page stack, which is created just below, so no current item may be set
    // before that. The constructor does it in its last statement.
    connect(TreeViewPreferences, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { SelectPage(node); });

    PageControlPreferences = new QStackedWidget(this);
    PageControlPreferences->setObjectName(QStringLiteral("PageControlPreferences"));
    PageControlPreferences->setGeometry(196, 8, PageWidth, 398);

    QLabel *header = nullptr;

    // Reports.
    TabSheetReports = MakePage("TabSheetReports", header);
    // Metric is item 0 and imperial item 1, and these are the numbers stored under ReportUnits.
    ComboBoxReportUnits = Combo(TabSheetReports, "ComboBoxReportUnits", SPrefReportUnits, 32,
                                {&SPrefUnitsMetric, &SPrefUnitsImperial});
    ComboBoxThumbnailQuality = Combo(TabSheetReports, "ComboBoxThumbnailQuality", SPrefThumbnailQuality, 64,
                                     {&SPrefHighQuality, &SPrefNormalQuality, &SPrefNoThumbnail});
    ComboBoxEmailReportFormat = Combo(TabSheetReports, "ComboBoxEmailReportFormat", SPrefEmailFormat, 96,
                                      {&SPrefPdfDocument, &SPrefJpegImages});

    // Report values: names in upper case.
    TabSheetReportValues = MakePage("TabSheetReportValues", header);
    PanelReportValuesHost = new QWidget(TabSheetReportValues);
    PanelReportValuesHost->setObjectName(QStringLiteral("PanelReportValuesHost"));
    PanelReportValuesHost->setGeometry(0, 28, PageWidth, 366);
    FormTagEntryReportValues = new TFormTagEntry(PanelReportValuesHost);
    FormTagEntryReportValues->setObjectName(QStringLiteral("FormTagEntryReportValues"));
    FormTagEntryReportValues->setGeometry(0, 0, PageWidth, 366);
    FormTagEntryReportValues->SetUpperCase(true);

    // Interface.
    TabSheetInterface = MakePage("TabSheetInterface", header);
    CheckBoxOpenPDF = Check(TabSheetInterface, "CheckBoxOpenPDF", SPrefOpenPDF, 28);
    CheckBoxOpenExcel = Check(TabSheetInterface, "CheckBoxOpenExcel", SPrefOpenExcel, 50);
    CheckBoxOpenCSV = Check(TabSheetInterface, "CheckBoxOpenCSV", SPrefOpenCSV, 72);
    CheckBoxOpenRTF = Check(TabSheetInterface, "CheckBoxOpenRTF", SPrefOpenRTF, 94);
    CheckBoxExportAsWorkBook = Check(TabSheetInterface, "CheckBoxExportAsWorkBook", SPrefExportAsWorkBook, 116);
    CheckBoxPreviewOle = Check(TabSheetInterface, "CheckBoxPreviewOle", SPrefPreviewOle, 138);
    CheckBoxPreviewPDF = Check(TabSheetInterface, "CheckBoxPreviewPDF", SPrefPreviewPDF, 160);
    CheckBoxPreviewImages = Check(TabSheetInterface, "CheckBoxPreviewImages", SPrefPreviewImages, 182);
    CheckBoxSmallButtons = Check(TabSheetInterface, "CheckBoxSmallButtons", SPrefSmallButtons, 204);
    Label(TabSheetInterface, SPrefPreviewLayout, 8, 234, 300);
    // The two buttons share the page as parent, which makes them exclusive without a button group.
    // They are created before the pictures because each picture takes its button in the
    // constructor.
    RadioButtonViewBottom = new QRadioButton(LoadResString(SPrefViewBottom), TabSheetInterface);
    RadioButtonViewBottom->setObjectName(QStringLiteral("RadioButtonViewBottom"));
    RadioButtonViewRight = new QRadioButton(LoadResString(SPrefViewRight), TabSheetInterface);
    RadioButtonViewRight->setObjectName(QStringLiteral("RadioButtonViewRight"));
    ImageViewBottom = new TClickablePicture(RadioButtonViewBottom, TabSheetInterface);
    ImageViewBottom->setObjectName(QStringLiteral("ImageViewBottom"));
    ImageViewBottom->setPixmap(LayoutPicture(false));
    // The size equals that of the pixmap drawn by LayoutPicture, so the picture is shown without
    // being cropped.
    ImageViewBottom->setGeometry(24, 258, 64, 48);
    RadioButtonViewBottom->setGeometry(8, 310, 200, 20);
    ImageViewRight = new TClickablePicture(RadioButtonViewRight, TabSheetInterface);
    ImageViewRight->setObjectName(QStringLiteral("ImageViewRight"));
    ImageViewRight->setPixmap(LayoutPicture(true));
    ImageViewRight->setGeometry(240, 258, 64, 48);
    RadioButtonViewRight->setGeometry(224, 310, 220, 20);

    // Bluetooth.
    TabSheetBlueTooth = MakePage("TabSheetBlueTooth", header);
    CheckBoxConstantScan = Check(TabSheetBlueTooth, "CheckBoxConstantScan", SPrefConstantScan, 28);

    // Batch info.
    TabSheetBatchInfo = MakePage("TabSheetBatchInfo", header);
    // Both unit boxes start empty. FormShow refills them at each showing with the long and short
    // unit names.
    ComboBoxBatchUnits = Combo(TabSheetBatchInfo, "ComboBoxBatchUnits", SPrefBatchUnits, 32, {});
    ComboBoxBatchUnitsTemp = Combo(TabSheetBatchInfo, "ComboBoxBatchUnitsTemp", SPrefBatchUnitsTemp, 64, {});
    CheckBoxUseNominal = Check(TabSheetBatchInfo, "CheckBoxUseNominal", SPrefUseNominal, 98);

    // Miscellaneous units.
    TabSheetMiscBatchUnits = MakePage("TabSheetMiscBatchUnits", header);
    ListViewMiscUnits = new QTreeWidget(TabSheetMiscBatchUnits);
    ListViewMiscUnits->setObjectName(QStringLiteral("ListViewMiscUnits"));
    ListViewMiscUnits->setGeometry(8, 28, 300, 360);
    ListViewMiscUnits->setRootIsDecorated(false);
    ListViewMiscUnits->setItemsExpandable(false);
    ListViewMiscUnits->setHeaderLabels({LoadResString(SPrefUnitColumn)});
    ListViewMiscUnits->setSelectionMode(QAbstractItemView::SingleSelection);
    // The three actions carry the work and the enabled state. The buttons and the double click
    // merely trigger them, so each command has one handler.
    ActionAddMiscUnit = new QAction(LoadResString(SPrefAddUnit), this);
    ActionAddMiscUnit->setObjectName(QStringLiteral("ActionAddMiscUnit"));
    ActionModifyMiscUnit = new QAction(LoadResString(SPrefModifyUnit), this);
    ActionModifyMiscUnit->setObjectName(QStringLiteral("ActionModifyMiscUnit"));
    ActionRemoveMiscUnit = new QAction(LoadResString(SPrefRemoveUnit), this);
    ActionRemoveMiscUnit->setObjectName(QStringLiteral("ActionRemoveMiscUnit"));
    connect(ActionAddMiscUnit, &QAction::triggered, this, [this] { ActionAddMiscUnitExecute(); });
    connect(ActionModifyMiscUnit, &QAction::triggered, this, [this] { ActionModifyMiscUnitExecute(); });
    connect(ActionRemoveMiscUnit, &QAction::triggered, this, [this] { ActionRemoveMiscUnitExecute(); });
    // Makes a button that stands for an action: a click triggers the action, and a change of the
    // action copies its enabled state back. The caption is taken once, at creation, so a later
    // change of the action's text would not reach the button.
    const auto button = [this](QAction *action, const char *name, int y) {
        auto *b = new QPushButton(action->text(), TabSheetMiscBatchUnits);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(316, y, 90, 24);
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
        return b;
    };
    ButtonAddMiscUnit = button(ActionAddMiscUnit, "ButtonAddMiscUnit", 28);
    ButtonModifyMiscUnit = button(ActionModifyMiscUnit, "ButtonModifyMiscUnit", 58);
    ButtonRemoveMiscUnit = button(ActionRemoveMiscUnit, "ButtonRemoveMiscUnit", 88);
    // Connected after the buttons exist, because UpdateMiscUnitActions sets them directly as well
    // as the actions.
    connect(ListViewMiscUnits, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMiscUnitActions(); });
    connect(ListViewMiscUnits, &QTreeWidget::itemDoubleClicked, this, [this] { ActionModifyMiscUnit->trigger(); });

    // Default tags.
    TabSheetDefaultTags = MakePage("TabSheetDefaultTags", header);
    CheckBoxCanModTags = Check(TabSheetDefaultTags, "CheckBoxCanModTags", SPrefCanModTags, 28);
    PanelDefaultTagHost = new QWidget(TabSheetDefaultTags);
    PanelDefaultTagHost->setObjectName(QStringLiteral("PanelDefaultTagHost"));
    PanelDefaultTagHost->setGeometry(0, 54, PageWidth, 340);
    FormTagEntryDefaultTags = new TFormTagEntry(PanelDefaultTagHost);
    FormTagEntryDefaultTags->setObjectName(QStringLiteral("FormTagEntryDefaultTags"));
    FormTagEntryDefaultTags->setGeometry(0, 0, PageWidth, 340);

    // Analysis.
    TabSheetAnalysisCharts = MakePage("TabSheetAnalysisCharts", header);
    Label(TabSheetAnalysisCharts, SPrefNumberOfSdev, 8, 32, 220);
    EditNumberOfSdev = new TDigitUpDown(1, 1, 5, TabSheetAnalysisCharts);
    EditNumberOfSdev->setObjectName(QStringLiteral("EditNumberOfSdev"));
    EditNumberOfSdev->setGeometry(240, 30, 60, 24);
    Label(TabSheetAnalysisCharts, SPrefPerSpot, 8, 64, 220);
    // No validator is set, so anything can be typed; StoreControls checks the text when OK is
    // pressed.
    EditPerSpot = new QLineEdit(TabSheetAnalysisCharts);
    EditPerSpot->setObjectName(QStringLiteral("EditPerSpot"));
    EditPerSpot->setGeometry(240, 62, 60, 24);
    Label(TabSheetAnalysisCharts, SPrefSpotCount, 8, 96, 220);
    EditSpotCount = new QLineEdit(TabSheetAnalysisCharts);
    EditSpotCount->setObjectName(QStringLiteral("EditSpotCount"));
    EditSpotCount->setGeometry(240, 94, 60, 24);

    // 80/20 rules.
    TabSheetRules = MakePage("TabSheetRules", header);
    SpeedButtonCustom = new QToolButton(TabSheetRules);
    SpeedButtonCustom->setObjectName(QStringLiteral("SpeedButtonCustom"));
    SpeedButtonCustom->setText(LoadResString(SPrefCustom));
    SpeedButtonCustom->setGeometry(8, 28, 90, 24);
    SpeedButtonIMO = new QToolButton(TabSheetRules);
    SpeedButtonIMO->setObjectName(QStringLiteral("SpeedButtonIMO"));
    SpeedButtonIMO->setText(LoadResString(SPrefIMO));
    SpeedButtonIMO->setGeometry(100, 28, 90, 24);
    // Tool buttons do not exclude each other by themselves, so the group is what releases one when
    // the other is pressed.
    auto *group = new QButtonGroup(this);
    for (QToolButton *b : {SpeedButtonCustom, SpeedButtonIMO}) {
        b->setCheckable(true);
        group->addButton(b);
        // The clicked signal comes after the check state has changed, so the handler can read the
        // new choice from the buttons. It is not sent by setChecked, so loading the buttons in
        // FormShow does not write the rule type back.
        connect(b, &QToolButton::clicked, this, [this] { RuleTypeClicked(); });
    }
    group->setExclusive(true);
    Label(TabSheetRules, SPrefUseInTest, 340, 58, 90)->setAlignment(Qt::AlignCenter);
    // A box without text, placed under the "use in test" heading; the rule's wording is made of
    // separate labels and controls to its left.
    const auto ruleCheck = [this](const char *name, int y) {
        auto *box = new QCheckBox(TabSheetRules);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(377, y, 20, 20);
        return box;
    };
    const auto percentEdit = [this](const char *name, int y) {
        auto *edit = new QLineEdit(TabSheetRules);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(16, y, 44, 24);
        return edit;
    };
    // Item 0 is the nominal and item 1 the low limit. ApplyRulePreset selects index 0 to mean the
    // nominal, so this order must stay.
    const auto whichCombo = [this](const char *name, int x, int y) {
        auto *box = new QComboBox(TabSheetRules);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(x, y, 110, 24);
        box->addItem(LoadResString(SPrefNominal));
        box->addItem(LoadResString(SPrefLowLimit));
        return box;
    };
    // The running x for the rule lines: each LabelRight call returns where the next piece goes,
    // and the drop-down takes the last value.
    int x = 0;
    Label(TabSheetRules, SPrefAnyBelow, 8, 82, 290);
    EditPercentOfLimit = percentEdit("EditPercentOfLimit", 104);
    x = LabelRight(TabSheetRules, SPrefPercent, 64, 106);
    x = LabelRight(TabSheetRules, SPrefOfThe, x, 106);
    ComboBoxPercentOfLimit = whichCombo("ComboBoxPercentOfLimit", x, 104);
    CheckBoxPercentOfLimit = ruleCheck("CheckBoxPercentOfLimit", 106);
    Label(TabSheetRules, SPrefMoreThan, 8, 140, 290);
    EditPercentOfValuesBeforeFail = percentEdit("EditPercentOfValuesBeforeFail", 162);
    x = LabelRight(TabSheetRules, SPrefPercent, 64, 164);
    x = LabelRight(TabSheetRules, SPrefOfValuesBelowThe, x, 164);
    ComboBoxPercentOfValuesBelowLimit = whichCombo("ComboBoxPercentOfValuesBelowLimit", x, 162);
    CheckBoxPercentOfValues = ruleCheck("CheckBoxPercentOfValues", 164);
    Label(TabSheetRules, SPrefMaxMoreThan, 8, 198, 290);
    EditMultipleOfNominal = new TDigitUpDown(5, 1, 32767, TabSheetRules);
    EditMultipleOfNominal->setObjectName(QStringLiteral("EditMultipleOfNominal"));
    EditMultipleOfNominal->setGeometry(16, 220, 70, 24);
    LabelRight(TabSheetRules, SPrefTimesNominal, 92, 222);
    CheckBoxMultipleOfNominal = ruleCheck("CheckBoxMultipleOfNominal", 222);
    Label(TabSheetRules, SPrefMeanBelow, 8, 256, 290);
    CheckBoxMeanAboveNominal = ruleCheck("CheckBoxMeanAboveNominal", 256);

    // Histogram, lognormal, individuals, pie.
    const auto colorBox = [this](QWidget *page, const char *name, const TResStringRec &label) {
        Label(page, label, 8, 32, 120);
        auto *box = new TColorBox(page);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(140, 30, 160, 24);
        // Lets the colour box ask for a colour outside its own list. A cancelled dialog gives an
        // empty result in place of a colour. The dialog is a local object, so the colour is read
        // before the function returns and destroys it.
        box->OnPickOther = [this](const QColor &current) -> std::optional<QColor> {
            QColorDialog dialog(current, this);
            dialog.setObjectName(QStringLiteral("ColorDialog"));
            if (Prompts().ShowModal(dialog) != QDialog::Accepted)
                return std::nullopt;
            return dialog.currentColor();
        };
        return box;
    };
    TabSheetHistogram = MakePage("TabSheetHistogram", header);
    ColorBoxHistogramBar = colorBox(TabSheetHistogram, "ColorBoxHistogramBar", SPrefBarColour);
    CheckBoxHistogram3D = Check(TabSheetHistogram, "CheckBoxHistogram3D", SPrefChart3D, 64);
    CheckBoxHistogramGrid = Check(TabSheetHistogram, "CheckBoxHistogramGrid", SPrefChartGrid, 86);
    CheckBoxHistogramMarkFrame = Check(TabSheetHistogram, "CheckBoxHistogramMarkFrame", SPrefMarkFrame, 108);
    CheckBoxHistogramLegend = Check(TabSheetHistogram, "CheckBoxHistogramLegend", SPrefChartLegend, 130);

    TabSheetLogNormal = MakePage("TabSheetLogNormal", header);
    ColorBoxLogNormalPointColour = colorBox(TabSheetLogNormal, "ColorBoxLogNormalPointColour", SPrefPointColour);
    CheckBoxLogNormal3D = Check(TabSheetLogNormal, "CheckBoxLogNormal3D", SPrefChart3D, 64);
    CheckBoxLogNormalGrid = Check(TabSheetLogNormal, "CheckBoxLogNormalGrid", SPrefChartGrid, 86);
    CheckBoxLogNormalLegend = Check(TabSheetLogNormal, "CheckBoxLogNormalLegend", SPrefChartLegend, 108);
    CheckBoxLogNormalPercentage = Check(TabSheetLogNormal, "CheckBoxLogNormalPercentage", SPrefPercentages, 130);

    TabSheetIndividuals = MakePage("TabSheetIndividuals", header);
    // Filled in FormShow with the two run chart type names; the item index is the stored type.
    ComboBoxChartType = Combo(TabSheetIndividuals, "ComboBoxChartType", SPrefChartType, 32, {});
    CheckBoxRunChart3D = Check(TabSheetIndividuals, "CheckBoxRunChart3D", SPrefChart3D, 64);
    CheckBoxRunChartGrid = Check(TabSheetIndividuals, "CheckBoxRunChartGrid", SPrefChartGrid, 86);
    CheckBoxRunChartLegend = Check(TabSheetIndividuals, "CheckBoxRunChartLegend", SPrefChartLegend, 108);
    CheckBoxRunChartColour = Check(TabSheetIndividuals, "CheckBoxRunChartColour", SPrefColourLines, 130);
    CheckBoxRunChartMean = Check(TabSheetIndividuals, "CheckBoxRunChartMean", SPrefMeanLine, 152);
    CheckBoxRunChartShowAllBatches =
        Check(TabSheetIndividuals, "CheckBoxRunChartShowAllBatches", SPrefAllBatches, 174);

    TabSheetPie = MakePage("TabSheetPie", header);
    CheckBoxPie3D = Check(TabSheetPie, "CheckBoxPie3D", SPrefChart3D, 28);
    CheckBoxPieLegend = Check(TabSheetPie, "CheckBoxPieLegend", SPrefChartLegend, 50);
    CheckBoxPieCircle = Check(TabSheetPie, "CheckBoxPieCircle", SPrefCircularPie, 72);
    CheckBoxPieColour = Check(TabSheetPie, "CheckBoxPieColour", SPrefColourSegments, 94);
    CheckBoxPieLabels = Check(TabSheetPie, "CheckBoxPieLabels", SPrefChartLabels, 116);

    ButtonOK = new QPushButton(LoadResString(SOK), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    // OK starts at 660 - 8 - 176 = 476 and ends at 556; Cancel starts at 572 and ends at 652, 8 px
    // from the dialog's edge.
    ButtonOK->setGeometry(DialogWidth - 8 - 2 * 88, 418, 80, 26);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(DialogWidth - 8 - 88 + 8, 418, 80, 26);
    // The accept slot is virtual, so this reaches the override below and the controls are stored
    // before the dialog closes.
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    ApplyUIFont(this);
    // Making the root current runs SelectPage, which hides the page area because the root has no
    // page. FormShow later moves to the first page.
    TreeViewPreferences->setCurrentItem(root);
}

TFormPreferences::~TFormPreferences() = default;

// Shows the page whose index equals the node's place under the root. The root and a null node,
// which arrives when the tree loses its current item, both give -1 and hide the page area instead
// of leaving an old page up.
void TFormPreferences::SelectPage(QTreeWidgetItem *node)
{
    QTreeWidgetItem *root = TreeViewPreferences->topLevelItem(0);
    const int index = node && node != root ? root->indexOfChild(node) : -1;
    PageControlPreferences->setVisible(index >= 0);
    if (index >= 0)
        PageControlPreferences->setCurrentIndex(index);
}

// Loading before the base class handles the event means the controls hold the copies' values when
// the dialog appears. Edits left in the controls by a cancelled showing are overwritten in the
// same step.
void TFormPreferences::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFormPreferences::FormShow()
{
    // 1. Captions and headers, each header's bevel from 4 px right of it to 369.
    const TResStringRec *captions[] = {&SPrefReports,   &SPrefReportValues, &SPrefInterface,  &SPrefBlueTooth,
                                       &SPrefBatchInfo, &SPrefMiscUnits,    &SPrefDefaultTags, &SPrefAnalysis,
                                       &SPrefRules,     &SPrefHistogram,    &SPrefLogNormal,   &SPrefIndividuals,
                                       &SPrefPie};
    // The steps below depend on their order: the drop-downs need their items before an index can
    // be selected, and the preset comes after the stored values because it overrides some of them.
    QTreeWidgetItem *root = TreeViewPreferences->topLevelItem(0);
    root->setText(0, LoadResString(SPrefRoot));
    for (int i = 0; i < 13; ++i) {
        const QString caption = LoadResString(*captions[i]);
        root->child(i)->setText(0, caption);
        QLabel *header = FHeaders[i];
        header->setText(caption);
        header->adjustSize();
        // A header at x 8 that is 60 px wide gives a left edge of 72, and the line is then 369 -
        // 72 = 297 px long. A caption reaching beyond 369 would give a negative length, which is
        // cut to 0.
        const int left = header->x() + header->width() + 4;
        FBevels[i]->setGeometry(left, header->y() + header->height() / 2, std::max(0, BevelEnd - left), 2);
    }

    // 2. The unit and chart type lists.
    ComboBoxBatchUnits->clear();
    // Units 0 to 4 in order, so the item index is the unit number and BatchUnits needs no offset.
    for (int unit = 0; unit <= 4; ++unit)
        ComboBoxBatchUnits->addItem(FormatText(LoadResString(SPrefUnitItem), {UnitLongName(unit), UnitShortName(unit)}));
    // The boxes outlive a showing, so without clearing them the items would be added again each
    // time.
    ComboBoxBatchUnitsTemp->clear();
    // Unit 5 becomes item 0 and unit 6 item 1, which is why the table gives BatchUnitsTemp an
    // offset of 5. Changing this range means changing that offset.
    for (int unit = 5; unit <= 6; ++unit)
        ComboBoxBatchUnitsTemp->addItem(
            FormatText(LoadResString(SPrefUnitItem), {UnitLongName(unit), UnitShortName(unit)}));
    ComboBoxChartType->clear();
    ComboBoxChartType->addItem(ChartRunTypeName(0));
    ComboBoxChartType->addItem(ChartRunTypeName(1));

    // 3. Every control from the settings copy.
    TSettings &s = SettingsCopy;
    for (const TCheckSetting &c : CheckSettings)
        (this->*c.Box)->setChecked(s.GetSetting(QLatin1String(c.Key))->GetAsBoolean());
    for (const TComboSetting &c : ComboSettings) {
        QComboBox *box = this->*c.Box;
        // A stored value that matches no item selects nothing: a BatchUnitsTemp of 3 gives 3 - 5 =
        // -2 and so -1. StoreControls recognises the -1 and leaves the setting as it was.
        const int index = s.GetSetting(QLatin1String(c.Key))->GetAsInteger() - c.Offset;
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    }
    for (const TColorSetting &c : ColorSettings)
        (this->*c.Box)->SetSelected((s.GetSetting(QLatin1String(c.Key))->GetAsInteger()));
    // The fraction is shown as a percentage without decimals: 0.9 * 100 gives 90.
    for (const TPercentSetting &c : PercentSettings)
        (this->*c.Edit)->setText(FormatFixed(s.GetSetting(QLatin1String(c.Key))->GetAsFloat() * 100.0, 0));
    for (const TIntegerSetting &c : IntegerSettings)
        (this->*c.Edit)->setText(QString::number(s.GetSetting(QLatin1String(c.Key))->GetAsInteger()));
    EditNumberOfSdev->setValue(s.GetSetting(QStringLiteral("NumberOfSdev"))->GetAsInteger());
    EditMultipleOfNominal->setValue(s.GetSetting(QStringLiteral("8020MultipleOfNominal"))->GetAsInteger());
    const bool right = s.GetSetting(QStringLiteral("LocalOfficeView"))->GetAsBoolean();
    // Qt refuses to uncheck the checked button of an exclusive pair, so a false here may do
    // nothing. The call with true makes the switch and releases the other button, whichever comes
    // first. The rule type buttons below work the same way.
    RadioButtonViewBottom->setChecked(!right);
    RadioButtonViewRight->setChecked(right);
    const int ruleType = s.GetSetting(QStringLiteral("8020RuleType"))->GetAsInteger();
    SpeedButtonCustom->setChecked(ruleType == 0);
    SpeedButtonIMO->setChecked(ruleType == 1);
    // From here on MiscUnits is the working list. The Add, Modify and Remove actions change it
    // alone, and the setting is rewritten when OK stores the controls.
    MiscUnits = CommaTextToList(s.GetSetting(QStringLiteral("MiscBatchUnits"))->GetAsString());
    RefreshMiscUnits();

    // 4. The 80/20 preset.
    ApplyRulePreset();

    // 5. There is no system on which constant scanning is unavailable: the
    // box stays enabled.
    CheckBoxConstantScan->setEnabled(true);

    // 6. The tag frames take copies of the dialog's lists.
    FormTagEntryDefaultTags->CancelRename();
    // An open rename is dropped before the list under it is replaced, and Rebuild follows the
    // assignment so that it works from the new tags. The edits then happen in the frame's own list
    // until OK copies it back.
    FormTagEntryDefaultTags->Tags.Assign(&BatchTagsCopy);
    FormTagEntryDefaultTags->Rebuild();
    FormTagEntryReportValues->CancelRename();
    FormTagEntryReportValues->Tags.Assign(&ReportTagsCopy);
    FormTagEntryReportValues->Rebuild();

    // 7. The first page, the tree focused.
    TreeViewPreferences->setCurrentItem(root->child(0));
    // Puts the keyboard on the tree, so the arrow keys move through the pages straight away.
    TreeViewPreferences->setFocus();
}

// Brings the rule controls in line with the rule type in the settings copy, not with the buttons.
// A caller that changes the type must therefore write it to the copy first, as RuleTypeClicked
// does.
void TFormPreferences::ApplyRulePreset()
{
    const int ruleType = SettingsCopy.GetSetting(QStringLiteral("8020RuleType"))->GetAsInteger();
    if (ruleType == 1) {
        // IMO PSPC: no value below 90 % of the nominal; at most 10 % of the
        // values below the nominal.
        CheckBoxPercentOfLimit->setChecked(true);
        CheckBoxPercentOfValues->setChecked(true);
        CheckBoxMultipleOfNominal->setChecked(false);
        CheckBoxMeanAboveNominal->setChecked(false);
        // Preset values go into the ordinary controls, so OK saves them like typed ones: 90
        // becomes 0.9 and 10 becomes 0.1. Returning to the custom type unlocks the controls with
        // these values still in them.
        EditPercentOfLimit->setText(QStringLiteral("90"));
        EditPercentOfValuesBeforeFail->setText(QStringLiteral("10"));
        // Index 0 is the nominal in both boxes, as whichCombo fills them.
        ComboBoxPercentOfLimit->setCurrentIndex(0);
        ComboBoxPercentOfValuesBelowLimit->setCurrentIndex(0);
    }
    // Type 0 alone unlocks the controls. A type other than 0 and 1 locks them too, but leaves the
    // loaded values in place.
    const bool custom = ruleType == 0;
    // The list type is spelled out because the pointers have different widget classes, from which
    // the compiler could not deduce a common element type.
    for (QWidget *w : std::initializer_list<QWidget *>{
             CheckBoxPercentOfLimit, CheckBoxPercentOfValues, CheckBoxMultipleOfNominal, CheckBoxMeanAboveNominal,
             EditPercentOfLimit, EditPercentOfValuesBeforeFail, ComboBoxPercentOfLimit,
             ComboBoxPercentOfValuesBelowLimit, EditMultipleOfNominal})
        w->setEnabled(custom);
}

// Writes the type into the settings copy at once, without waiting for OK, because ApplyRulePreset
// reads it from there. The other rule settings are not written until the controls are stored.
void TFormPreferences::RuleTypeClicked()
{
    SettingsCopy.GetSetting(QStringLiteral("8020RuleType"))->SetAsInteger(SpeedButtonCustom->isChecked() ? 0 : 1);
    ApplyRulePreset();
}

// Moves the controls' contents into the copies and returns false if a whole number cannot be read.
// That check is the one way to fail, and it comes before the first write, so a refused OK changes
// no setting here.
bool TFormPreferences::StoreControls()
{
    TSettings &s = SettingsCopy;
    // Whole numbers first: a wrong one stops OK before anything is stored.
    std::vector<std::pair<const char *, int>> integers;
    for (const TIntegerSetting &c : IntegerSettings) {
        bool ok = false;
        const QString text = (this->*c.Edit)->text();
        // Spaces around the number are accepted. An empty text, "3.5" or a number too large for an
        // int fails, and the message quotes the text as it was typed.
        const int value = text.trimmed().toInt(&ok);
        if (!ok) {
            Prompts().Message(this, FormatText(LoadResString(SPrefNotInteger), {text}), QString(), QMessageBox::Ok,
                              TPromptKind::Error);
            (this->*c.Edit)->setFocus();
            return false;
        }
        // Values wait here until all the fields have passed, so a good first field is not stored
        // when the second is wrong. Keeping the bare key pointer is fine because it points to a
        // literal in the constant table.
        integers.emplace_back(c.Key, value);
    }
    for (const TCheckSetting &c : CheckSettings)
        s.GetSetting(QLatin1String(c.Key))->SetAsBoolean((this->*c.Box)->isChecked());
    for (const TComboSetting &c : ComboSettings) {
        // No item chosen (a stored value outside the list): the value stays.
        if (const int index = (this->*c.Box)->currentIndex(); index >= 0)
            s.GetSetting(QLatin1String(c.Key))->SetAsInteger(index + c.Offset);
    }
    for (const TColorSetting &c : ColorSettings)
        s.GetSetting(QLatin1String(c.Key))->SetAsInteger((this->*c.Box)->Selected());
    // Unlike the whole numbers, a percentage never stops OK: "90" is stored as 0.9, and a text
    // that is no number is stored as 0.
    for (const TPercentSetting &c : PercentSettings)
        s.GetSetting(QLatin1String(c.Key))->SetAsFloat(PercentValue((this->*c.Edit)->text()) / 100.0);
    for (const auto &[key, value] : integers)
        s.GetSetting(QLatin1String(key))->SetAsInteger(value);
    s.GetSetting(QStringLiteral("NumberOfSdev"))->SetAsInteger(EditNumberOfSdev->value());
    s.GetSetting(QStringLiteral("8020MultipleOfNominal"))->SetAsInteger(EditMultipleOfNominal->value());
    s.GetSetting(QStringLiteral("8020RuleType"))->SetAsInteger(SpeedButtonCustom->isChecked() ? 0 : 1);
    const bool right = RadioButtonViewRight->isChecked();
    TSettingsItem *office = s.GetSetting(QStringLiteral("LocalOfficeView"));
    // The old layout has to be compared before it is overwritten below. The analysis view follows
    // the main layout just when the user has changed it; otherwise its own setting is left alone,
    // even if the two differ.
    if (office->GetAsBoolean() != right)
        s.GetSetting(QStringLiteral("AnalysisVerticalView"))->SetAsBoolean(right);
    office->SetAsBoolean(right);

    // Entries that are empty or all spaces are dropped here, not when they are added. The others
    // keep their spaces as typed, and duplicates stay.
    QStringList units;
    for (const QString &unit : MiscUnits)
        if (!unit.trimmed().isEmpty())
            units << unit;
    // Compares lower-case forms by the rules of the user's locale, so capitals do not sort ahead
    // of small letters. Entries that differ in case alone count as equal, and std::sort may leave
    // them in either order.
    std::sort(units.begin(), units.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    MiscUnits = units;
    s.GetSetting(QStringLiteral("MiscBatchUnits"))->SetAsString(ListToCommaText(units));

    // Both frames commit first, so the lists copied below include whatever that changes.
    FormTagEntryDefaultTags->CommitEdits();
    FormTagEntryReportValues->CommitEdits();
    BatchTagsCopy.Assign(&FormTagEntryDefaultTags->Tags);
    ReportTagsCopy.Assign(&FormTagEntryReportValues->Tags);
    return true;
}

// The base class closes the dialog with the accepted result, so skipping it after a failed check
// keeps the dialog open with the typed text still there.
void TFormPreferences::accept()
{
    if (StoreControls())
        QDialog::accept();
}

// Rebuilds the view from MiscUnits, one row per entry in the same order, so a row number can be
// used as an index into the list. The handlers below rely on that.
void TFormPreferences::RefreshMiscUnits()
{
    // The position is kept rather than the item, because clear deletes the items and a kept
    // pointer would dangle.
    const int current = ListViewMiscUnits->currentItem()
                            ? ListViewMiscUnits->indexOfTopLevelItem(ListViewMiscUnits->currentItem())
                            : -1;
    ListViewMiscUnits->clear();
    for (const QString &unit : MiscUnits)
        new QTreeWidgetItem(ListViewMiscUnits, {unit});
    // The same row is made current again if it still exists. After the list has shrunk the old
    // position may lie past its end, and then no row is chosen.
    if (current >= 0 && current < MiscUnits.size())
        ListViewMiscUnits->setCurrentItem(ListViewMiscUnits->topLevelItem(current));
    // Called directly because a rebuild that selects no row cannot be relied on to send a
    // selection change, and the buttons would keep their former state.
    UpdateMiscUnitActions();
}

// Modify and Remove need a selected row; Add is never disabled here. The buttons are set along
// with their actions, so they are right even when an action's state did not change and it sent no
// signal.
void TFormPreferences::UpdateMiscUnitActions()
{
    const bool selected = !ListViewMiscUnits->selectedItems().isEmpty();
    ActionModifyMiscUnit->setEnabled(selected);
    ActionRemoveMiscUnit->setEnabled(selected);
    ButtonModifyMiscUnit->setEnabled(selected);
    ButtonRemoveMiscUnit->setEnabled(selected);
}

namespace FormPreferencesImpl {
// The program's unit dialog, or one of the preferences' own where the
// program made none (a window used on its own).
TFormMiscUnit &UnitDialog(QWidget *owner)
{
    if (TFormMiscUnit *dialog = FormMiscUnit())
        return *dialog;
    // Looks for a dialog created by an earlier call before making one, so repeated calls do not
    // pile up dialogs. The owner is its parent and deletes it in the end.
    auto *own = owner->findChild<TFormMiscUnit *>();
    return own ? *own : *new TFormMiscUnit(owner);
}
} // namespace FormPreferencesImpl

// Appends a unit after the dialog is accepted; cancelling leaves the list untouched. The new entry
// stays at the end for now, since sorting waits for OK.
void TFormPreferences::ActionAddMiscUnitExecute()
{
    TFormMiscUnit &dialog = UnitDialog(this);
    // The same dialog serves both adding and modifying, so the text of its last use must be
    // removed first.
    dialog.EditUnit->clear();
    if (Prompts().ShowModal(dialog) != QDialog::Accepted)
        return;
    MiscUnits << dialog.EditUnit->text();
    RefreshMiscUnits();
    // The rebuilt view has the new unit as its last row: with four entries that is row 3. It is
    // looked up after the refresh, which replaces all the items.
    QTreeWidgetItem *item = ListViewMiscUnits->topLevelItem(int(MiscUnits.size()) - 1);
    ListViewMiscUnits->setCurrentItem(item);
    ListViewMiscUnits->scrollToItem(item);
    ListViewMiscUnits->setFocus();
    UpdateMiscUnitActions();
}

void TFormPreferences::ActionModifyMiscUnitExecute()
{
    QTreeWidgetItem *item = ListViewMiscUnits->currentItem();
    // An item can be current without being selected, for instance after the selection was cleared.
    // Both are required, so the command acts on the row the user sees highlighted.
    if (!item || !item->isSelected())
        return;
    // The position is taken before the dialog opens and is used for both reading and replacing the
    // entry.
    const int index = ListViewMiscUnits->indexOfTopLevelItem(item);
    TFormMiscUnit &dialog = UnitDialog(this);
    dialog.EditUnit->setText(MiscUnits.value(index));
    if (Prompts().ShowModal(dialog) != QDialog::Accepted)
        return;
    MiscUnits[index] = dialog.EditUnit->text();
    // The list keeps its length, so the refresh finds the same row again and the changed unit
    // stays selected. The item pointer is no longer valid after this call.
    RefreshMiscUnits();
}

void TFormPreferences::ActionRemoveMiscUnitExecute()
{
    QTreeWidgetItem *item = ListViewMiscUnits->currentItem();
    if (!item || !item->isSelected())
        return;
    // The index has to come from the view while it still shows the list as it was before the
    // removal.
    MiscUnits.removeAt(ListViewMiscUnits->indexOfTopLevelItem(item));
    ListViewMiscUnits->clearSelection();
    // With no current item the refresh has no position to restore. Otherwise it would select the
    // unit that moved up into the gap, and a second press of Remove would delete that one too.
    ListViewMiscUnits->setCurrentItem(nullptr);
    RefreshMiscUnits();
}
